// Raw pixels (grey, RGB, RGBA, rows any stride apart) prepare to the same
// BMP as the same pixels decoded into a Picture, on every road through the
// steps; the C entry refuses what cannot be read.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ImageTestSupport.h"
#include "support/KernelLevels.h"
#include "tolvaric/Image.h"
#include "tolvaric/tolvaric_image.h"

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
    Options otsu;
    otsu.dither = Dither::Otsu;
    otsu.background = {0, 0, 40};
    const testing_support::ScopedLevel restore;
    std::vector<tolvaric::platform::VectorLevel> levels{tolvaric::platform::VectorLevel::kScalar};
    for (auto level : testing_support::VectorPaths()) levels.push_back(level);
    for (auto level : levels) {
        tolvaric::platform::UseVectorLevel(level);
        for (const Options& o : {Options(), fit, paper, turned, two, threshold, otsu}) {
            std::vector<std::uint8_t> expected;
            ASSERT_EQ(Prepare(colour, o, expected), Error::None);
            for (size_t pad : {0u, 3u}) {
                const std::vector<std::uint8_t> raw = Raw(colour, 4, pad);
                PixelView view;
                view.data = raw.data();
                view.width = colour.width;
                view.height = colour.height;
                view.stride = colour.width * 4 + pad;
                std::vector<std::uint8_t> bmp;
                ASSERT_EQ(PreparePixels(view, o, bmp), Error::None);
                EXPECT_EQ(bmp, expected) << tolvaric::platform::VectorLevelName(level) << ", RGBA, pad " << pad;
            }
            ASSERT_EQ(Prepare(grey, o, expected), Error::None);
            for (int channels : {1, 3, 4}) {
                const std::vector<std::uint8_t> raw = Raw(grey, channels, 1);
                PixelView view;
                view.data = raw.data();
                view.width = grey.width;
                view.height = grey.height;
                view.stride = grey.width * static_cast<size_t>(channels) + 1;
                view.channels = channels;
                std::vector<std::uint8_t> bmp;
                ASSERT_EQ(PreparePixels(view, o, bmp), Error::None);
                EXPECT_EQ(bmp, expected) << tolvaric::platform::VectorLevelName(level) << ", " << channels << " channels";
            }
        }
    }
}

TEST(ImagePixels, TheCEntryTakesEachLayoutAndRefusesWhatItCannotRead) {
    tolvaric_image* image = tolvaric_image_new();
    ASSERT_NE(image, nullptr);
    const unsigned char pixels[2 * 3 * 4] = {0, 0, 0, 255, 255, 255, 255, 255, 10, 20, 30, 255,
                                             9, 9, 9, 255, 200, 100, 0, 0, 255, 255, 255, 255};
    EXPECT_EQ(tolvaric_image_prepare_pixels(image, pixels, 3, 2, 12, TOLVARIC_IMAGE_PIXELS_RGBA, nullptr), TOLVARIC_IMAGE_OK);
    std::vector<unsigned char> held(tolvaric_image_bmp(image, nullptr, 0));
    tolvaric_image_bmp(image, held.data(), held.size());
    EXPECT_EQ(tolvaric_image_prepare_pixels(image, pixels, 3, 2, 8, TOLVARIC_IMAGE_PIXELS_GREY, nullptr), TOLVARIC_IMAGE_OK);

    tolvaric_image_options capped;
    tolvaric_image_options_init(&capped);
    capped.pixel_cap = 5;
    const struct {
        const unsigned char* pixels;
        size_t width, height, stride;
        int format;
        const tolvaric_image_options* options;
        long code;
    } refused[] = {
        {nullptr, 3, 2, 12, TOLVARIC_IMAGE_PIXELS_RGBA, nullptr, TOLVARIC_IMAGE_E_BAD_OPTION},
        {pixels, 0, 2, 12, TOLVARIC_IMAGE_PIXELS_RGBA, nullptr, TOLVARIC_IMAGE_E_BAD_OPTION},
        {pixels, 3, 0, 12, TOLVARIC_IMAGE_PIXELS_RGBA, nullptr, TOLVARIC_IMAGE_E_BAD_OPTION},
        {pixels, 3, 2, 12, 2, nullptr, TOLVARIC_IMAGE_E_BAD_OPTION},
        {pixels, 3, 2, 11, TOLVARIC_IMAGE_PIXELS_RGBA, nullptr, TOLVARIC_IMAGE_E_BAD_OPTION},  // a row is 12 bytes
        {pixels, static_cast<size_t>(-1), 2, static_cast<size_t>(-1), TOLVARIC_IMAGE_PIXELS_RGBA, nullptr,
         TOLVARIC_IMAGE_E_BAD_OPTION},  // a row's bytes do not fit a size
        {pixels, 3, 2, 12, TOLVARIC_IMAGE_PIXELS_RGBA, &capped, TOLVARIC_IMAGE_E_TOO_LARGE},
    };
    for (const auto& r : refused)
        EXPECT_EQ(tolvaric_image_prepare_pixels(image, r.pixels, r.width, r.height, r.stride, r.format, r.options), r.code)
            << r.width << " x " << r.height << ", stride " << r.stride << ", format " << r.format;
    EXPECT_EQ(tolvaric_image_prepare_pixels(nullptr, pixels, 3, 2, 12, TOLVARIC_IMAGE_PIXELS_RGBA, nullptr),
              TOLVARIC_IMAGE_E_BAD_OPTION);
    // A refusal keeps the BMP held before it (the grey one, here).
    EXPECT_EQ(tolvaric_image_prepare_pixels(image, pixels, 3, 2, 12, TOLVARIC_IMAGE_PIXELS_RGBA, nullptr), TOLVARIC_IMAGE_OK);
    EXPECT_EQ(tolvaric_image_prepare_pixels(image, pixels, 3, 2, 11, TOLVARIC_IMAGE_PIXELS_RGBA, nullptr),
              TOLVARIC_IMAGE_E_BAD_OPTION);
    std::vector<unsigned char> after(tolvaric_image_bmp(image, nullptr, 0));
    tolvaric_image_bmp(image, after.data(), after.size());
    EXPECT_EQ(after, held);
    tolvaric_image_free(image);
}

// A raised cap lets a picture be fitted to more pixels than 32-bit memory
// addresses (four bytes each): refused there, never a buffer whose size
// wrapped.
TEST(ImagePixels, NoSizeWrapsUnderARaisedCap) {
    if (sizeof(std::size_t) > 4) GTEST_SKIP() << "64-bit sizes do not wrap here";
    std::vector<std::uint8_t> grey(100 * 45, 128), bmp;
    PixelView view;
    view.data = grey.data();
    view.width = 100;
    view.height = 45;
    view.stride = 100;
    view.channels = 1;
    Options o;
    o.width = 65535;  // 65535 x 29491 pixels
    o.pixelCap = 2000000000;
    EXPECT_EQ(PreparePixels(view, o, bmp), Error::TooLarge);
    Picture picture = Make(100, 45, [](std::uint32_t, std::uint32_t) { return Rgba{9, 9, 9, 255}; });
    EXPECT_EQ(Prepare(picture, o, bmp), Error::TooLarge);
}

}  // namespace
