// Shared by the picture library's tests: pictures made in code, and the
// prepared BMP read back through the core's own load and conversions, so
// that a test sees what would print.
#ifndef TOLVARIC_TESTS_IMAGE_IMAGETESTSUPPORT_H
#define TOLVARIC_TESTS_IMAGE_IMAGETESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "support/TestPictures.h"
#include "tolvaric/Image.h"
#include "tolvaric/PtrTransBitmap.h"

namespace image_test {

using tolvaric::image::Picture;
using testing_support::Rgba;

inline Picture Make(std::uint32_t w, std::uint32_t h, const std::function<Rgba(std::uint32_t, std::uint32_t)>& at) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const Rgba c = at(x, y);
            uint8_t* o = &p.rgba[(static_cast<size_t>(y) * w + x) * 4];
            o[0] = c.r;
            o[1] = c.g;
            o[2] = c.b;
            o[3] = c.a;
        }
    return p;
}

inline Picture Grey(std::uint32_t w, std::uint32_t h, const std::function<uint8_t(std::uint32_t, std::uint32_t)>& at) {
    return Make(w, h, [&](std::uint32_t x, std::uint32_t y) {
        const uint8_t g = at(x, y);
        return Rgba{g, g, g, 255};
    });
}

// The prepared BMP loaded by the core.
inline void Load(const std::vector<uint8_t>& bmp, CPtrTransBitmap& bitmap) {
    long extended = 0;
    ASSERT_EQ(bitmap.SetBitmap(reinterpret_cast<const char*>(bmp.data()), static_cast<long>(bmp.size()), extended),
              OPOS_SUCCESS);
}

// The dots of one raster conversion (colour -1: black and white), a row a
// string of '#' (printed) and '.'.
inline std::vector<std::string> Dots(const std::vector<uint8_t>& bmp, long colour = -1) {
    CPtrTransBitmap bitmap;
    Load(bmp, bitmap);
    CStringArray bands;
    EXPECT_EQ(bitmap.TransToRaster(bands, 1, colour), OPOS_SUCCESS);
    const long width = bitmap.GetWidth();
    std::vector<std::string> rows;
    for (int b = 0; b < bands.GetSize(); ++b) {
        std::string row;
        for (long x = 0; x < width; ++x)
            row += (static_cast<unsigned char>(bands[b][static_cast<int>(x / 8)]) >> (7 - x % 8)) & 1 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

inline double BlackShare(const std::vector<std::string>& rows, size_t x0, size_t x1) {
    size_t black = 0, all = 0;
    for (const std::string& r : rows)
        for (size_t x = x0; x < x1; ++x, ++all) black += r[x] == '#';
    return all ? static_cast<double>(black) / static_cast<double>(all) : 0;
}

inline std::string PicturePath(const std::string& name) { return testing_support::TestDataPath("pictures/" + name); }

inline std::string ReadBytes(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(testing_support::ReadFileBytes(path, bytes)) << path;
    return bytes;
}

}  // namespace image_test

#endif
