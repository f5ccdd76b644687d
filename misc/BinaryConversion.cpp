// BinaryConversion text of byte data: mode 0 the bytes themselves, mode 1
// two characters 0x30 + nibble per byte, mode 2 three decimal digits.
//
// Lengths are 32-bit at the interface: a negative length, or on a 64-bit
// `long` one beyond 0x7FFFFFFF, converts nothing (ConvertToBinary reports
// OPOS_E_ILLEGAL). An output too long for a byte string throws
// std::bad_alloc, as the byte strings do.
#include "tolvaric/PtrMisc.h"

#include "platform/AutomationString.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr long long kMaxLength = 0x7FFFFFFF;

bool LengthInRange(long length) { return length >= 0 && static_cast<long long>(length) <= kMaxLength; }

int OutputLength(long long n) {
    if (n > INT_MAX - 1) throw std::bad_alloc();
    return static_cast<int>(n);
}

// Three digits and a zero per byte value, copied four bytes at a time.
struct Digits {
    char c[4];
};

struct DecimalDigits {
    Digits of[256];
    constexpr DecimalDigits() : of() {
        for (unsigned b = 0; b < 256; ++b) {
            of[b].c[0] = static_cast<char>('0' + b / 100);
            of[b].c[1] = static_cast<char>('0' + b / 10 % 10);
            of[b].c[2] = static_cast<char>('0' + b % 10);
            of[b].c[3] = 0;
        }
    }
};

constexpr DecimalDigits kDecimal;

void EncodeNibble(const unsigned char* in, size_t n, char* out) {
    for (size_t i = 0; i < n; ++i) {
        const unsigned b = in[i];
        out[2 * i] = static_cast<char>(0x30 + (b >> 4));
        out[2 * i + 1] = static_cast<char>(0x30 + (b & 0x0F));
    }
}

void EncodeDecimal(const unsigned char* in, size_t n, char* out) {
    if (n == 0) return;
    const Digits* of = kDecimal.of;
    // Four bytes a step, the fourth overwritten by the next group.
    for (size_t i = 0; i + 1 < n; ++i) std::memcpy(out + 3 * i, of[in[i]].c, 4);
    std::memcpy(out + 3 * (n - 1), of[in[n - 1]].c, 3);
}

// Decoding runs in blocks: a block is decoded without branches, and only a
// block with a bad pair or group is looked at again to find where it starts.
// Byte-wide arithmetic lets compilers decode many nibble pairs per step.
constexpr size_t kNibbleBlock = 256;
constexpr size_t kDecimalBlock = 64;

inline unsigned char NibbleBad(unsigned char c) { return static_cast<unsigned char>((c & 0xF0) ^ 0x30); }

// Returns the index of the first bad pair, or n.
size_t DecodeNibble(const unsigned char* in, size_t n, char* out) {
    for (size_t start = 0; start < n; start += kNibbleBlock) {
        const size_t end = std::min(n, start + kNibbleBlock);
        unsigned char bad = 0;
        for (size_t i = start; i < end; ++i) {
            const unsigned char c1 = in[2 * i], c2 = in[2 * i + 1];
            bad = static_cast<unsigned char>(bad | NibbleBad(c1) | NibbleBad(c2));
            out[i] = static_cast<char>(((c1 & 0x0F) << 4) | (c2 & 0x0F));
        }
        if (bad) {
            for (size_t i = start; i < end; ++i) {
                if (NibbleBad(in[2 * i]) | NibbleBad(in[2 * i + 1])) return i;
            }
        }
    }
    return n;
}

// Decimal groups are decoded by two table look-ups, one for the hundreds
// and one for the tens and units together, whose sum is the value in bits
// 0 to 9 with marks above it: bit 12 is set by a hundreds digit and by tens
// that are a space, so a hundreds digit before spaced tens carries into
// bit 13, where a character that fits nowhere also sets a bit. A group is
// bad when its sum has a bit in kDecimalBad: bits 13 and up, or a value of
// 256 or more (bits 8 and 9). The tables take 128 KiB; smaller ones cost
// more steps per group.
constexpr std::uint16_t kDigitMark = 0x1000;
constexpr std::uint16_t kNoFit = 0x2000;
constexpr unsigned kDecimalBad = 0xE300;

// 0 to 9 for a digit, -1 for a space, -2 for any other character.
constexpr int DigitOf(unsigned c) { return c >= '0' && c <= '9' ? static_cast<int>(c - '0') : c == ' ' ? -1 : -2; }

