// Every vector path the processor has against the scalar path, byte for
// byte, through each picture step that has kernels: random pictures of
// many widths and heights (strips of rows cut short, rows that end inside
// a kernel block), dots placed at every bit offset of a row, and the
// output buffers compared whole, so that a byte written outside the rows
// shows too.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "image/Kernels.h"
#include "image/Steps.h"
#include "platform/Cpu.h"
#include "support/GuardedBytes.h"
#include "support/KernelLevels.h"

namespace {

using namespace tolvaric::image;
using tolvaric::platform::UseVectorLevel;
using tolvaric::platform::VectorLevel;
using tolvaric::platform::VectorLevelName;
using testing_support::ScopedLevel;
using testing_support::VectorPaths;

// Pixels of three kinds: noise, a smooth ramp with a little noise (long
// runs of small errors), and only the extremes (errors at their largest).
std::vector<std::uint8_t> RandomBytes(std::mt19937& rng, std::size_t count, int kind) {
    std::vector<std::uint8_t> v(count);
    for (std::size_t i = 0; i < count; ++i) {
        // One number is drawn per byte whatever the kind, so the kind never shifts the random
        // sequence that later pictures are made from.
        const auto r = static_cast<unsigned>(rng());
        // The ramp of kind 1 climbs 7 for every 3 bytes and wraps: byte 30 is 70 plus noise of 0
        // to 7, byte 110 is 256 plus noise and so starts again near 0.
        if (kind == 0) v[i] = static_cast<std::uint8_t>(r);
        else if (kind == 1) v[i] = static_cast<std::uint8_t>((i * 7 / 3 + (r & 7)) & 0xFF);
        else v[i] = (r & 1) ? 255 : 0;
    }
    return v;
}

// Widths 1 to 70 leave every possible remainder for blocks of up to 64 pixels. The longer ones sit
// on and around 96, 128 and 256, with 576 and 601 as long rows. The list is built once, on the
// first call.
const std::vector<std::uint32_t>& Widths() {
    static const std::vector<std::uint32_t> widths = [] {
        std::vector<std::uint32_t> w;
        for (std::uint32_t x = 1; x <= 70; ++x) w.push_back(x);
        for (std::uint32_t x : {95u, 96u, 97u, 127u, 128u, 129u, 255u, 257u, 576u, 601u}) w.push_back(x);
        return w;
    }();
    return widths;
}

// Rows of `bytes` bytes at a stride with a guard byte either side, top-down
// or bottom-up, all cleared.
struct Canvas {
    std::vector<std::uint8_t> buffer;
    DotRows rows;
    // `rows.base` points into this object's own buffer, so a copied Canvas would still draw into
    // the buffer of the one it was copied from.
    Canvas(std::uint32_t height, std::size_t bytes, std::uint32_t x0, bool bottomUp) {
        // With 3 bytes a row and 2 rows the stride is 5 and the buffer 12 bytes: rows at 1 to 3
        // and 6 to 8, the other bytes guards that must stay 0.
        const std::size_t stride = bytes + 2;
        buffer.assign(stride * height + 2, 0);
        rows.stride = bottomUp ? -static_cast<std::ptrdiff_t>(stride) : static_cast<std::ptrdiff_t>(stride);
        // Bottom-up, the base is the last row in memory and the negative stride walks back from
        // it. In the example above that is offset 6, then 1. The test of `height` keeps `height -
        // 1` from wrapping round when there are no rows.
        rows.base = buffer.data() + 1 + (bottomUp && height ? (height - 1) * stride : 0);
        rows.x0 = x0;
    }
};

// The step on the scalar path and then on each vector path, into fresh
// canvases; the first difference, or "".
std::string Compare(const std::vector<VectorLevel>& paths, std::uint32_t height, std::size_t bytes, std::uint32_t x0,
                    bool bottomUp, const std::function<void(const DotRows&)>& step) {
    // The scalar result is the reference, so it is made first. The step runs once per level and
    // must draw the same thing each time: random input has to be drawn before this call, not
    // inside the step. The last path's level is still selected on return.
    UseVectorLevel(VectorLevel::kScalar);
    Canvas want(height, bytes, x0, bottomUp);
    step(want.rows);
    for (VectorLevel level : paths) {
        UseVectorLevel(level);
        Canvas got(height, bytes, x0, bottomUp);
        step(got.rows);
        // The index counts from the start of the buffer, guards included: (i - 1) / stride is the
        // row in memory, which for a bottom-up canvas counts from the picture's last row.
        for (std::size_t i = 0; i < want.buffer.size(); ++i)
            if (want.buffer[i] != got.buffer[i])
                return std::string(VectorLevelName(level)) + ": byte " + std::to_string(i) + " is " +
                       std::to_string(got.buffer[i]) + ", scalar " + std::to_string(want.buffer[i]);
    }
    return "";
}

// Like Compare, for steps that return a whole picture: T needs `pixels`, `width` and `height`. The
// step makes a fresh T on every call, so nothing from one level is left over for the next.
template <class T>
std::string ComparePlanes(const std::vector<VectorLevel>& paths, const std::function<T()>& step) {
    UseVectorLevel(VectorLevel::kScalar);
    const T want = step();
    for (VectorLevel level : paths) {
        UseVectorLevel(level);
        const T got = step();
        // Comparing the vectors compares their lengths too, so a path that gives too few or too
        // many pixels is caught here.
        if (got.pixels != want.pixels || got.width != want.width || got.height != want.height)
            return std::string(VectorLevelName(level)) + " differs";
    }
    return "";
}

// `kind` is the kind of pixels that RandomBytes takes, 0 to 2.
struct Case {
    std::uint32_t width, height;
    int kind;
};

// 80 widths by 4 heights, 320 cases. The heights leave 1, 0, 0 and 2 when divided by 3, so every
// width meets all three kinds of pixels: width 5 gets kinds 0, 2, 2 and 1.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (std::uint32_t width : Widths())
        for (std::uint32_t height : {1u, 3u, 6u, 17u})
            cases.push_back({width, height, static_cast<int>((width + height) % 3)});
    return cases;
}

