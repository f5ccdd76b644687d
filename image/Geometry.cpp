// Orientation and rotation, and transparency over the background, which is
// done in the same pass as the rotation.
#include <cstddef>
#include <cstdint>

#include "image/Kernels.h"
#include "image/Steps.h"

namespace tolvaric {
namespace image {
namespace {

// Where output pixel (x, y) is read from: source offset start + x * across
// + y * down, in pixels.
struct Walk {
    std::ptrdiff_t start, across, down;
    bool swaps;  // width and height trade places
};

// EXIF orientations 1 to 8: the source pixel that lands on the output's top
// left, and the source steps for one output pixel right and one down.
Walk WalkOf(int orientation, std::uint32_t width, std::uint32_t height) {
    const auto w = static_cast<std::ptrdiff_t>(width), h = static_cast<std::ptrdiff_t>(height);
    switch (orientation) {
    case 2: return {w - 1, -1, w, false};                // mirrored left to right
    case 3: return {(h - 1) * w + w - 1, -1, -w, false};  // turned half round
    case 4: return {(h - 1) * w, 1, -w, false};           // mirrored top to bottom
    case 5: return {0, w, 1, true};                       // transposed
    case 6: return {(h - 1) * w, -w, 1, true};            // turned a quarter clockwise
    case 7: return {(h - 1) * w + w - 1, -w, -1, true};   // transverse
    case 8: return {w - 1, w, -1, true};                  // turned a quarter anticlockwise
    default: return {0, 1, w, false};
    }
}

int OrientationOfRotation(int rotate) { return rotate == 90 ? 6 : rotate == 180 ? 3 : rotate == 270 ? 8 : 1; }

// c x a + b x (255 - a), over 255, rounded; exact for every byte pair.
inline std::uint8_t Over(unsigned c, unsigned b, unsigned a) {
    const unsigned v = c * a + b * (255 - a) + 128;
    return static_cast<std::uint8_t>((v + (v >> 8)) >> 8);
}

void Composite(const std::uint8_t* p, Rgb background, std::uint8_t* o) {
    const unsigned a = p[3];
    if (a == 255) {
        o[0] = p[0];
        o[1] = p[1];
        o[2] = p[2];
    } else {
        o[0] = Over(p[0], background.r, a);
        o[1] = Over(p[1], background.g, a);
        o[2] = Over(p[2], background.b, a);
    }
}

}  // namespace

void ApplyOrientation(Picture& picture, int orientation) {
    const Walk walk = WalkOf(orientation, picture.width, picture.height);
    const std::uint32_t width = walk.swaps ? picture.height : picture.width;
    const std::uint32_t height = walk.swaps ? picture.width : picture.height;
    std::vector<std::uint8_t> out(picture.rgba.size());
    const std::uint8_t* in = picture.rgba.data();
    std::uint8_t* o = out.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        std::ptrdiff_t at = walk.start + static_cast<std::ptrdiff_t>(y) * walk.down;
        for (std::uint32_t x = 0; x < width; ++x, at += walk.across, o += 4) {
            const std::uint8_t* p = in + at * 4;
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
            o[3] = p[3];
        }
    }
    picture.rgba.swap(out);
    picture.width = width;
    picture.height = height;
}

void CompositeRun(const std::uint8_t* rgba, std::size_t pixels, Rgb background, std::uint8_t* rgb) {
    const unsigned char bg[3] = {background.r, background.g, background.b};
    const std::size_t done = kernels::Active().over(rgba, pixels, bg, rgb);
    for (std::size_t i = done; i < pixels; ++i) Composite(rgba + 4 * i, background, rgb + 3 * i);
}

void CompositeRotated(const Picture& picture, Rgb background, int rotate, RgbImage& out) {
    const Walk walk = WalkOf(OrientationOfRotation(rotate), picture.width, picture.height);
    out.width = walk.swaps ? picture.height : picture.width;
    out.height = walk.swaps ? picture.width : picture.height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    const std::uint8_t* in = picture.rgba.data();
    std::uint8_t* o = out.pixels.data();
    if (rotate == 0) {
        // Unturned, the pixels are one run in both buffers.
        CompositeRun(in, out.pixels.size() / 3, background, o);
        return;
    }
    for (std::uint32_t y = 0; y < out.height; ++y) {
        std::ptrdiff_t at = walk.start + static_cast<std::ptrdiff_t>(y) * walk.down;
        for (std::uint32_t x = 0; x < out.width; ++x, at += walk.across, o += 3) Composite(in + at * 4, background, o);
    }
}

}  // namespace image
}  // namespace tolvaric
