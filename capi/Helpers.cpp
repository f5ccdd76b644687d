// The helpers of printer service code: CPtrMisc's conversions and CPtrFont,
// with bytes out in the caller's buffer.
#include <algorithm>
#include <climits>
#include <cstring>

#include "capi/Entry.h"
#include "tolvaric/PtrFont.h"
#include "tolvaric/PtrMisc.h"

using tolvaric::capi::Guard;
using tolvaric::capi::Out;

// Gives C callers the conversions of CPtrMisc and a font object behind a handle. Calls that
// produce bytes share one path: TakenInput checks the pointer and length, Bytes runs the
// conversion into a local string, and Deliver copies it out if it fits. The size needed is
// returned either way, so a caller can ask with a null buffer first and call again. Font records
// are carried over value by value between the C struct and PTR_FONT.
struct tolvaric_font {
    CPtrFont font;
};

namespace {

// The class operations count bytes in 32 bits.
constexpr size_t kLongestInput = 0x7FFFFFFF;

// Bytes in: a pointer, which may be null only for none, and a length the
// classes take. Otherwise `result` is OPOS_E_ILLEGAL.
bool TakenInput(const void* bytes, size_t length, size_t longest, long& result) {
    if ((!bytes && length > 0) || length > longest) {
        result = OPOS_E_ILLEGAL;
        return false;
    }
    return true;
}

// Copies `bytes` out when they fit; the size needed either way.
size_t Deliver(const CString& bytes, void* buffer, size_t capacity) {
    const auto n = static_cast<size_t>(bytes.GetLength());
    // Nothing is cut short: 10 bytes against a capacity of 8 copy nothing and return 10.
    if (buffer && n <= capacity && n > 0) std::memcpy(buffer, bytes.GetString(), n);
    return n;
}

// Runs a conversion that gives bytes and a code; 0 bytes and
// OPOS_E_FAILURE when it throws.
template <class Convert>
size_t Bytes(long& result, void* buffer, size_t capacity, Convert&& convert) {
    try {
        CString out;
        result = convert(out);
        // Runs whatever the code was, so a caller judges success by `result` and not by the size
        // returned.
        return Deliver(out, buffer, capacity);
    } catch (...) {
        result = OPOS_E_FAILURE;
        return 0;
    }
}

// Fills PTR_FONT by position, while FromRecord reads it by member name. Both must keep the same
// order, or a set followed by a get would give the values back shuffled.
PTR_FONT ToRecord(const tolvaric_font_record& r) {
    return {r.value[0], r.value[1], r.value[2], r.value[3], r.value[4], r.value[5]};
}

tolvaric_font_record FromRecord(const PTR_FONT& f) {
    tolvaric_font_record r;
    r.value[0] = f.lValue1;
    r.value[1] = f.lValue2;
    r.value[2] = f.lValue3;
    r.value[3] = f.lValue4;
    r.value[4] = f.lValue5;
    r.value[5] = f.lValue6;
    return r;
}

}  // namespace

