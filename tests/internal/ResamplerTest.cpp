// The resampler against slow models written straight from what each mode
// means, on every depth and many size pairs, plus the facts measured on the
// Windows drawing layer that the models build on.
#include "scale/Resampler.h"
#include "platform/Cpu.h"

#include "base/BmpLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <random>
#include <string>
#include <vector>

using namespace tolvaric;

namespace {

size_t Stride(int64_t width, int bitCount) { return static_cast<size_t>(bmp::RowStride(width, bitCount)); }

struct TestImage {
    std::vector<unsigned char> bits;
    std::vector<uint32_t> palette;
    resample::Image image;
};

TestImage RandomImage(std::mt19937& rng, int bitCount, int32_t width, int32_t height, bool topDown) {
    TestImage t;
    t.bits.resize(Stride(width, bitCount) * static_cast<size_t>(height));
    for (auto& b : t.bits) b = static_cast<unsigned char>(rng());
    if (bitCount <= 8) {
        t.palette.resize(size_t{1} << bitCount);
        for (auto& c : t.palette) c = rng() & 0xFFFFFF;
        // Some black and white, so that ANDs meet both ends.
        t.palette[0] = 0;
        t.palette[t.palette.size() - 1] = 0xFFFFFF;
    }
    t.image.bits = t.bits.data();
    t.image.width = width;
    t.image.height = height;
    t.image.topDown = topDown;
    t.image.bitCount = bitCount;
    t.image.palette = t.palette.empty() ? nullptr : t.palette.data();
    return t;
}

uint32_t Pixel(const resample::Image& im, int32_t x, int32_t y) {
    const int32_t stored = im.topDown ? y : im.height - 1 - y;
    const unsigned char* row = im.bits + Stride(im.width, im.bitCount) * static_cast<size_t>(stored);
    auto expand = [](uint32_t v) { return v << 3 | v >> 2; };
    switch (im.bitCount) {
    case 1: return im.palette[row[x / 8] >> (7 - x % 8) & 1];
    case 4: return im.palette[x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4];
    case 8: return im.palette[row[x]];
    case 16: {
        const uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
        return expand(v >> 10 & 31) << 16 | expand(v >> 5 & 31) << 8 | expand(v & 31);
    }
    case 24: return row[3 * x] | row[3 * x + 1] << 8 | static_cast<uint32_t>(row[3 * x + 2]) << 16;
    default:
        return row[4 * x] | row[4 * x + 1] << 8 | static_cast<uint32_t>(row[4 * x + 2]) << 16 |
               static_cast<uint32_t>(row[4 * x + 3]) << 24;
    }
}

// Nearest entry by a search of the whole table, the lowest index among equals;
// the 8-bit table is matched at the centre of the colour's 5-bit step.
int SlowNearest(int bitCount, uint32_t c) {
    if (bitCount == 8) c = (c & 0xF8F8F8) + 0x040404;
    const uint32_t* table = resample::Table(bitCount);
    int best = 0;
    long bestDistance = -1;
    for (int e = 0; e < bmp::FullTableEntries(bitCount); ++e) {
        long d = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const long diff = static_cast<long>(c >> shift & 0xFF) - static_cast<long>(table[e] >> shift & 0xFF);
            d += diff * diff;
        }
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = e;
        }
    }
    return best;
}

void PutPixel(std::vector<unsigned char>& out, int32_t width, int32_t height, int bitCount, int32_t x, int32_t y,
              uint32_t c) {
    unsigned char* row = out.data() + Stride(width, bitCount) * static_cast<size_t>(height - 1 - y);
    switch (bitCount) {
    case 1: row[x / 8] = static_cast<unsigned char>(row[x / 8] | SlowNearest(1, c) << (7 - x % 8)); break;
    case 4: row[x / 2] = static_cast<unsigned char>(row[x / 2] | SlowNearest(4, c) << (x % 2 ? 0 : 4)); break;
    case 8: row[x] = static_cast<unsigned char>(SlowNearest(8, c)); break;
    case 16: {
        const uint32_t v = (c >> 19 & 31) << 10 | (c >> 11 & 31) << 5 | (c >> 3 & 31);
        row[2 * x] = static_cast<unsigned char>(v);
        row[2 * x + 1] = static_cast<unsigned char>(v >> 8);
        break;
    }
    default:
        for (int k = 0; k < bitCount / 8; ++k) row[bitCount / 8 * x + k] = static_cast<unsigned char>(c >> (8 * k));
    }
}

