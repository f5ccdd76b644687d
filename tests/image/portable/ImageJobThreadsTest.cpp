// The road with a second thread gives the bytes of the road in one, on
// pictures large enough to take it (grey, RGB and RGBA rows).
#include <gtest/gtest.h>

#include <string>

#include "support/LargePictures.h"
#include "tolvaric/Image.h"

namespace {

using namespace tolvaric::image;

TEST(ImageJobThreads, SameJobAsOneThread) {
    const int w = 2400, h = 1800;
    auto photo = [=](int x, int y) { return large_pictures::Photo(x, y, w, h); };
    const std::string pictures[] = {
        large_pictures::Png(576, 8000, 1, large_pictures::Receipt),
        large_pictures::Png(w, h, 3, photo),
        large_pictures::Png(w, h, 4, [&](int x, int y) {
            testing_support::Rgba c = photo(x, y);
            c.a = static_cast<std::uint8_t>(x * 255 / w);
            return c;
        }),
        large_pictures::Jpeg(w, h, 90, photo),
    };
    for (const std::string& file : pictures)
        for (Dither dither : {Dither::FloydSteinberg, Dither::Bayer8}) {
            Options o;
            o.paperWidth = 576;
            o.dither = dither;
            tolvaric::FrameOptions f;
            CString one, two;
            JobOptions threaded;
            threaded.threads = true;
            ASSERT_EQ(PrepareJobMemory(file.data(), file.size(), o, f, one), Error::None);
            ASSERT_EQ(PrepareJobMemory(file.data(), file.size(), o, f, two, nullptr, threaded), Error::None);
            EXPECT_TRUE(one == two) << file.size();
            // A file cut short is refused with either road.
            EXPECT_EQ(PrepareJobMemory(file.data(), file.size() / 2, o, f, two, nullptr, threaded), Error::Corrupt);
        }
}

}  // namespace