class ImageKernelPaths : public testing::Test {
protected:
    void SetUp() override {
        paths_ = VectorPaths();
        // A skip in SetUp keeps the test body from running, so the tests can count on at least one
        // path to compare.
        if (paths_.empty()) GTEST_SKIP() << "this processor has no vector path";
    }
    // An empty string means the paths agree. ADD_FAILURE does not end the test, so one run can
    // name several differing cases.
    void Check(const std::string& difference, const std::string& what) {
        if (difference.empty()) return;
        ADD_FAILURE() << what << ": " << difference;
        ASSERT_LT(++failures_, 20) << "too many differences";
    }
    std::vector<VectorLevel> paths_;
    ScopedLevel restore_;
    // The seed is fixed and googletest builds a new fixture for each test, so a test sees the same
    // pictures on every run, whichever other tests run with it.
    std::mt19937 rng_{20261223};
    int failures_ = 0;
};

TEST_F(ImageKernelPaths, GreyAndCompositing) {
    for (const Case& c : Cases()) {
        const std::size_t pixels = static_cast<std::size_t>(c.width) * c.height;
        // The pixels end at a page no kernel may read: a last load past them faults.
        const testing_support::GuardedBytes rgb(RandomBytes(rng_, pixels * 3, c.kind));
        Check(ComparePlanes<Plane>(paths_,
                                   [&] {
                                       Plane p;
                                       p.width = c.width;
                                       p.height = c.height;
                                       p.pixels.resize(pixels);
                                       Grey(rgb.data(), pixels, p.pixels.data());
                                       return p;
                                   }),
              "grey, width " + std::to_string(c.width) + ", height " + std::to_string(c.height));
        // From RGBA: every pixel opaque, or one that is not anywhere in the run.
        std::vector<std::uint8_t> rgba = RandomBytes(rng_, pixels * 4, c.kind);
        for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
        for (bool opaque : {true, false}) {
            if (!opaque) rgba[4 * (rng_() % pixels) + 3] = static_cast<std::uint8_t>(rng_() % 255);
            const testing_support::GuardedBytes in(rgba);
            Check(ComparePlanes<Plane>(paths_,
                                       [&] {
                                           Plane p;
                                           p.width = c.width;
                                           p.pixels.resize(pixels);
                                           p.height = OpaqueGrey(in.data(), pixels, p.pixels.data()) ? 1 : 0;
                                           return p;
                                       }),
                  std::string(opaque ? "opaque" : "not opaque") + " grey, width " + std::to_string(c.width) +
                      ", height " + std::to_string(c.height));
        }
        Picture picture;
        picture.width = c.width;
        picture.height = c.height;
        picture.rgba = RandomBytes(rng_, pixels * 4, c.kind);
        // Opaque, clear and partial alpha side by side.
        for (std::size_t i = 3; i < picture.rgba.size(); i += 8) picture.rgba[i] = 255;
        for (int rotate : {0, 90}) {
            const Rgb background{static_cast<std::uint8_t>(rng_()), static_cast<std::uint8_t>(rng_()),
                                 static_cast<std::uint8_t>(rng_())};
            Check(ComparePlanes<RgbImage>(paths_,
                                          [&] {
                                              RgbImage out;
                                              CompositeRotated(picture, background, rotate, out);
                                              return out;
                                          }),
                  "compositing, rotate " + std::to_string(rotate) + ", width " + std::to_string(c.width));
        }
    }
}

