// Held pixels (grey, RGB, RGBA, rows any stride apart) prepare to the same
// BMP as the same pixels decoded into a Picture, on every road through the
// steps and every kernel path.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ImageTestSupport.h"
#include "support/KernelLevels.h"
#include "tolvaric/Image.h"

namespace {

using namespace tolvaric::image;
using image_test::Make;
using testing_support::Rgba;

// `channels` bytes a pixel of `picture`, each row followed by `pad` bytes.
std::vector<std::uint8_t> Raw(const Picture& picture, int channels, size_t pad) {
    std::vector<std::uint8_t> raw;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
            if (channels == 1) raw.push_back(p[1]);
            else raw.insert(raw.end(), p, p + channels);
        }
        raw.insert(raw.end(), pad, 0xA5);
    }
    return raw;
}

TEST(ImagePixels, SameBmpAsThePictureOnEveryRoad) {
    // Colour with a half-transparent corner; and a grey, opaque one (grey
    // pixels are equal in all three channels, so all three layouts apply).
    const Picture colour = Make(45, 23, [](std::uint32_t x, std::uint32_t y) {
        return Rgba{static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 11), static_cast<std::uint8_t>(x * y),
                    static_cast<std::uint8_t>(x < 9 && y < 7 ? x * 28 : 255)};
    });
    const Picture grey = Make(45, 23, [](std::uint32_t x, std::uint32_t y) {
        const auto v = static_cast<std::uint8_t>((x * 7 + y * 13) & 255);
        return Rgba{v, v, v, 255};
    });
    Options fit;
    fit.paperWidth = 30;
    Options paper;
    paper.paperWidth = 64;
    paper.align = Align::Right;
    paper.gamma = 1.6;
    Options turned;
    turned.rotate = 90;
    turned.dither = Dither::Bayer8;
    Options two;
    two.twoColour = true;
    two.dither = Dither::Threshold;
    Options threshold;  // dots straight from each row's levels
    threshold.dither = Dither::Threshold;
    threshold.threshold = 100;
    threshold.paperWidth = 64;  // centred: 9 dots in, within a byte
    threshold.brightness = 12;
    Options serpentine;  // the default dots choose by the tones; these are asked for
    serpentine.dither = Dither::FloydSteinberg;
    serpentine.serpentine = true;
    Options otsu;
    otsu.dither = Dither::Otsu;
    otsu.background = {0, 0, 40};
    const testing_support::ScopedLevel restore;
    std::vector<tolvaric::platform::VectorLevel> levels{tolvaric::platform::VectorLevel::kScalar};
    for (auto level : testing_support::VectorPaths()) levels.push_back(level);
    for (auto level : levels) {
        tolvaric::platform::UseVectorLevel(level);
        for (const Options& o : {Options(), fit, paper, turned, two, threshold, serpentine, otsu}) {
            std::vector<std::uint8_t> expected;
            ASSERT_EQ(Prepare(colour, o, expected), Error::None);
            for (size_t pad : {0u, 3u}) {
                const std::vector<std::uint8_t> raw = Raw(colour, 4, pad);
                std::vector<std::uint8_t> bmp;
                ASSERT_EQ(PreparePixels(raw.data(), raw.size(), 4, colour.width, colour.height, colour.width * 4 + pad, o, bmp),
                          Error::None);
                EXPECT_EQ(bmp, expected) << tolvaric::platform::VectorLevelName(level) << ", RGBA, pad " << pad;
            }
            ASSERT_EQ(Prepare(grey, o, expected), Error::None);
            for (int channels : {1, 3, 4})
                for (size_t pad : {0u, 1u}) {  // grey rows without a pad are read where they lie
                    const std::vector<std::uint8_t> raw = Raw(grey, channels, pad);
                    std::vector<std::uint8_t> bmp;
                    ASSERT_EQ(PreparePixels(raw.data(), raw.size(), channels, grey.width, grey.height,
                                            grey.width * static_cast<size_t>(channels) + pad, o, bmp),
                              Error::None);
                    EXPECT_EQ(bmp, expected) << tolvaric::platform::VectorLevelName(level) << ", " << channels
                                             << " channels, pad " << pad;
                    EXPECT_EQ(raw, Raw(grey, channels, pad)) << "the caller's pixels changed";
                }
        }
    }
}

