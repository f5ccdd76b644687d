// Two inks. The split by ink family: each pixel belongs to the ink or to
// black, and only its lightness is dithered towards that family's ink, so a
// flat colour never mixes the inks. The nearest split: every pixel to the
// nearest of white, black and the ink, with error diffusion over that
// palette of three (or plain nearest colour, or an ordered offset first).
// Palette indices: 0 white, 1 black, 2 ink.
#include <cfloat>
#include <cstdint>
#include <utility>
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

// The family split's view of one ink: its lightness (as Grey weighs it),
// and the colours of its family at each lightness, from white through the
// ink to black.
class Families {
public:
    explicit Families(Rgb ink) : ink_{double(ink.r), double(ink.g), double(ink.b)} {
        light_ = Light(ink_[0], ink_[1], ink_[2]);
        toWhite_ = light_ < 255 ? 1 / (255 - light_) : 0;
        toBlack_ = light_ > 0 ? 1 / light_ : 0;
        const std::uint8_t c[3] = {ink.r, ink.g, ink.b};
        std::uint8_t g;
        Grey(c, 1, &g);
        const int inkGrey = g, span = 255 - inkGrey;
        for (int grey = 0; grey < 256; ++grey) {
            int tone = 0;
            if (span > 0 && grey > inkGrey) {
                const int level = ((grey - inkGrey) * 255 + span / 2) / span;
                if (level > kSolid) tone = ((level - kSolid) * 255 + (255 - kSolid) / 2) / (255 - kSolid);
            }
            inkTone_[grey] = static_cast<std::uint8_t>(tone);
        }
    }

    // The ink's family when the pixel is nearer its family's colour of the
    // same lightness than to that grey; ties (greys) go to black.
    bool Ink(const std::uint8_t* p) const {
        const double v[3] = {double(p[0]), double(p[1]), double(p[2])};
        const double l = Light(v[0], v[1], v[2]);
        double family[3];
        if (l >= light_) {
            const double t = (255 - l) * toWhite_;
            for (int c = 0; c < 3; ++c) family[c] = 255 + t * (ink_[c] - 255);
        } else {
            const double t = l * toBlack_;  // light_ > l >= 0
            for (int c = 0; c < 3; ++c) family[c] = t * ink_[c];
        }
        double toInk = 0, toGrey = 0;
        for (int c = 0; c < 3; ++c) {
            toInk += kWeight[c] * (v[c] - family[c]) * (v[c] - family[c]);
            toGrey += kWeight[c] * (v[c] - l) * (v[c] - l);
        }
        return toInk < toGrey;
    }

    // The tone to dither, 0 full ink to 255 white: a grey level as it is;
    // the ink family's lightness measured from the ink to white, with the
    // last sixteenth before the ink printed solid, so that a flat colour a
    // little off the ink does not get paper dots.
    std::uint8_t Tone(bool ink, std::uint8_t grey) const { return ink ? inkTone_[grey] : grey; }

    // The kernels' form. They round as this code does only where doubles
    // are computed as doubles, not in a wider register.
    bool KernelsAgree() const { return FLT_EVAL_METHOD == 0; }
    kernels::Family Kernel() const {
        return {{ink_[0], ink_[1], ink_[2]}, light_, toWhite_, toBlack_, inkTone_};
    }

private:
    static constexpr double kWeight[3] = {3, 6, 1};
    static constexpr int kSolid = 16;
    static double Light(double r, double g, double b) { return (r * 19595 + g * 38470 + b * 7471) * (1.0 / 65536); }

    double ink_[3];
    double light_ = 0;
    double toWhite_ = 0, toBlack_ = 0;  // 1 / the lightness between the ink and white, and black
    std::uint8_t inkTone_[256];
};

constexpr double Families::kWeight[3];

