// JPEGs decoded at a reduced scale when fitting shrinks them 2 times or
// more: which scale, and how close the fitted grey stays to the full
// decode's (mean absolute difference below 2 levels, each band's tone
// within a level).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ImageTestSupport.h"
#include "image/Steps.h"
#include "platform/PictureCodec.h"
#include "support/LargePictures.h"

namespace {

using namespace tolvaric::image;

// Gathers the streamed rows into one whole picture, so that a scaled decode can take the same
// fitting steps as the full one. Start has to come before Rows, because the width it stores gives
// the length of a row.
struct Collect final : tolvaric::platform::RowSink {
    Picture picture;
    bool Start(std::uint32_t w, std::uint32_t h, int) override {
        picture.width = w;
        picture.height = h;
        return true;
    }
    bool Rows(const std::uint8_t* rgba, std::uint32_t count) override {
        // Four bytes a pixel: at width 600 a row is 2400 bytes. Blocks are appended as they come,
        // so they must arrive from the top down.
        picture.rgba.insert(picture.rgba.end(), rgba, rgba + static_cast<size_t>(count) * picture.width * 4);
        return true;
    }
};

// Composites on white without turning, resamples to the given size and takes the grey. Both
// decodes go through these same steps, so that a difference between the results comes from the
// decoding.
Plane FittedGrey(const Picture& picture, std::uint32_t width, std::uint32_t height) {
    RgbImage rgb, fitted;
    CompositeRotated(picture, {255, 255, 255}, 0, rgb);
    Resample(rgb, width, height, fitted);
    Plane grey;
    grey.width = width;
    grey.height = height;
    grey.pixels.resize(static_cast<size_t>(width) * height);
    Grey(fitted.pixels.data(), grey.pixels.size(), grey.pixels.data());
    return grey;
}

TEST(ImageScaledJpeg, TheLargestScaleThatLeavesTheFittedSize) {
    struct Case {
        long width, paper;
        int rotate;
        std::uint32_t w, h;
        int scale;
    } cases[] = {
        {0, 576, 0, 1600, 1200, 2},   // 2.8 times: 1/2 leaves 800
        {250, 0, 0, 1200, 900, 4},    // 4.8 times: 1/4 leaves 300, 1/8 only 150
        {100, 0, 0, 1600, 1200, 8},   // 16 times
        {700, 0, 0, 1200, 900, 1},    // less than 2 times: whole
        {0, 0, 0, 1200, 900, 1},      // no fitting
        {300, 0, 90, 1200, 900, 2},   // turned: 900 across, 1/2 leaves 450, 1/4 only 225
        {7, 0, 0, 15, 9, 2},          // rounded up: 1/2 leaves 8 of 15
    };
    for (const Case& c : cases) {
        Options o;
        o.width = c.width;
        o.paperWidth = c.paper;
        o.rotate = c.rotate;
        // The last argument says that the sides are swapped: turned by 90, a 1200 x 900 picture
        // has its 900 measured against the wanted width of 300.
        EXPECT_EQ(DecodeScale(o, c.w, c.h, c.rotate == 90), c.scale) << c.width << " " << c.w;
    }
}

TEST(ImageScaledJpeg, FittedGreyStaysWithinTolerance) {
    const int w = 1200, h = 900;
    const std::string file = large_pictures::Jpeg(w, h, 90, [&](int x, int y) { return large_pictures::Photo(x, y, w, h); });
    const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
    Picture full;
    ASSERT_EQ(Decode(file.data(), file.size(), full), Error::None);
    for (int scale : {2, 4}) {
        Collect scaled;
        ASSERT_EQ(DecodePictureRows(tolvaric::platform::PictureFormat::Jpeg, data, file.size(), w, h, scale, scaled),
                  Error::None);
        // 1200 divides evenly by 2 and by 4, giving 600 and 300, so rounding up plays no part
        // here.
        ASSERT_EQ(scaled.picture.width, static_cast<std::uint32_t>(w / scale));
        // Each width is below the scaled one (576 of 600, 250 of 300), so fitting still shrinks.
        // The heights are 432 and, from 187.5 rounded away from zero, 188.
        const std::uint32_t fw = scale == 2 ? 576 : 250, fh = static_cast<std::uint32_t>(std::lround(fw * 0.75));
        const Plane a = FittedGrey(full, fw, fh), b = FittedGrey(scaled.picture, fw, fh);
        double total = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) total += std::abs(a.pixels[i] - b.pixels[i]);
        EXPECT_LT(total / static_cast<double>(a.pixels.size()), 2.0) << "scale " << scale;
        // Within a band the differences may cancel out, so this catches a shift in tone that the
        // mean above would let pass. At height 188 the last band has 20 rows, which is why n
        // counts the pixels really summed.
        for (std::uint32_t y0 = 0; y0 < fh; y0 += 24) {
            double sa = 0, sb = 0, n = 0;
            for (std::uint32_t y = y0; y < fh && y < y0 + 24; ++y)
                for (std::uint32_t x = 0; x < fw; ++x, ++n) {
                    sa += a.pixels[y * fw + x];
                    sb += b.pixels[y * fw + x];
                }
            EXPECT_LT(std::fabs(sa - sb) / n, 1.0) << "scale " << scale << " band at " << y0;
        }
    }
    // Preparing takes the reduced scale too, and the streamed job with it.
    Options o;
    o.paperWidth = 576;
    std::vector<std::uint8_t> fromFull, fromScaled;
    ASSERT_EQ(Prepare(full, o, fromFull), Error::None);
    ASSERT_EQ(PrepareMemory(file.data(), file.size(), o, fromScaled), Error::None);
    // The loop below cuts both pictures at the row numbers of the first, so they must match in
    // size.
    ASSERT_EQ(fromScaled.size(), fromFull.size());
    const auto dotsFull = image_test::Dots(fromFull), dotsScaled = image_test::Dots(fromScaled);
    for (size_t y0 = 0; y0 < dotsFull.size(); y0 += 24) {
        const std::vector<std::string> bandFull(dotsFull.begin() + static_cast<long>(y0),
                                                dotsFull.begin() + static_cast<long>(std::min(y0 + 24, dotsFull.size())));
        const std::vector<std::string> bandScaled(dotsScaled.begin() + static_cast<long>(y0),
                                                  dotsScaled.begin() + static_cast<long>(std::min(y0 + 24, dotsScaled.size())));
        // Shares of black are compared, not single dots, since small differences in grey can move
        // dots about without changing the tone of a band.
        EXPECT_NEAR(image_test::BlackShare(bandFull, 0, 576), image_test::BlackShare(bandScaled, 0, 576), 0.01)
            << "band at " << y0;
    }
}

}  // namespace