// Default mode, pixel by pixel: the source pixels that land on target j.
bool Lands(int64_t i, int64_t j, int64_t source, int64_t target) {
    if (target >= source) return i == ((2 * j + 1) * source - 1) / (2 * target);
    return j == ((2 * i + 1) * target - 1) / (2 * source);
}

std::vector<unsigned char> SlowDefault(const resample::Image& im, int32_t w, int32_t h, int bitCount) {
    std::vector<unsigned char> out(Stride(w, bitCount) * static_cast<size_t>(h), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t c = 0xFFFFFFFF;
            for (int32_t sy = 0; sy < im.height; ++sy)
                for (int32_t sx = 0; sx < im.width; ++sx)
                    if (Lands(sx, x, im.width, w) && Lands(sy, y, im.height, h)) c &= Pixel(im, sx, sy);
            PutPixel(out, w, h, bitCount, x, y, c);
        }
    return out;
}

// Smoothing: source pixel i covers [i * target, (i + 1) * target) and target
// j covers [j * source, (j + 1) * source); weights are the overlaps.
int64_t Overlap(int64_t i, int64_t j, int64_t source, int64_t target) {
    const int64_t a = std::max(i * target, j * source), b = std::min((i + 1) * target, (j + 1) * source);
    return b > a ? b - a : 0;
}

std::vector<unsigned char> SlowSmooth(const resample::Image& im, int32_t w, int32_t h, int bitCount) {
    std::vector<unsigned char> out(Stride(w, bitCount) * static_cast<size_t>(h), 0);
    const int64_t total = static_cast<int64_t>(im.width) * im.height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int64_t sum[4] = {0, 0, 0, 0};
            for (int32_t sy = 0; sy < im.height; ++sy)
                for (int32_t sx = 0; sx < im.width; ++sx) {
                    const int64_t weight = Overlap(sx, x, im.width, w) * Overlap(sy, y, im.height, h);
                    const uint32_t c = Pixel(im, sx, sy);
                    for (int k = 0; k < 4; ++k) sum[k] += weight * (c >> (8 * k) & 0xFF);
                }
            uint32_t c = 0;
            for (int k = 0; k < 4; ++k) c |= static_cast<uint32_t>((sum[k] + total / 2) / total) << (8 * k);
            PutPixel(out, w, h, bitCount, x, y, c);
        }
    return out;
}

// The processor's own vector level, as the library uses it.
int Level() { return static_cast<int>(platform::SupportedVectorLevel()); }

std::vector<unsigned char> Fast(const resample::Image& im, int32_t w, int32_t h, int bitCount, bool smooth,
                                int level = Level()) {
    // Filled with a marker, so that a byte left unwritten shows.
    std::vector<unsigned char> out(Stride(w, bitCount) * static_cast<size_t>(h), 0xA5);
    resample::Stretch(im, w, h, bitCount, smooth, out.data(), level);
    return out;
}

const int kDepths[] = {1, 4, 8, 16, 24, 32};