extern "C" {

TOLVARIC_ENTRY size_t TOLVARIC_CALL tolvaric_binary_encode(long mode, const void* data, size_t length, char* text,
                                                          size_t capacity, long* result) {
    long spare = 0;
    long& r = Out(result, spare);
    if (!TakenInput(data, length, kLongestInput, r)) return 0;
    // A null pointer is allowed for no bytes, so an empty literal takes its place and the class
    // gets a valid pointer.
    const char* bytes = length > 0 ? static_cast<const char*>(data) : "";
    return Bytes(r, text, capacity, [&](CString& out) {
        // Only the bytes are taken from this call, so the code is OPOS_SUCCESS unless it throws;
        // decoding below passes on the code of its own conversion.
        CPtrMisc::ConvertToASCII(mode, bytes, static_cast<long>(length), out);
        return OPOS_SUCCESS;
    });
}

TOLVARIC_ENTRY size_t TOLVARIC_CALL tolvaric_binary_decode(long mode, const char* text, size_t length, void* data,
                                                          size_t capacity, long* result) {
    long spare = 0;
    long& r = Out(result, spare);
    if (!TakenInput(text, length, kLongestInput, r)) return 0;
    const char* chars = length > 0 ? text : "";
    return Bytes(r, data, capacity,
                 [&](CString& out) { return CPtrMisc::ConvertToBinary(mode, chars, static_cast<long>(length), out); });
}

TOLVARIC_ENTRY long TOLVARIC_CALL tolvaric_station_index(long station) { return CPtrMisc::GetStationIndex(station); }

TOLVARIC_ENTRY long TOLVARIC_CALL tolvaric_station_code(long index, long second_index) {
    return CPtrMisc::GetStation(index, second_index);
}

TOLVARIC_ENTRY long TOLVARIC_CALL tolvaric_dots_to_map(long dots, long map_mode, long dots_per_inch) {
    return CPtrMisc::DotToMap(dots, map_mode, dots_per_inch);
}

TOLVARIC_ENTRY long TOLVARIC_CALL tolvaric_map_to_dots(long value, long map_mode, long dots_per_inch) {
    return CPtrMisc::MapToDot(value, map_mode, dots_per_inch);
}

TOLVARIC_ENTRY size_t TOLVARIC_CALL tolvaric_parse_list(const char* list, size_t length, long* values,
                                                       size_t capacity, long* result) {
    long spare = 0;
    long& r = Out(result, spare);
    // The list becomes a CString, whose length is an int, hence a bound from INT_MAX and not the
    // one the other inputs use.
    if (!TakenInput(list, length, static_cast<size_t>(INT_MAX - 1), r)) return 0;
    // Without an array the count is 0 and nothing may be stored. A capacity beyond a long is cut
    // down, since a plain cast could turn it negative: where long has 32 bits, 3000000000 becomes
    // 2147483647.
    const long count = values ? static_cast<long>(std::min(capacity, static_cast<size_t>(LONG_MAX))) : 0;
    try {
        const CString text(length > 0 ? list : "", static_cast<int>(length));
        const long needed = CPtrMisc::SepalateList(text, count, values);
        r = OPOS_SUCCESS;
        return static_cast<size_t>(needed);
    } catch (...) {
        r = OPOS_E_FAILURE;
        return 0;
    }
}

TOLVARIC_ENTRY tolvaric_font* TOLVARIC_CALL tolvaric_font_new(void) {
    // A new font holds the class's default pair, 1, 1, 1, 0, 1, 1 in both records, until
    // tolvaric_font_set replaces it.
    return Guard<tolvaric_font*>(nullptr, [] { return new tolvaric_font(); });
}

TOLVARIC_ENTRY void TOLVARIC_CALL tolvaric_font_free(tolvaric_font* font) { delete font; }

TOLVARIC_ENTRY long TOLVARIC_CALL tolvaric_font_set(tolvaric_font* font, const tolvaric_font_record* first,
                                                   const tolvaric_font_record* second) {
    if (!font || !first || !second) return OPOS_E_ILLEGAL;
    // Both records go in with one SetInfo call, which holds the lock for the pair, so a
    // tolvaric_font_get on another thread sees the old pair or the new one but no mix.
    font->font.SetInfo(ToRecord(*first), ToRecord(*second));
    return OPOS_SUCCESS;
}

TOLVARIC_ENTRY long TOLVARIC_CALL tolvaric_font_get(const tolvaric_font* font, tolvaric_font_record* first,
                                                   tolvaric_font_record* second) {
    if (!font || !first || !second) return OPOS_E_ILLEGAL;
    PTR_FONT a, b;
    // GetInfo changes nothing but the lock, which the class keeps mutable.
    const_cast<CPtrFont&>(font->font).GetInfo(&a, &b);
    *first = FromRecord(a);
    *second = FromRecord(b);
    return OPOS_SUCCESS;
}

}  // extern "C"
