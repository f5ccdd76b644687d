// The pixels of the shipped test pictures (testdata/pictures/), shared by
// the generator that writes them (tools/make-testdata.cpp) and the tests
// that decode them, so that a test knows every pixel it should get.
#ifndef TOLVARIC_TESTS_TESTPICTURES_H
#define TOLVARIC_TESTS_TESTPICTURES_H

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct Rgba {
    std::uint8_t r, g, b, a;
};

// Odd sizes, so that no row is a whole number of bytes or words.
constexpr int kPictureWidth = 13;
constexpr int kPictureHeight = 7;

// Colour pictures: red across, green down, blue from both; the alpha of the
// transparent ones runs over every level, 0 and 255 included.
inline Rgba ColourPixel(int x, int y, bool alpha) {
    const auto r = static_cast<std::uint8_t>(x * 255 / (kPictureWidth - 1));
    const auto g = static_cast<std::uint8_t>(y * 255 / (kPictureHeight - 1));
    const auto b = static_cast<std::uint8_t>((x * 37 + y * 91) & 0xFF);
    const auto a = static_cast<std::uint8_t>(!alpha ? 0xFF : x == 0 ? 0 : x == 1 ? 255 : (x * 53 + y * 29) & 0xFF);
    return {r, g, b, a};
}

// A 16-bit sample whose high byte is the 8-bit one and whose low byte is
// not 0, so that a decoder that rounds instead of keeping the high byte shows.
inline std::uint16_t Wide(std::uint8_t v) { return static_cast<std::uint16_t>(v << 8 | (v ^ 0x5A)); }

// Grey pictures of `bits` per sample: the sample value, 0 to 2^bits - 1.
inline unsigned GreySample(int x, int y, int bits) { return static_cast<unsigned>(x * 7 + y * 3) % (1u << bits); }
inline std::uint8_t GreyLevel(unsigned sample, int bits) { return static_cast<std::uint8_t>(sample * 255 / ((1u << bits) - 1)); }

// Palette pictures: index, and a palette in which entry 0 is transparent
// and entry 1 half transparent (where the format has a transparency).
inline unsigned PaletteIndex(int x, int y, int bits) { return static_cast<unsigned>(x + 3 * y) % (1u << bits); }
inline Rgba PaletteEntry(unsigned i, bool transparency) {
    const std::uint8_t a = !transparency ? 0xFF : i == 0 ? 0 : i == 1 ? 128 : 0xFF;
    return {static_cast<std::uint8_t>(i * 73 & 0xFF), static_cast<std::uint8_t>(255 - (i * 41 & 0xFF)),
            static_cast<std::uint8_t>(i * 17 & 0xFF), a};
}

// A smooth photo-like scene: a sky that darkens upwards, a sun, two hills
// and a path, with a little texture; for the demo and the tone checks.
inline Rgba Scene(int x, int y, int w, int h) {
    const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
    double r = 90 + 120 * v, g = 140 + 90 * v, b = 230 - 40 * v;
    const double sun = std::hypot(u - 0.72, v - 0.25);
    if (sun < 0.09) r = 255, g = 230, b = 120;
    else if (sun < 0.16) r += (255 - r) * (0.16 - sun) / 0.07, g += (230 - g) * (0.16 - sun) / 0.07;
    const double hill1 = 0.62 + 0.08 * std::sin(u * 6.5), hill2 = 0.75 + 0.06 * std::cos(u * 4.0 + 1);
    if (v > hill1) r = 60 + 60 * (v - hill1), g = 120 + 50 * std::sin(u * 40) * 0.3 + 60 * (v - hill1), b = 50;
    if (v > hill2) r = 30 + 80 * (v - hill2), g = 80 + 90 * (v - hill2), b = 30 + 20 * std::sin(u * 70);
    if (v > hill2 && std::fabs(u - 0.5 + (v - 1) * 0.6) < 0.03 + 0.1 * (v - hill2)) r = 200, g = 180, b = 140;
    auto level = [](double c) { return static_cast<std::uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c + 0.5); };
    return {level(r), level(g), level(b), 0xFF};
}

}  // namespace testing_support

#endif