// Every colour, so that the few whose sums fall exactly halfway between two
// levels (about one in 65536) show a rounding that differs.
TEST_F(ImageKernelPaths, GreyOverAllColours) {
    std::vector<std::uint8_t> rgb(65536 * 3), rgba(65536 * 4, 255);
    for (int b = 0; b < 256; ++b) {
        for (std::size_t i = 0; i < 65536; ++i) {
            const std::uint8_t c[3] = {static_cast<std::uint8_t>(i & 255), static_cast<std::uint8_t>(i >> 8),
                                       static_cast<std::uint8_t>(b)};
            for (int k = 0; k < 3; ++k) rgb[3 * i + k] = rgba[4 * i + k] = c[k];
        }
        for (bool alpha : {false, true})
            Check(ComparePlanes<Plane>(paths_,
                                       [&] {
                                           Plane p;
                                           p.width = 65536;
                                           p.height = 1;
                                           p.pixels.resize(65536);
                                           if (alpha) OpaqueGrey(rgba.data(), 65536, p.pixels.data());
                                           else Grey(rgb.data(), 65536, p.pixels.data());
                                           return p;
                                       }),
                  std::string(alpha ? "RGBA" : "RGB") + " grey, blue " + std::to_string(b));
    }
}

TEST_F(ImageKernelPaths, OneInkDots) {
    for (const Case& c : Cases()) {
        Plane grey;
        grey.width = c.width;
        grey.height = c.height;
        grey.pixels = RandomBytes(rng_, static_cast<std::size_t>(c.width) * c.height, c.kind);
        for (std::uint32_t x0 : {0u, 1u, 5u, 7u, 8u, 13u}) {
            // Rounded up to whole bytes, counting the dots skipped on the left: x0 13 and width 5
            // need 18 bits, 3 bytes. With x0 7 and width 1 the only dot is the last bit of a
            // single byte.
            const std::size_t bytes = (x0 + c.width + 7) / 8;
            // The offsets are both odd and even, so each width is drawn in both row directions.
            const bool bottomUp = (c.width + x0) % 2 == 1;
            const std::string where =
                ", width " + std::to_string(c.width) + ", height " + std::to_string(c.height) + ", x0 " + std::to_string(x0);
            // The ends matter: no grey is below 0, and 256 does not fit in a byte, so a kernel
            // that compares bytes cannot simply load it as the level.
            for (int level : {0, 1, 128, 200, 255, 256})
                Check(Compare(paths_, c.height, bytes, x0, bottomUp, [&](const DotRows& r) { Threshold(grey, level, r); }),
                      "threshold " + std::to_string(level) + where);
            for (int size : {4, 8})
                Check(Compare(paths_, c.height, bytes, x0, bottomUp, [&](const DotRows& r) { Ordered(grey, size, r); }),
                      "Bayer " + std::to_string(size) + where);
            for (Dither kind : {Dither::FloydSteinberg, Dither::Atkinson})
                for (bool serpentine : {false, true})
                    Check(Compare(paths_, c.height, bytes, x0, bottomUp,
                                  [&](const DotRows& r) { Diffuse(grey, kind, serpentine, r); }),
                          std::string(kind == Dither::Atkinson ? "Atkinson" : "Floyd-Steinberg") +
                              (serpentine ? " serpentine" : "") + where);
        }
    }
}

