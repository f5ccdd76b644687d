// Two inks: every pixel to the nearest of white, black and the ink, with
// error diffusion over that palette of three (or plain nearest colour, or
// an ordered offset first). Palette indices: 0 white, 1 black, 2 ink.
#include <cstdint>
#include <vector>

#include "image/Kernels.h"
#include "image/Steps.h"

namespace tolvaric {
namespace image {
namespace {

struct Palette {
    std::int32_t c[3][3];

    explicit Palette(Rgb ink) : c{{255, 255, 255}, {0, 0, 0}, {ink.r, ink.g, ink.b}} {}

    // Distance weighted 3, 6, 1 for red, green, blue: how light the eye
    // finds each, and the weights the conversions judge dark pixels by.
    // At most 10 x 255^2: 32 bits are plenty. Ties go to the lower index.
    int Nearest(std::int32_t r, std::int32_t g, std::int32_t b) const {
        auto distance = [&](int i) {
            const std::int32_t dr = r - c[i][0], dg = g - c[i][1], db = b - c[i][2];
            return 3 * dr * dr + 6 * dg * dg + db * db;
        };
        const std::int32_t d0 = distance(0), d1 = distance(1), d2 = distance(2);
        const int near01 = d1 < d0 ? 1 : 0;
        const std::int32_t best01 = d1 < d0 ? d1 : d0;
        return d2 < best01 ? 2 : near01;
    }
};

inline std::int32_t Clamp(std::int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

void Plain(const RgbImage& rgb, const Palette& palette, int ordered, const DotRows& out) {
    for (std::uint32_t y = 0; y < rgb.height; ++y) {
        const std::uint8_t* p = rgb.pixels.data() + static_cast<std::size_t>(y) * rgb.width * 3;
        std::uint8_t* row = out.Row(y) + out.x0;
        for (std::uint32_t x = 0; x < rgb.width; ++x, p += 3) {
            // The ordered offset moves every channel by the cell's distance
            // from the middle, as the one-ink dither moves its threshold.
            const std::int32_t offset = ordered ? 128 - OrderedThreshold(ordered, x, y) : 0;
            row[x] = static_cast<std::uint8_t>(
                palette.Nearest(Clamp(p[0] + offset), Clamp(p[1] + offset), Clamp(p[2] + offset)));
        }
    }
}

// As the one-ink diffusion (Dither.cpp), for each of the three channels:
// the error for the next pixel and the sums under the pixels just passed
// stay in registers, and each cell of the next row is written once.
// The kind is a template argument: a test of it in the inner loop costs
// as much as the arithmetic.
template <bool atkinson>
void Diffused(const RgbImage& rgb, const Palette& palette, bool serpentine, const DotRows& out) {
    const int shift = atkinson ? 3 : 4;
    const std::int32_t half = 1 << (shift - 1);
    // Three channels a cell, two cells of margin each side.
    const std::size_t cells = (static_cast<std::size_t>(rgb.width) + 4) * 3;
    std::vector<std::int32_t> rows[3] = {std::vector<std::int32_t>(cells), std::vector<std::int32_t>(cells),
                                         std::vector<std::int32_t>(cells)};
    const auto width = static_cast<std::ptrdiff_t>(rgb.width);
    for (std::uint32_t y = 0; y < rgb.height; ++y) {
        const std::int32_t* e0 = rows[0].data() + 6;
        std::int32_t* e1 = rows[1].data() + 6;
        std::int32_t* e2 = rows[2].data() + 6;
        const std::uint8_t* p = rgb.pixels.data() + static_cast<std::size_t>(y) * rgb.width * 3;
        std::uint8_t* row = out.Row(y) + out.x0;
        const bool back = serpentine && (y & 1);
        const std::ptrdiff_t d = back ? -3 : 3;
        std::ptrdiff_t at = back ? (width - 1) * 3 : 0;
        std::int32_t next[3] = {}, afterNext[3] = {}, belowPrevious[3] = {}, below[3] = {};
        for (std::ptrdiff_t i = 0; i < width; ++i, at += d) {
            std::int32_t v[3];
            for (int c = 0; c < 3; ++c) v[c] = Clamp(p[at + c] + ((e0[at + c] + next[c] + half) >> shift));
            const int index = palette.Nearest(v[0], v[1], v[2]);
            row[at / 3] = static_cast<std::uint8_t>(index);
            for (int c = 0; c < 3; ++c) {
                const std::int32_t e = v[c] - palette.c[index][c];
                if (atkinson) {
                    next[c] = afterNext[c] + e;
                    afterNext[c] = e;
                    e1[at - d + c] += belowPrevious[c] + e;
                    belowPrevious[c] = below[c] + e;
                    below[c] = e;
                    e2[at + c] = e;
                } else {
                    next[c] = 7 * e;
                    e1[at - d + c] = belowPrevious[c] + 3 * e;
                    belowPrevious[c] = below[c] + 5 * e;
                    below[c] = e;
                }
            }
        }
        for (int c = 0; c < 3; ++c) {
            if (atkinson) {
                e1[at - d + c] += belowPrevious[c];
                e1[at + c] += below[c];
            } else {
                e1[at - d + c] = belowPrevious[c];
                e1[at + c] = below[c];
            }
        }
        std::swap(rows[0], rows[1]);
        std::swap(rows[1], rows[2]);
        if (atkinson) {
            std::int32_t* r = rows[2].data();
            for (std::size_t k = 0; k < 6; ++k) r[k] = r[cells - 1 - k] = 0;
        }
    }
}

// The kernels' form of the palette. With the weights w: ink i nearer than
// j when sum w (v - i)^2 - w (v - j)^2 = sum w (j - i)(2 v - i - j) < 0, a
// sum linear in v; black nearer than white when sum w (255 - 2 v) 255 > 0,
// that is 3 r + 6 g + b < 1275.
kernels::Inks KernelInks(Rgb ink) {
    const std::int32_t w[3] = {3, 6, 1}, i[3] = {ink.r, ink.g, ink.b};
    kernels::Inks k{};
    for (int c = 0; c < 3; ++c) {
        k.toInk[0][c] = static_cast<std::int16_t>(2 * w[c] * (255 - i[c]));
        k.offset[0] -= w[c] * (255 - i[c]) * (i[c] + 255);
        k.toInk[1][c] = static_cast<std::int16_t>(-2 * w[c] * i[c]);
        k.offset[1] += w[c] * i[c] * i[c];
        k.ink[c] = i[c];
    }
    return k;
}

// The kernels run every row from the left, many rows at once.
bool KernelDiffused(const RgbImage& rgb, Rgb ink, bool atkinson, const DotRows& out) {
    const kernels::Table& k = kernels::Active();
    const std::size_t bytes = k.scratch(rgb.width, true);
    if (!bytes) return false;
    std::vector<std::uint8_t> scratch(bytes);
    return k.twoInk(KernelInks(ink), atkinson, rgb.pixels.data(), rgb.width, rgb.height, {out.base, out.stride, out.x0},
                    scratch.data());
}

}  // namespace

void TwoColour(const RgbImage& rgb, Rgb ink, Dither kind, bool serpentine, const DotRows& out) {
    const bool diffused = kind == Dither::FloydSteinberg || kind == Dither::Atkinson;
    if (diffused && !serpentine && KernelDiffused(rgb, ink, kind == Dither::Atkinson, out)) return;
    const Palette palette(ink);
    switch (kind) {
    case Dither::FloydSteinberg: Diffused<false>(rgb, palette, serpentine, out); break;
    case Dither::Atkinson: Diffused<true>(rgb, palette, serpentine, out); break;
    case Dither::Bayer4: Plain(rgb, palette, 4, out); break;
    case Dither::Bayer8: Plain(rgb, palette, 8, out); break;
    default: Plain(rgb, palette, 0, out); break;  // a threshold over three colours is the nearest one
    }
}

}  // namespace image
}  // namespace tolvaric
