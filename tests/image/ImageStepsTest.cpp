// The steps one at a time (white-box): decoding over a fake codec, linear
// light resampling, the grey formula and the tone table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/Decode.h"
#include "image/Steps.h"
#include "platform/Cpu.h"
#include "support/KernelLevels.h"
#include "support/TestPaths.h"

namespace {

using namespace tolvaric::image;

// A codec that records its calls and answers as scripted.
struct FakeCodec {
    mutable int calls = 0;
    mutable uint32_t width = 0, height = 0;
    Error answer = Error::None;
    uint8_t fill = 0x40;
    Error Decode(tolvaric::platform::PictureFormat, const uint8_t*, size_t, uint32_t w, uint32_t h, uint8_t* rgba) const {
        ++calls;
        width = w;
        height = h;
        if (answer == Error::None)
            for (size_t i = 0; i < static_cast<size_t>(w) * h * 4; ++i) rgba[i] = static_cast<uint8_t>(fill + i);
        return answer;
    }
};

std::string PngHeader(uint32_t w, uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t v : {w, h})
        for (int k = 3; k >= 0; --k) s += static_cast<char>(v >> (8 * k));
    return s + std::string(9, '\0') + std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);  // rest of IHDR, its CRC, IEND
}

TEST(ImageSeam, TheCapRefusesBeforeTheCodecRuns) {
    FakeCodec codec;
    Picture p;
    const std::string huge = PngHeader(65536, 65536);  // 16 GiB of RGBA
    EXPECT_EQ(DecodeWith(codec, reinterpret_cast<const uint8_t*>(huge.data()), huge.size(), kDefaultPixelCap, p),
              Error::TooLarge);
    EXPECT_EQ(codec.calls, 0);
    const std::string small = PngHeader(3, 2);
    EXPECT_EQ(DecodeWith(codec, reinterpret_cast<const uint8_t*>(small.data()), small.size(), 6, p), Error::None);
    EXPECT_EQ(codec.calls, 1);
    EXPECT_EQ(codec.width, 3u);
    EXPECT_EQ(codec.height, 2u);
    EXPECT_EQ(p.rgba.size(), 24u);
    EXPECT_EQ(p.rgba[5], 0x45);
}

TEST(ImageSeam, ACodecFailureLeavesThePictureAsItWas) {
    for (Error e : {Error::Corrupt, Error::Unsupported, Error::OutOfMemory}) {
        FakeCodec codec;
        codec.answer = e;
        Picture p;
        p.width = 9;
        const std::string small = PngHeader(3, 2);
        EXPECT_EQ(DecodeWith(codec, reinterpret_cast<const uint8_t*>(small.data()), small.size(), 100, p), e);
        EXPECT_EQ(p.width, 9u);
    }
}

TEST(ImageSeam, ExifOrientationOfAJpegIsAppliedAfterTheCodec) {
    // SOI, an APP1 EXIF block with orientation 6, a frame of 3 x 2, then a
    // scan with a byte of data.
    std::string exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
    std::string jpeg("\xFF\xD8\xFF\xE1", 4);
    jpeg += static_cast<char>(0);
    jpeg += static_cast<char>(exif.size() + 2);
    jpeg += exif;
    jpeg += std::string("\xFF\xC0\x00\x0B\x08\x00\x02\x00\x03\x01\x01\x11\x00", 13);
    jpeg += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x55\xFF\xD9", 13);
    FakeCodec codec;
    codec.fill = 0;
    Picture p;
    ASSERT_EQ(DecodeWith(codec, reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), 100, p), Error::None);
    EXPECT_EQ(codec.width, 3u);
    ASSERT_EQ(p.width, 2u);
    ASSERT_EQ(p.height, 3u);
    // Turned a quarter clockwise: the top right pixel is the stored top left (first byte 0).
    EXPECT_EQ(p.rgba[4], 0);
    EXPECT_EQ(p.rgba[0], 12);  // the stored bottom left (pixel 3)
}