// On the scalar kernels and the processor's, which the exact doublings and
// halvings use, and for 8 bits also on grey palettes (each value its own
// grey, inverted, random greys), which halve by the greys alone.
TEST(Resampler, MatchesTheModelsOnEveryDepthAndManySizes) {
    std::mt19937 rng(20261222);
    const struct { int32_t sw, sh, tw, th; } sizes[] = {
        {1, 1, 1, 1},  {1, 1, 5, 3},   {4, 4, 4, 4},   {6, 4, 3, 2},   {7, 5, 3, 2},  {9, 7, 7, 9},
        {5, 3, 13, 8}, {10, 10, 4, 4}, {12, 9, 5, 17}, {3, 8, 17, 3},  {11, 6, 2, 1}, {33, 2, 10, 1},
        {2, 33, 1, 7}, {40, 20, 2, 1}, {17, 17, 1, 1}, {8, 8, 24, 24}, {13, 1, 9, 1}, {6, 6, 4, 9},
        {16, 6, 8, 3}, {70, 4, 35, 2}, {9, 4, 18, 8}, {33, 3, 66, 6},
    };
    std::vector<std::vector<uint32_t>> greys(3, std::vector<uint32_t>(256));
    for (uint32_t v = 0; v < 256; ++v) {
        greys[0][v] = v * 0x010101;
        greys[1][v] = (255 - v) * 0x010101;
        greys[2][v] = (rng() & 0xFF) * 0x010101;
    }
    for (int bitCount : kDepths)
        for (const auto& s : sizes)
            for (bool topDown : {false, true})
                for (size_t p = 0; p <= (bitCount == 8 ? greys.size() : 0); ++p) {
                    TestImage t = RandomImage(rng, bitCount, s.sw, s.sh, topDown);
                    if (p > 0) {
                        t.palette = greys[p - 1];
                        t.image.palette = t.palette.data();
                    }
                    const std::string where = std::to_string(bitCount) + " bits " + std::to_string(s.sw) + "x" +
                                              std::to_string(s.sh) + " -> " + std::to_string(s.tw) + "x" +
                                              std::to_string(s.th) + (topDown ? " top-down" : "") +
                                              (p > 0 ? ", grey palette " + std::to_string(p) : "");
                    const auto wantDefault = SlowDefault(t.image, s.tw, s.th, bitCount);
                    const auto wantSmooth = SlowSmooth(t.image, s.tw, s.th, bitCount);
                    for (int level : {0, Level()}) {
                        EXPECT_EQ(Fast(t.image, s.tw, s.th, bitCount, false, level), wantDefault)
                            << "default, level " << level << ", " << where;
                        EXPECT_EQ(Fast(t.image, s.tw, s.th, bitCount, true, level), wantSmooth)
                            << "smoothing, level " << level << ", " << where;
                    }
                }
}

TEST(Resampler, RandomSizePairs) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const int bitCount = kDepths[rng() % 6];
        const auto pick = [&](uint32_t n) { return static_cast<int32_t>(1 + rng() % n); };
        const int32_t sw = pick(14), sh = pick(14), tw = pick(20), th = pick(20);
        const TestImage t = RandomImage(rng, bitCount, sw, sh, rng() % 2 == 0);
        const bool smooth = rng() % 2 == 0;
        const auto want = smooth ? SlowSmooth(t.image, tw, th, bitCount) : SlowDefault(t.image, tw, th, bitCount);
        ASSERT_EQ(Fast(t.image, tw, th, bitCount, smooth), want)
            << bitCount << " bits " << sw << "x" << sh << " -> " << tw << "x" << th << (smooth ? " smoothing" : "");
    }
}