TEST_F(ImageKernelPaths, TwoInks) {
    for (const Case& c : Cases()) {
        RgbImage rgb;
        rgb.width = c.width;
        rgb.height = c.height;
        rgb.pixels = RandomBytes(rng_, static_cast<std::size_t>(c.width) * c.height * 3, c.kind);
        // Here a row has one byte per dot, not one bit, so its length is x0 + width. The two
        // rounds differ in more than the offset: 0 goes top-down with a random ink, 3 goes
        // bottom-up with pure red.
        for (std::uint32_t x0 : {0u, 3u}) {
            const Rgb ink = x0 ? Rgb{255, 0, 0} : Rgb{static_cast<std::uint8_t>(rng_()), static_cast<std::uint8_t>(rng_()),
                                                      static_cast<std::uint8_t>(rng_())};
            for (Dither kind : {Dither::Threshold, Dither::Bayer4, Dither::Bayer8, Dither::FloydSteinberg, Dither::Atkinson})
                for (bool serpentine : {false, true})
                    Check(Compare(paths_, c.height, x0 + c.width, x0, x0 != 0,
                                  [&](const DotRows& r) { TwoColour(rgb, ink, kind, serpentine, r); }),
                          "two inks, dither " + std::to_string(static_cast<int>(kind)) + (serpentine ? " serpentine" : "") +
                              ", width " + std::to_string(c.width) + ", height " + std::to_string(c.height));
        }
    }
}

// The split by ink family on pictures that are part ink family and part
// grey, so that both families' errors run side by side in a row.
TEST_F(ImageKernelPaths, FamilySplit) {
    const Dither kinds[] = {Dither::Threshold, Dither::Otsu, Dither::Bayer4, Dither::Bayer8, Dither::FloydSteinberg,
                            Dither::Atkinson};
    for (const Case& c : Cases()) {
        const std::size_t pixels = static_cast<std::size_t>(c.width) * c.height;
        RgbImage rgb;
        rgb.width = c.width;
        rgb.height = c.height;
        rgb.pixels = RandomBytes(rng_, pixels * 3, c.kind);
        for (std::size_t i = 0; i < pixels; i += 3) rgb.pixels[3 * i + 1] = rgb.pixels[3 * i + 2] = rgb.pixels[3 * i];
        for (std::uint32_t x0 : {0u, 3u}) {
            const Rgb ink = x0 ? Rgb{220, 20, 30} : Rgb{static_cast<std::uint8_t>(rng_()), static_cast<std::uint8_t>(rng_()),
                                                        static_cast<std::uint8_t>(rng_())};
            for (Dither kind : kinds)
                for (bool serpentine : {false, true}) {
                    // Limits below, at and past the ends of the tones.
                    const std::vector<int> thresholds =
                        kind == Dither::Threshold ? std::vector<int>{0, 1, 128, 256, 300} : std::vector<int>{128};
                    for (int threshold : thresholds)
                        Check(Compare(paths_, c.height, x0 + c.width, x0, x0 != 0,
                                      [&](const DotRows& r) { FamilySplit(rgb, ink, kind, serpentine, threshold, r); }),
                              "family split, dither " + std::to_string(static_cast<int>(kind)) +
                                  (serpentine ? " serpentine" : "") + ", threshold " + std::to_string(threshold) +
                                  ", width " + std::to_string(c.width) + ", height " + std::to_string(c.height));
                }
        }
    }
}

// Every colour of a lattice, so that many pixels lie close to the line
// between the families, where the kernels must decide exactly as the
// scalar code does.
TEST_F(ImageKernelPaths, FamilyChoiceOverAllColours) {
    RgbImage rgb;
    rgb.width = 52 * 52 + 5;  // rows that end inside a block
    rgb.height = 52;
    for (int r = 0; r < 52; ++r)
        for (int i = 0; i < static_cast<int>(rgb.width); ++i) {
            const int g = i / 52 % 52, b = i % 52;
            rgb.pixels.insert(rgb.pixels.end(), {static_cast<std::uint8_t>(r * 5), static_cast<std::uint8_t>(g * 5),
                                                 static_cast<std::uint8_t>(b * 5 + i / 2704)});
        }
    for (const Rgb ink : {Rgb{255, 0, 0}, Rgb{220, 20, 30}, Rgb{0, 0, 255}, Rgb{128, 128, 0}, Rgb{0, 0, 0}, Rgb{255, 255, 255},
                          Rgb{200, 200, 201}})
        Check(Compare(paths_, rgb.height, rgb.width, 0, false,
                      [&](const DotRows& r) { FamilySplit(rgb, ink, Dither::Threshold, false, 128, r); }),
              "family choice, ink " + std::to_string(ink.r) + "," + std::to_string(ink.g) + "," + std::to_string(ink.b));
}