// Error diffusion of the tones, the error of each family kept apart: a
// pixel takes and passes on only its own family's error.
template <bool atkinson>
void FamilyDiffused(const Plane& tone, const Plane& family, bool serpentine, const DotRows& out) {
    const int shift = atkinson ? 3 : 4;
    const std::int32_t half = 1 << (shift - 1);
    const std::size_t cells = static_cast<std::size_t>(tone.width) + 4;  // two cells of margin each side
    std::vector<std::int32_t> rows[2][3];
    for (auto& f : rows)
        for (auto& r : f) r.assign(cells, 0);
    const auto width = static_cast<std::ptrdiff_t>(tone.width);
    for (std::uint32_t y = 0; y < tone.height; ++y) {
        const std::uint8_t* t = tone.pixels.data() + static_cast<std::size_t>(y) * tone.width;
        const std::uint8_t* f = family.pixels.data() + static_cast<std::size_t>(y) * tone.width;
        std::uint8_t* row = out.Row(y) + out.x0;
        const bool back = serpentine && (y & 1);
        const std::ptrdiff_t d = back ? -1 : 1;
        std::int32_t next[2] = {}, afterNext[2] = {};
        for (std::ptrdiff_t i = 0, x = back ? width - 1 : 0; i < width; ++i, x += d) {
            const int k = f[x], o = 1 - k;
            std::int32_t* e0 = rows[k][0].data() + 2;
            std::int32_t* e1 = rows[k][1].data() + 2;
            std::int32_t* e2 = rows[k][2].data() + 2;
            const std::int32_t v = Clamp(t[x] + ((e0[x] + next[k] + half) >> shift));
            const bool dot = v < 128;
            if (dot) row[x] = static_cast<std::uint8_t>(k ? 2 : 1);
            const std::int32_t e = v - (dot ? 0 : 255);
            if (atkinson) {
                next[k] = afterNext[k] + e;
                afterNext[k] = e;
                e1[x - d] += e;
                e1[x] += e;
                e1[x + d] += e;
                e2[x] += e;
            } else {
                next[k] = 7 * e;
                e1[x - d] += 3 * e;
                e1[x] += 5 * e;
                e1[x + d] += e;
            }
            // The other family's error meant for this pixel moves on to
            // the next one, so that no error is lost at a family's edge.
            const std::int32_t pending = rows[o][0][static_cast<std::size_t>(x + 2)] + next[o];
            next[o] = afterNext[o] + pending;
            afterNext[o] = 0;
        }
        for (auto& r : rows) {
            std::swap(r[0], r[1]);
            std::swap(r[1], r[2]);
            std::fill(r[2].begin(), r[2].end(), 0);
        }
    }
}

// The family diffusion by the kernels, which run every row from the left.
bool KernelFamilyDiffused(const kernels::Table& k, const Plane& tone, const Plane& family, bool atkinson, const DotRows& out) {
    const std::size_t bytes = k.familyScratch(tone.width);
    if (!bytes) return false;
    std::vector<std::uint8_t> scratch(bytes);
    return k.familyDiffuse(atkinson, tone.pixels.data(), family.pixels.data(), tone.width, tone.height,
                           {out.base, out.stride, out.x0}, scratch.data());
}

}  // namespace

void FamilySplit(const RgbImage& rgb, Rgb ink, Dither kind, bool serpentine, int threshold, const DotRows& out) {
    const kernels::Table& k = kernels::Active();
    const Families families(ink);
    const std::size_t pixels = static_cast<std::size_t>(rgb.width) * rgb.height;
    Plane tone, family;
    tone.width = family.width = rgb.width;
    tone.height = family.height = rgb.height;
    tone.pixels.resize(pixels);
    family.pixels.resize(pixels);
    Grey(rgb.pixels.data(), pixels, tone.pixels.data());
    std::size_t i = families.KernelsAgree()
                        ? k.family(families.Kernel(), rgb.pixels.data(), pixels, family.pixels.data(), tone.pixels.data())
                        : 0;
    for (; i < pixels; ++i) {
        const bool inked = families.Ink(rgb.pixels.data() + 3 * i);
        family.pixels[i] = inked ? 1 : 0;
        tone.pixels[i] = families.Tone(inked, tone.pixels[i]);
    }
    if (kind == Dither::FloydSteinberg || kind == Dither::Atkinson) {
        const bool atkinson = kind == Dither::Atkinson;
        if (!serpentine && KernelFamilyDiffused(k, tone, family, atkinson, out)) return;
        if (atkinson) FamilyDiffused<true>(tone, family, serpentine, out);
        else FamilyDiffused<false>(tone, family, serpentine, out);
        return;
    }
    const int level = kind == Dither::Otsu ? OtsuLevel(tone) + 1 : threshold;
    const int size = kind == Dither::Bayer4 ? 4 : kind == Dither::Bayer8 ? 8 : 0;
    // The kernel compares with one below the limit; nothing is below 0.
    const bool kernel = size || level >= 1;
    std::uint8_t limits[8][32];
    for (int y = 0; y < (size ? size : 1); ++y)
        for (std::uint32_t x = 0; x < 32; ++x)
            limits[y][x] = static_cast<std::uint8_t>(
                (size ? OrderedThreshold(size, x, static_cast<std::uint32_t>(y)) : level > 256 ? 256 : level) - 1);
    for (std::uint32_t y = 0; y < rgb.height; ++y) {
        const std::uint8_t* t = tone.pixels.data() + static_cast<std::size_t>(y) * rgb.width;
        const std::uint8_t* f = family.pixels.data() + static_cast<std::size_t>(y) * rgb.width;
        std::uint8_t* row = out.Row(y) + out.x0;
        const std::uint8_t* limit = limits[size ? y % static_cast<std::uint32_t>(size) : 0];
        std::uint32_t x = kernel ? static_cast<std::uint32_t>(k.familyDots(t, f, limit, row, rgb.width)) : 0;
        for (; x < rgb.width; ++x) {
            const int below = size ? OrderedThreshold(size, x, y) : level;
            if (t[x] < below) row[x] = static_cast<std::uint8_t>(f[x] ? 2 : 1);
        }
    }
}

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