// Exact doublings and halvings take fast roads, with vector kernels from
// the SSE2 level on: every level gives the scalar kernels' bytes, on every depth, at the widths where
// the vector blocks start and end, bottom-up and top-down, on halvings
// large enough for the pair table, and on grey pictures.
TEST(Resampler, DoublingAndHalvingGiveTheScalarBytesOnEveryLevel) {
    std::mt19937 rng(16);
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 80; ++w) widths.push_back(w);
    for (int32_t w : {127, 128, 129, 200, 248, 255, 256, 257, 300, 376, 440, 511, 512, 513, 576, 600}) widths.push_back(w);
    struct Size {
        int32_t w, h;
    };
    std::vector<std::pair<Size, Size>> cases;  // source, target
    for (int32_t w : widths) {
        cases.push_back({{w, 3}, {2 * w, 6}});
        if (w % 2 == 0) cases.push_back({{w, 4}, {w / 2, 2}});
    }
    cases.push_back({{512, 256}, {256, 128}});
    cases.push_back({{602, 242}, {301, 121}});
    // One target row; source rows of an odd number of bytes.
    cases.push_back({{576, 2}, {288, 1}});
    cases.push_back({{264, 6}, {132, 3}});
    // 1-bit pictures also with both entries near one target colour (every
    // pixel then takes it), and with black and light grey, whose averages of
    // two and three ones differ.
    const std::vector<std::vector<uint32_t>> twoColours = {
        {}, {0x202020, 0x000000}, {0xE0E0E0, 0xFFFFFF}, {0x000000, 0xC8C8C8}};
    // 8-bit pictures also with grey palettes, which halve by the greys alone:
    // each value its own grey; near it (the same 5-bit key, not the same
    // grey); inverted; 16 greys and black for the rest; random greys; and
    // one entry not quite grey.
    std::vector<std::vector<uint32_t>> palettes8(7, std::vector<uint32_t>(256));
    for (uint32_t v = 0; v < 256; ++v) {
        palettes8[1][v] = v * 0x010101;
        palettes8[2][v] = (v ^ (v * 7 >> 5 & 7)) * 0x010101;
        palettes8[3][v] = (255 - v) * 0x010101;
        palettes8[4][v] = v < 16 ? v * 17 * 0x010101 : 0;
        palettes8[5][v] = (rng() & 0xFF) * 0x010101;
        palettes8[6][v] = v * 0x010101;
    }
    palettes8[6][200] ^= 0x000100;
    for (int bitCount : kDepths)
        for (const auto& c : cases)
            for (size_t p = 0; p < (bitCount == 1 ? twoColours.size() : bitCount == 8 ? palettes8.size() : 1); ++p) {
                const bool topDown = (c.first.w + p) % 2 == 1;
                TestImage t = RandomImage(rng, bitCount, c.first.w, c.first.h, topDown);
                if (bitCount == 1 && !twoColours[p].empty()) t.palette = twoColours[p];
                if (bitCount == 8 && p > 0) t.palette = palettes8[p];
                t.image.palette = t.palette.empty() ? nullptr : t.palette.data();
                for (bool smooth : {false, true}) {
                    const auto want = Fast(t.image, c.second.w, c.second.h, bitCount, smooth, 0);
                    for (int level = 1; level <= Level(); ++level)
                        ASSERT_EQ(Fast(t.image, c.second.w, c.second.h, bitCount, smooth, level), want)
                            << "level " << level << ", " << bitCount << " bits " << c.first.w << "x" << c.first.h
                            << " -> " << c.second.w << "x" << c.second.h << (smooth ? " smoothing" : "")
                            << (topDown ? " top-down" : "");
                }
            }
}