// The family choice reads its pixels in blocks, past the block it decides:
// pixels that end at a page no kernel may read, of every count up to a few
// blocks; the tones of the ink family's pixels looked up, the others kept.
TEST_F(ImageKernelPaths, FamilyChoiceReadsOnlyThePixels) {
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(255 - i);
    // The ink (220, 20, 30): its lightness and the ones between it and white and black.
    const double light = (220.0 * 19595 + 20.0 * 38470 + 30.0 * 7471) / 65536;
    const kernels::Family family{{220, 20, 30}, light, 1 / (255 - light), 1 / light, table};
    for (std::size_t pixels = 0; pixels <= 40; ++pixels) {
        const std::vector<std::uint8_t> bytes = RandomBytes(rng_, pixels * 3, static_cast<int>(pixels % 3));
        const testing_support::GuardedBytes rgb(bytes);
        for (VectorLevel level : paths_) {
            std::vector<std::uint8_t> families(pixels, 7), tones(pixels, 9);
            const std::size_t done =
                kernels::ForLevel(static_cast<int>(level)).family(family, rgb.data(), pixels, families.data(), tones.data());
            ASSERT_LE(done, pixels) << VectorLevelName(level);
            for (std::size_t i = 0; i < done; ++i) {
                ASSERT_LE(families[i], 1) << VectorLevelName(level) << ", pixel " << i;
                EXPECT_EQ(tones[i], families[i] ? 255 - 9 : 9) << VectorLevelName(level) << ", pixel " << i;
            }
        }
    }
}

// Pixels exactly as far from the ink as from black (or white): the scalar
// path gives the tie to the lower index, black (white), and so must every
// kernel, wherever the tie falls in a block.
TEST_F(ImageKernelPaths, TwoInkTies) {
    struct Tie {
        Rgb ink, pixel;
        std::uint8_t index;  // what the scalar path picks
    } ties[] = {
        {{254, 0, 0}, {127, 0, 0}, 1},        // 3 x 127^2 from both
        {{0, 254, 0}, {0, 127, 0}, 1},        // 6 x 127^2
        {{255, 255, 253}, {255, 255, 254}, 0},  // 1 from white and the ink
    };
    for (const Tie& t : ties)
        for (std::uint32_t width : {1u, 7u, 16u, 33u, 64u, 100u}) {
            RgbImage rgb;
            rgb.width = width;
            rgb.height = 2;
            for (std::uint32_t i = 0; i < width * 2; ++i)
                rgb.pixels.insert(rgb.pixels.end(), {t.pixel.r, t.pixel.g, t.pixel.b});
            UseVectorLevel(VectorLevel::kScalar);
            Canvas scalar(2, width, 0, false);
            TwoColour(rgb, t.ink, Dither::Threshold, false, scalar.rows);
            EXPECT_EQ(scalar.buffer[1], t.index);
            const std::string what = "tie of ink " + std::to_string(t.ink.r) + "," + std::to_string(t.ink.g) + "," +
                                     std::to_string(t.ink.b) + ", width " + std::to_string(width);
            for (Dither kind : {Dither::Threshold, Dither::FloydSteinberg, Dither::Atkinson})
                Check(Compare(paths_, 2, width, 0, false, [&](const DotRows& r) { TwoColour(rgb, t.ink, kind, false, r); }),
                      what + ", dither " + std::to_string(static_cast<int>(kind)));
        }
}

TEST_F(ImageKernelPaths, Halving) {
    for (const Case& c : Cases()) {
        RgbImage rgb;
        // The source is exactly twice the target both ways, so each output pixel stands for a 2 by
        // 2 block: the 601 by 17 case starts from 1202 by 34.
        rgb.width = 2 * c.width;
        rgb.height = 2 * c.height;
        rgb.pixels = RandomBytes(rng_, static_cast<std::size_t>(rgb.width) * rgb.height * 3, c.kind);
        Check(ComparePlanes<RgbImage>(paths_,
                                      [&] {
                                          RgbImage out;
                                          Resample(rgb, c.width, c.height, out);
                                          return out;
                                      }),
              "halving, width " + std::to_string(c.width) + ", height " + std::to_string(c.height));
    }
}

}  // namespace