struct DecimalTables {
    std::uint16_t hundreds[256];
    std::uint16_t tensUnits[65536];  // indexed by tens | units << 8
    constexpr DecimalTables() : hundreds(), tensUnits() {
        for (unsigned c = 0; c < 256; ++c) {
            const int d = DigitOf(c);
            hundreds[c] = d >= 0 ? static_cast<std::uint16_t>(100 * d | kDigitMark) : d == -1 ? 0 : kNoFit;
        }
        for (unsigned t = 0; t < 256; ++t) {
            for (unsigned u = 0; u < 256; ++u) {
                const int dt = DigitOf(t), du = DigitOf(u);
                std::uint16_t entry = kNoFit;
                if (du >= 0 && dt >= 0) entry = static_cast<std::uint16_t>(10 * dt + du);
                if (du >= 0 && dt == -1) entry = static_cast<std::uint16_t>(du | kDigitMark);
                tensUnits[t | u << 8] = entry;
            }
        }
    }
};

constexpr DecimalTables kDecimalTables;

inline unsigned DecimalGroup(const unsigned char* g) {
    return static_cast<unsigned>(kDecimalTables.hundreds[g[0]]) + kDecimalTables.tensUnits[g[1] | g[2] << 8];
}

size_t DecodeDecimal(const unsigned char* in, size_t n, char* out) {
    for (size_t start = 0; start < n; start += kDecimalBlock) {
        const size_t end = std::min(n, start + kDecimalBlock);
        unsigned marks = 0;
        for (size_t i = start; i < end; ++i) {
            const unsigned sum = DecimalGroup(in + 3 * i);
            marks |= sum;
            out[i] = static_cast<char>(sum);
        }
        if (marks & kDecimalBad) {
            for (size_t i = start; i < end; ++i) {
                if (DecimalGroup(in + 3 * i) & kDecimalBad) return i;
            }
        }
    }
    return n;
}

// Decodes `n` pairs or groups into a string of n bytes; after a bad one the
// rest of the string is zero bytes.
long DecodeGroups(size_t (*decode)(const unsigned char*, size_t, char*), const char* text, size_t n, CString& data) {
    CString work;
    char* out = work.GetBufferSetLength(OutputLength(static_cast<long long>(n)));
    const size_t good = decode(reinterpret_cast<const unsigned char*>(text), n, out);
    if (good < n) std::memset(out + good, 0, n - good);
    data = static_cast<CString&&>(work);
    return good < n ? OPOS_E_ILLEGAL : OPOS_SUCCESS;
}

}  // namespace

void CPtrMisc::ConvertToASCII(long mode, const char* data, long length, CString& text) {
    text.Empty();
    if (!LengthInRange(length) || length == 0) return;
    const auto n = static_cast<size_t>(length);
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    CString work;
    switch (mode) {
    case OPOS_BC_NONE:
        work = CString(data, OutputLength(length));
        break;
    case OPOS_BC_NIBBLE:
        EncodeNibble(in, n, work.GetBufferSetLength(OutputLength(2LL * length)));
        break;
    case OPOS_BC_DECIMAL:
        EncodeDecimal(in, n, work.GetBufferSetLength(OutputLength(3LL * length)));
        break;
    default:
        return;
    }
    text = static_cast<CString&&>(work);
}

long CPtrMisc::ConvertToBinary(long mode, const char* text, long length, CString& data) {
    data.Empty();
    if (!LengthInRange(length)) return OPOS_E_ILLEGAL;
    if (length == 0) return OPOS_SUCCESS;
    const auto n = static_cast<size_t>(length);
    switch (mode) {
    case OPOS_BC_NONE:
        data = CString(text, OutputLength(length));
        return OPOS_SUCCESS;
    case OPOS_BC_NIBBLE:
        if (n % 2 != 0) return OPOS_E_ILLEGAL;
        return DecodeGroups(DecodeNibble, text, n / 2, data);
    case OPOS_BC_DECIMAL:
        if (n % 3 != 0) return OPOS_E_ILLEGAL;
        return DecodeGroups(DecodeDecimal, text, n / 3, data);
    default:
        // An unknown mode converts nothing and still succeeds, as callers
        // that pass a mode through unchecked expect.
        return OPOS_SUCCESS;
    }
}

// The characters go through the system's narrow code page first; a failed
// conversion leaves nothing to decode.
long CPtrMisc::ConvertToBinary(long mode, unsigned short** text, CString& data) {
    data.Empty();
    const unsigned short* chars = text ? *text : nullptr;
    const unsigned int n = tolvaric::platform::AutomationStringByteLength(chars);
    if (n > static_cast<unsigned int>(INT_MAX - 1)) throw std::bad_alloc();
    std::unique_ptr<char[]> buffer(new char[n ? n : 1]);
    const int written = tolvaric::platform::NarrowFromWide(chars, static_cast<int>(n / 2), buffer.get(),
                                                           static_cast<int>(n));
    return ConvertToBinary(mode, buffer.get(), written > 0 ? static_cast<long>(written) : 0L, data);
}

long CPtrMisc::ConvertToBinary(long mode, const char* text, CString& data) {
    const unsigned int n = tolvaric::platform::AutomationStringByteLength(text);
    if (n > static_cast<unsigned int>(INT_MAX - 1)) {
        data.Empty();
        throw std::bad_alloc();
    }
    return ConvertToBinary(mode, text, static_cast<long>(n), data);
}