// Pixels handed over a few rows at a time: where ReadsAsGrey says so, their
// grey levels prepare to the BMP of the pixels themselves.
TEST(ImagePixels, GreyLevelsInStripsWhereTheyAreRead) {
    const Picture colour = Make(45, 23, [](std::uint32_t x, std::uint32_t y) {
        return Rgba{static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 11), static_cast<std::uint8_t>(x * y),
                    static_cast<std::uint8_t>(y > 15 && x < 9 ? x * 28 : 255)};  // rows 16 on not opaque
    });
    struct Road {
        const char* name;
        Options o;
        bool grey;
    };
    std::vector<Road> roads(9);
    roads[0] = {"defaults", Options(), true};
    roads[1] = {"threshold on paper", Options(), true};
    roads[1].o.dither = Dither::Threshold;
    roads[1].o.paperWidth = 64;
    roads[2] = {"toned Floyd-Steinberg", Options(), true};
    roads[2].o.dither = Dither::FloydSteinberg;
    roads[2].o.gamma = 1.6;
    roads[3] = {"its own width, over a background", Options(), true};
    roads[3].o.width = 45;
    roads[3].o.background = {0, 0, 40};
    roads[4] = {"as wide as the paper", Options(), true};
    roads[4].o.paperWidth = 45;
    roads[5] = {"fitted", Options(), false};
    roads[5].o.paperWidth = 30;
    roads[6] = {"turned", Options(), false};
    roads[6].o.rotate = 180;
    roads[7] = {"two inks", Options(), false};
    roads[7].o.twoColour = true;
    roads[8] = {"out of range", Options(), false};
    roads[8].o.gamma = 0;
    const testing_support::ScopedLevel restore;
    std::vector<tolvaric::platform::VectorLevel> levels{tolvaric::platform::VectorLevel::kScalar};
    for (auto level : testing_support::VectorPaths()) levels.push_back(level);
    for (auto level : levels) {
        tolvaric::platform::UseVectorLevel(level);
        for (const Road& road : roads) {
            EXPECT_EQ(ReadsAsGrey(colour.width, road.o), road.grey) << road.name;
            if (!road.grey) continue;
            for (int channels : {1, 3, 4}) {
                const size_t stride = colour.width * static_cast<size_t>(channels) + 2;
                const std::vector<std::uint8_t> raw = Raw(colour, channels, 2);
                std::vector<std::uint8_t> expected, bmp;
                ASSERT_EQ(PreparePixels(raw.data(), raw.size(), channels, colour.width, colour.height, stride, road.o,
                                        expected),
                          Error::None);
                std::vector<std::uint8_t> grey(colour.width * colour.height);
                for (std::uint32_t y = 0; y < colour.height; y += 5) {
                    const std::uint32_t rows = y + 5 <= colour.height ? 5 : colour.height - y;
                    ASSERT_EQ(GreyLevels(&raw[y * stride], raw.size() - y * stride, channels, colour.width, rows, stride,
                                         road.o.background, &grey[y * colour.width], rows * colour.width),
                              Error::None);
                }
                const std::vector<std::uint8_t> levelsHeld = grey;
                ASSERT_EQ(PreparePixels(grey.data(), grey.size(), 1, colour.width, colour.height, colour.width, road.o, bmp),
                          Error::None);
                EXPECT_EQ(bmp, expected) << tolvaric::platform::VectorLevelName(level) << ", " << road.name << ", "
                                         << channels << " channels";
                EXPECT_EQ(grey, levelsHeld) << "the caller's levels changed";
            }
        }
    }
    // Layouts and buffers that do not hold the rows: refused, nothing written.
    std::vector<std::uint8_t> rgba(10 * 3 * 4, 200), grey(30, 7);
    struct Bad {
        const void* pixels;
        size_t length;
        int channels;
        std::uint32_t width;
        size_t stride;
        std::uint8_t* out;
        size_t outLength;
    } bad[] = {
        {nullptr, rgba.size(), 4, 10, 40, grey.data(), 30},       {rgba.data(), rgba.size(), 2, 10, 40, grey.data(), 30},
        {rgba.data(), rgba.size(), 4, 0, 40, grey.data(), 30},    {rgba.data(), rgba.size(), 4, 10, 39, grey.data(), 30},
        {rgba.data(), rgba.size() - 1, 4, 10, 40, grey.data(), 30}, {rgba.data(), rgba.size(), 4, 10, 40, grey.data(), 29},
        {rgba.data(), rgba.size(), 4, 10, 40, nullptr, 30},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(GreyLevels(b.pixels, b.length, b.channels, b.width, 3, b.stride, {255, 255, 255}, b.out, b.outLength),
                  Error::BadOption);
        EXPECT_EQ(grey, std::vector<std::uint8_t>(30, 7));
    }
    // The last row needs only its own pixels, not a whole stride.
    const std::vector<std::uint8_t> spaced(2 * 48 + 40, 200);
    EXPECT_EQ(GreyLevels(spaced.data(), spaced.size(), 4, 10, 3, 48, {255, 255, 255}, grey.data(), 30), Error::None);
    EXPECT_EQ(grey[0], 212);  // alpha 200 over white
}

// A raised cap lets a picture be fitted to more pixels than 32-bit memory
// addresses (four bytes each): refused there, never a buffer whose size
// wrapped.
TEST(ImagePixels, NoSizeWrapsUnderARaisedCap) {
    if (sizeof(std::size_t) > 4) GTEST_SKIP() << "64-bit sizes do not wrap here";
    std::vector<std::uint8_t> grey(100 * 45, 128), bmp;
    Options o;
    o.width = 65535;  // 65535 x 29491 pixels
    o.pixelCap = 2000000000;
    EXPECT_EQ(PreparePixels(grey.data(), grey.size(), 1, 100, 45, 100, o, bmp), Error::TooLarge);
    Picture picture = Make(100, 45, [](std::uint32_t, std::uint32_t) { return Rgba{9, 9, 9, 255}; });
    EXPECT_EQ(Prepare(picture, o, bmp), Error::TooLarge);
}

}  // namespace
