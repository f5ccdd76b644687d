// The 32-bit picture kernels run from a stack that callers built by other
// compilers leave 4-byte aligned: every path prepares as the scalar one
// does, and nothing faults, from each of the four misalignments.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "image/Steps.h"
#include "platform/Cpu.h"
#include "support/KernelLevels.h"

#if defined(TOLVARIC_TEST_MISALIGNED_STACK)
#include "stack/MisalignedCall.h"
#endif

namespace {

using namespace tolvaric;
using namespace tolvaric::image;

#if defined(TOLVARIC_TEST_MISALIGNED_STACK)
// Checks that the picture steps give identical bytes on each vector path and stack offset. One
// Work carries the input picture and the outputs, because PrepareAll is called through a plain
// function pointer with a single void pointer. The test first fills a reference at the scalar
// level on the normal stack, then repeats the run for each level and offset and compares the
// lists, so the order in which results are pushed must not depend on the level.
struct Work {
    RgbImage rgb;
    std::vector<std::vector<std::uint8_t>> results;
};

// Every step that has kernels, on a picture wide enough for all of them.
void PrepareAll(void* arg) {
    auto& work = *static_cast<Work*>(arg);
    work.results.clear();
    const RgbImage& rgb = work.rgb;
    Plane grey;
    grey.width = rgb.width;
    grey.height = rgb.height;
    grey.pixels.resize(static_cast<std::size_t>(rgb.width) * rgb.height);
    Grey(rgb.pixels.data(), grey.pixels.size(), grey.pixels.data());
    work.results.push_back(grey.pixels);
    for (int step = 0; step < 6; ++step) {
        BmpFrame frame;
        // The first four steps write black and white, which one bit per pixel holds; the
        // two-colour steps also need palette entry 2, red, hence 8 bits.
        MakeBmp(rgb.width, rgb.height, step < 4 ? 1 : 8, {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}}, 203, frame);
        switch (step) {
        case 0: Threshold(grey, 128, frame.rows); break;
        case 1: Ordered(grey, 8, frame.rows); break;
        case 2: Diffuse(grey, Dither::FloydSteinberg, false, frame.rows); break;
        case 3: Diffuse(grey, Dither::Atkinson, false, frame.rows); break;
        case 4: TwoColour(rgb, {255, 0, 0}, Dither::FloydSteinberg, false, frame.rows); break;
        default: TwoColour(rgb, {255, 0, 0}, Dither::Atkinson, false, frame.rows); break;
        }
        work.results.push_back(frame.file);
    }
    RgbImage half;
    // 200 x 20 becomes 100 x 10, an exact halving, which takes a path of its own in Resample.
    Resample(rgb, rgb.width / 2, rgb.height / 2, half);
    work.results.push_back(half.pixels);
}
#endif

TEST(ImageStackAlignment, VectorPathsPrepareFromA4ByteAlignedStack) {
#if !defined(TOLVARIC_TEST_MISALIGNED_STACK)
    GTEST_SKIP() << "only 32-bit x86 code can be called with such a stack";
#else
    // Declared before the level is first changed, so that leaving the test, even by a failed
    // assertion, puts the level back.
    const testing_support::ScopedLevel restore;
    Work want, got;
    want.rgb.width = 200;
    want.rgb.height = 20;
    want.rgb.pixels.resize(200 * 20 * 3);
    std::uint32_t seed = 11;
    // The seed wraps modulo 2^32 and its top byte is used, as the low bits of such a generator
    // repeat quickly. Seed 11 first gives 3548745448, so byte 211.
    for (std::uint8_t& v : want.rgb.pixels) v = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    ASSERT_TRUE(platform::UseVectorLevel(platform::VectorLevel::kScalar));
    PrepareAll(&want);
    const std::set<uintptr_t> seen = testing_support::OnEveryPathMisaligned(
        [&](unsigned offset) {
            // Starting from empty results keeps an earlier path's output from passing as this
            // one's.
            got = Work{want.rgb, {}};
            return testing_support::CallMisaligned(offset, PrepareAll, &got);
        },
        [&](platform::VectorLevel level, unsigned offset) {
            EXPECT_EQ(got.results, want.results) << platform::VectorLevelName(level) << ", stack moved by " << offset;
        });
    // The calls really started at every misalignment.
    if (platform::SupportedVectorLevel() != platform::VectorLevel::kScalar) {
        // These are the four 4-byte positions within 16 bytes; the set merges repeats from several
        // levels.
        EXPECT_EQ(seen, (std::set<uintptr_t>{0, 4, 8, 12}));
    }
#endif
}

}  // namespace
