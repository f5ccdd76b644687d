// The 32-bit vector kernels run from a stack that callers built by other
// compilers leave 4-byte aligned: every path converts as the scalar one
// does, and nothing faults, from each of the four misalignments.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/Cpu.h"
#include "support/BmpBuilder.h"
#include "support/KernelLevels.h"
#include "tolvaric/PtrTransBitmap.h"

#if defined(TOLVARIC_TEST_MISALIGNED_STACK)
#include "stack/MisalignedCall.h"
#endif

using namespace tolvaric;
using testing_support::BmpBuilder;

namespace {

#if defined(TOLVARIC_TEST_MISALIGNED_STACK)
struct Work {
    std::vector<std::string> pictures;
    std::vector<std::vector<std::string>> bands;  // every conversion of every picture, in order
};

// Raster and column bands (column bytes 1, 2, 3 and 5 apart) of each picture.
void ConvertAll(void* arg) {
    auto& work = *static_cast<Work*>(arg);
    work.bands.clear();
    for (const std::string& bytes : work.pictures) {
        CPtrTransBitmap bmp;
        long extended = 0;
        if (bmp.SetBitmap(bytes.data(), static_cast<long>(bytes.size()), extended) != OPOS_SUCCESS) continue;
        for (int k = 0; k < 6; ++k) {
            CStringArray bands;
            if (k < 2)
                bmp.TransToRaster(bands, 5, k == 0 ? -1 : 0);
            else
                bmp.TransToColumn(bands, k == 5 ? 5 : k - 1, 0, 1, k == 3 ? 0 : -1);
            std::vector<std::string> out;
            for (int i = 0; i < bands.GetSize(); ++i)
                out.emplace_back(bands[i].GetString(), static_cast<size_t>(bands[i].GetLength()));
            work.bands.push_back(out);
        }
    }
}

std::vector<std::string> Pictures() {
    std::vector<std::string> pictures;
    uint32_t seed = 7;
    for (int depth : {1, 4, 8}) {
        BmpBuilder b(600, 40, static_cast<uint16_t>(depth));
        std::vector<testing_support::Rgb> palette;
        for (int i = 0; i < (1 << depth); ++i)
            palette.push_back({static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 91), static_cast<uint8_t>(i * 13)});
        std::string bits = b.BitData();
        for (char& c : bits) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
        pictures.push_back(b.Palette(palette).Bits(bits).Build());
    }
    return pictures;
}
#endif

TEST(StackAlignment, VectorPathsConvertFromA4ByteAlignedStack) {
#if !defined(TOLVARIC_TEST_MISALIGNED_STACK)
    GTEST_SKIP() << "only 32-bit x86 code can be called with such a stack";
#else
    const testing_support::ScopedLevel restore;
    Work want, got;
    want.pictures = Pictures();
    ASSERT_TRUE(platform::UseVectorLevel(platform::VectorLevel::kScalar));
    ConvertAll(&want);
    const std::set<uintptr_t> seen = testing_support::OnEveryPathMisaligned(
        [&](unsigned offset) {
            got = Work{want.pictures, {}};
            return testing_support::CallMisaligned(offset, ConvertAll, &got);
        },
        [&](platform::VectorLevel level, unsigned offset) {
            EXPECT_EQ(got.bands, want.bands) << platform::VectorLevelName(level) << ", stack moved by " << offset;
        });
    // The calls really started at every misalignment.
    if (platform::SupportedVectorLevel() != platform::VectorLevel::kScalar) {
        EXPECT_EQ(seen, (std::set<uintptr_t>{0, 4, 8, 12}));
    }
#endif
}

}  // namespace
