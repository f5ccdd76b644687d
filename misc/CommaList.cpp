// Comma lists of numbers into a zero-terminated array that the caller sizes.
//
// Each entry is read as atol reads a string (white space, a sign, digits up
// to the first other byte), with two differences: a number beyond the
// 32-bit range gives the nearest 32-bit limit, as strtol gives its limits;
// and a NUL byte is an ordinary byte that is no digit. The list is the whole
// counted string: a NUL ends the number of its entry only, commas after it
// still separate entries, and every counted entry gets its value, so the
// array is written up to and including the closing 0 and nowhere else.
#include "tolvaric/PtrMisc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

long ParseEntry(const char* p, const char* end) {
    while (p < end && IsSpace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // Grows to at most 2^31, enough to tell both limits apart.
    constexpr std::int64_t kCap = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        magnitude = std::min(kCap, magnitude * 10 + (*p - '0'));
    }
    if (negative) return static_cast<long>(-magnitude);
    return static_cast<long>(std::min(kCap - 1, magnitude));
}

}  // namespace

long CPtrMisc::SepalateList(CString list, long count, long* values) {
    const char* p = list.GetString();
    const char* const end = p + list.GetLength();
    const std::int64_t entries = std::count(p, end, ',') + std::int64_t{1};
    const std::int64_t needed = entries + 1;
    // Only a list of some 2^31 commas gets here; its size has no 32-bit answer.
    if (needed > INT32_MAX) return INT32_MAX;
    if (needed > count) return static_cast<long>(needed);

    long* out = values;
    for (;;) {
        const void* hit = std::memchr(p, ',', static_cast<size_t>(end - p));
        const char* stop = hit ? static_cast<const char*>(hit) : end;
        *out++ = ParseEntry(p, stop);
        if (!hit) break;
        p = stop + 1;
    }
    *out = 0;
    return static_cast<long>(needed);
}