// Which source columns the default mode uses, as measured on the Windows
// drawing layer: enlarging takes the column under the target's centre (ties
// go left); shrinking gives each source column to the target under its centre.
TEST(Resampler, DefaultModeColumnsAsTheDrawingLayerPicksThem) {
    const struct { int32_t source, target; std::vector<int> column; } cases[] = {
        {3, 7, {0, 0, 1, 1, 1, 2, 2}},
        {4, 10, {0, 0, 0, 1, 1, 2, 2, 2, 3, 3}},
        {7, 9, {0, 1, 1, 2, 3, 4, 5, 5, 6}},
        {7, 3, {0, 0, 1, 1, 1, 2, 2}},  // shrinking: the target of each source column
        {10, 4, {0, 0, 0, 1, 1, 2, 2, 2, 3, 3}},
        {5, 2, {0, 0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        // 24-bit pixels of one grey level a column: 10, 20, 30 ...
        std::vector<unsigned char> bits(Stride(c.source, 24), 0);
        for (int32_t i = 0; i < c.source; ++i)
            bits[3 * i] = bits[3 * i + 1] = bits[3 * i + 2] = static_cast<unsigned char>(10 * (i + 1));
        resample::Image im;
        im.bits = bits.data();
        im.width = c.source;
        im.height = 1;
        im.bitCount = 24;
        std::vector<unsigned char> out(Stride(c.target, 24), 0);
        resample::Stretch(im, c.target, 1, 24, false, out.data(), Level());
        std::vector<int> got;
        if (c.target >= c.source) {
            for (int32_t j = 0; j < c.target; ++j) got.push_back(out[3 * j] / 10 - 1);
        } else {
            // Grey levels 10 * (i + 1) AND together; probe one dark column at a time instead.
            for (int32_t i = 0; i < c.source; ++i) {
                std::vector<unsigned char> probe(bits.size(), 0xFF);
                probe[3 * i] = probe[3 * i + 1] = probe[3 * i + 2] = 0;
                im.bits = probe.data();
                resample::Stretch(im, c.target, 1, 24, false, out.data(), Level());
                int hit = -1;
                for (int32_t j = 0; j < c.target; ++j)
                    if (out[3 * j] == 0) hit = j;
                got.push_back(hit);
            }
        }
        EXPECT_EQ(got, c.column) << c.source << " -> " << c.target;
    }
}

TEST(Resampler, ModesOnASmallCase) {
    // Two black and two white 24-bit pixels, one row, halved: the default mode
    // keeps black where it meets white; smoothing averages, rounding halves up.
    const unsigned char bits[12] = {0, 0, 0, 0xFF, 0xFF, 0xFF, 0x10, 0x20, 0x30, 0x11, 0x21, 0x31};
    resample::Image im;
    im.bits = bits;
    im.width = 4;
    im.height = 1;
    im.bitCount = 24;
    unsigned char out[8];
    resample::Stretch(im, 2, 1, 24, false, out, Level());
    EXPECT_EQ(std::vector<unsigned char>(out, out + 8), (std::vector<unsigned char>{0, 0, 0, 0x10, 0x20, 0x30, 0, 0}));
    resample::Stretch(im, 2, 1, 24, true, out, Level());
    EXPECT_EQ(std::vector<unsigned char>(out, out + 8), (std::vector<unsigned char>{0x80, 0x80, 0x80, 0x11, 0x21, 0x31, 0, 0}));
}

TEST(Resampler, NearestEntryNeedsNoFullSearchYetAgreesWithOne) {
    std::mt19937 rng(3);
    std::vector<uint32_t> colours = {0x000000, 0xFFFFFF, 0x7F7F7F, 0x808080, 0x400000, 0x004000, 0xC0C0C0, 0xA0A0A0};
    for (int i = 0; i < 20000; ++i) colours.push_back(rng() & 0xFFFFFF);
    for (int bitCount : {1, 4, 8})
        for (uint32_t c : colours) ASSERT_EQ(resample::NearestEntry(bitCount, c), SlowNearest(bitCount, c)) << bitCount << " bits " << std::hex << c;
    // Equal distances go to the lower index: 0x400000 is as near black (0) as dark red (1).
    EXPECT_EQ(resample::NearestEntry(4, 0x400000), 0);
    // Black and white split at a channel sum of 382 / 383.
    EXPECT_EQ(resample::NearestEntry(1, 0x7F7F80), 0);
    EXPECT_EQ(resample::NearestEntry(1, 0x7F8080), 1);
}

TEST(Resampler, RefusesScratchItCannotHaveBeforeAllocating) {
    const unsigned char bits[4] = {0, 0, 0, 0};
    const uint32_t palette[2] = {0, 0xFFFFFF};
    resample::Image im;
    im.bits = bits;
    im.width = 1;
    im.height = 1;
    im.bitCount = 1;
    im.palette = palette;
    unsigned char out[4];
    // A row of 2^30 pixels needs gigabytes of row buffers; no output is touched.
    EXPECT_THROW(resample::Stretch(im, 1 << 30, 1, 1, false, out, Level()), std::bad_alloc);
    EXPECT_THROW(resample::Stretch(im, 1 << 30, 1, 1, true, out, Level()), std::bad_alloc);
}

}  // namespace
