// Shared by the band conversion tests: pictures painted from text, a
// derived class that reaches the protected conversions, and bands shown as
// readable bit strings.
#ifndef TOLVARIC_TESTS_CONVERSIONTESTSUPPORT_H
#define TOLVARIC_TESTS_CONVERSIONTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BmpBuilder.h"
#include "tolvaric/PtrTransBitmap.h"

namespace conversion_test {

using testing_support::BmpBuilder;
using testing_support::Rgb;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

// Sets the pixels of a picture from rows of hex digits (palette indices,
// or the bit of a 1-bit image), the top row first; ' ' leaves a pixel alone.
inline BmpBuilder& Paint(BmpBuilder& b, const std::vector<std::string>& rows) {
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const char ch = rows[y][x];
            if (ch == ' ') continue;
            const unsigned v = static_cast<unsigned>(std::stoul(std::string(1, ch), nullptr, 16));
            b.Pixel(static_cast<int>(x), static_cast<int>(y), v);
        }
    return b;
}

// Opens the protected conversions to the tests.
class Bitmap : public CPtrTransBitmap {
public:
    using CPtrTransBitmap::TransToColumnColor;
    using CPtrTransBitmap::TransToColumnMono;
    using CPtrTransBitmap::TransToRasterColor;
    using CPtrTransBitmap::TransToRasterMono;

    explicit Bitmap(const BmpBuilder& b) { Load(b.Build()); }
    explicit Bitmap(const std::string& bytes) { Load(bytes); }
    Bitmap() = default;

private:
    void Load(const std::string& bytes) {
        long extended = -1;
        EXPECT_EQ(SetBitmap(bytes.data(), static_cast<long>(bytes.size()), extended), OPOS_SUCCESS);
    }
};

// "10000000 01000000": the bytes of a band, bit 7 first.
inline std::string BitString(const CString& band) {
    std::string s;
    for (int i = 0; i < band.GetLength(); ++i) {
        if (i) s += ' ';
        const unsigned v = static_cast<unsigned char>(band[i]);
        for (int bit = 7; bit >= 0; --bit) s += ((v >> bit) & 1) ? '1' : '0';
    }
    return s;
}

// "24 25 26": the bytes of a band in hex.
inline std::string HexString(const CString& band) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < band.GetLength(); ++i) {
        if (i) s += ' ';
        const unsigned v = static_cast<unsigned char>(band[i]);
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

inline std::vector<std::string> BitStrings(const CStringArray& bands) {
    std::vector<std::string> out;
    for (int i = 0; i < bands.GetSize(); ++i) out.push_back(BitString(bands[i]));
    return out;
}

inline std::vector<std::string> HexStrings(const CStringArray& bands) {
    std::vector<std::string> out;
    for (int i = 0; i < bands.GetSize(); ++i) out.push_back(HexString(bands[i]));
    return out;
}

inline std::vector<int> Lengths(const CStringArray& bands) {
    std::vector<int> out;
    for (int i = 0; i < bands.GetSize(); ++i) out.push_back(bands[i].GetLength());
    return out;
}

// An array that already holds two elements, to see what a call keeps.
inline CStringArray Prefilled() {
    CStringArray a;
    a.Add(CString("old-0"));
    a.Add(CString("old-1"));
    return a;
}

// Bit data 0, 1, 2, ... so that every band byte shows where it came from.
inline std::string Counting(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
    return s;
}

}  // namespace conversion_test

#endif