TEST(ImageSteps, ShrinkingAveragesInLinearLight) {
    RgbImage checker;
    checker.width = 2;
    checker.height = 2;
    checker.pixels = {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0};
    RgbImage one;
    Resample(checker, 1, 1, one);
    // Half the light of white is level 188, not 128.
    EXPECT_EQ(one.pixels, (std::vector<uint8_t>{188, 188, 188}));

    // A flat colour stays itself at every size: the weights of each target
    // pixel sum to one, shrinking and enlarging.
    const struct {
        uint32_t w, h, toW, toH;
    } sizes[] = {{3, 1, 2, 1},     {7, 5, 3, 2},      {10, 7, 7, 3},  {5, 3, 11, 7},
                 {1000, 3, 576, 2}, {3, 1000, 2, 999}, {999, 1, 1, 1}, {1, 999, 1, 1}, {300, 200, 7, 3}};
    for (uint8_t level : {uint8_t{0}, uint8_t{1}, uint8_t{20}, uint8_t{128}, uint8_t{254}, uint8_t{255}})
        for (const auto& z : sizes) {
            RgbImage flat;
            flat.width = z.w;
            flat.height = z.h;
            flat.pixels.assign(size_t{z.w} * z.h * 3, level);
            RgbImage out;
            Resample(flat, z.toW, z.toH, out);
            ASSERT_EQ(out.pixels, std::vector<uint8_t>(size_t{z.toW} * z.toH * 3, level))
                << int{level} << " from " << z.w << "x" << z.h << " to " << z.toW << "x" << z.toH;
        }
}

// Halving has a path of its own, taken only when both sides halve exactly;
// it must give what the general one gives, to the rounding of every pair.
TEST(ImageSteps, HalvingEqualsTheGeneralResampling) {
    const struct {
        uint32_t w, h, toW, toH;
    } sizes[] = {{2, 2, 1, 1}, {10, 6, 5, 3}, {34, 18, 17, 9}, {130, 4, 65, 2}, {2, 66, 1, 33}, {1154, 2, 577, 1},
                 // only one side halves: the general path
                 {10, 6, 5, 6}, {10, 6, 10, 3}, {11, 6, 5, 3}};
    // On the scalar path and every vector path the processor has.
    testing_support::ScopedLevel restore;
    std::vector<tolvaric::platform::VectorLevel> levels = testing_support::VectorPaths();
    levels.insert(levels.begin(), tolvaric::platform::VectorLevel::kScalar);
    uint32_t seed = 12345;
    for (tolvaric::platform::VectorLevel level : levels)
    for (const auto& z : sizes) {
        tolvaric::platform::UseVectorLevel(level);
        SCOPED_TRACE(std::string(tolvaric::platform::VectorLevelName(level)) + ": " + std::to_string(z.w) + "x" +
                     std::to_string(z.h) + " to " + std::to_string(z.toW) + "x" + std::to_string(z.toH));
        RgbImage in;
        in.width = z.w;
        in.height = z.h;
        for (uint32_t i = 0; i < z.w * z.h * 3; ++i) {
            seed = seed * 1103515245u + 12345u;
            in.pixels.push_back(static_cast<uint8_t>(seed >> 16));
        }
        RgbImage resampled, general;
        Resample(in, z.toW, z.toH, resampled);
        ResampleAreas(in, z.toW, z.toH, general);
        ASSERT_EQ(resampled.width, z.toW);
        ASSERT_EQ(resampled.height, z.toH);
        EXPECT_EQ(resampled.pixels, general.pixels);
    }
}

TEST(ImageSteps, GreyByTheFixedPointWeights) {
    const uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128, 1, 2, 3};
    uint8_t grey[6];
    Grey(rgb, 6, grey);
    EXPECT_EQ(std::vector<int>(grey, grey + 6), (std::vector<int>{76, 150, 29, 255, 128, 2}));
}

TEST(ImageSteps, ToneTable) {
    uint8_t t[256];
    EXPECT_FALSE(ToneTable(0, 1, 1, t)) << "the defaults change nothing";
    ASSERT_TRUE(ToneTable(0, 1, 2, t));
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 255);
    EXPECT_EQ(t[64], 128);  // 255 x (64 / 255)^(1/2)
    ASSERT_TRUE(ToneTable(10, 1, 1, t));
    EXPECT_EQ(t[100], 110);
    EXPECT_EQ(t[250], 255);
    ASSERT_TRUE(ToneTable(0, 2, 1, t));
    EXPECT_EQ(t[63], 0);
    EXPECT_EQ(t[192], 255);
    EXPECT_EQ(t[128], 129);
}

TEST(ImageSteps, OtsuLevel) {
    Plane p;
    p.width = 10;
    p.height = 1;
    p.pixels = {20, 22, 20, 21, 20, 200, 201, 199, 200, 200};
    // Every split from 22 to 198 parts the two groups alike: a tie keeps
    // the lowest.
    EXPECT_EQ(OtsuLevel(p), 22);
}

}  // namespace
