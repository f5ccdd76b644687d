/*
 * Checks the station lookups and the length conversions of CPtrMisc against tables of inputs and
 * expected results. Station codes go to indices and back, and lengths go from dots to map units
 * and back at a given resolution. The tables fix the rounding, the answers for unknown modes and
 * the 32-bit limits. A loop then feeds one conversion into the other, which gives the dot count
 * again only because the two round in opposite directions.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "tolvaric/PtrMisc.h"

namespace {

constexpr long kMax32 = INT32_MAX;
constexpr long kMin32 = INT32_MIN;

TEST(StationMapping, StationCodesAndIndices) {
    // A code that names no single station gives index 0, the same as the receipt, so a 0 alone
    // does not prove that the code was the receipt's.
    struct Index { long code, index; } indices[] = {
        {PTR_S_RECEIPT, 0}, {PTR_S_SLIP, 1}, {PTR_S_JOURNAL, 2},
        {0, 0}, {3, 0}, {8, 0}, {-1, 0}, {PTR_TWO_RECEIPT_JOURNAL, 0}, {PTR_TWO_SLIP_RECEIPT, 0},
    };
    for (const Index& c : indices) EXPECT_EQ(CPtrMisc::GetStationIndex(c.code), c.index) << c.code;

    // A second index of -2 asks for a single station. Any other second index makes an ordered
    // pair: (1, 0) is slip with receipt, while (0, 1) gives -1.
    struct Station { long index, second, code; } stations[] = {
        {0, -2, PTR_S_RECEIPT}, {1, -2, PTR_S_SLIP}, {2, -2, PTR_S_JOURNAL}, {3, -2, -1}, {-1, -2, -1},
        {0, 2, PTR_TWO_RECEIPT_JOURNAL}, {1, 2, PTR_TWO_SLIP_JOURNAL}, {1, 0, PTR_TWO_SLIP_RECEIPT},
        {2, 0, -1}, {2, 1, -1}, {0, 1, -1}, {0, 0, -1}, {0, -1, -1}, {2, 2, -1},
    };
    for (const Station& c : stations) {
        EXPECT_EQ(CPtrMisc::GetStation(c.index, c.second), c.code) << c.index << ", " << c.second;
    }
    for (long code : {PTR_S_RECEIPT, PTR_S_SLIP, PTR_S_JOURNAL}) {
        EXPECT_EQ(CPtrMisc::GetStation(CPtrMisc::GetStationIndex(code), -2), code);
    }
}

struct Conversion { long value, mode, dpi, result; };

TEST(StationMapping, DotToMap) {
    // A remainder adds 1 after truncation toward zero: 1 dot at 203 dpi is 1440 / 203 = 7.09 twips
    // and gives 8, while -1 dot goes from -7 to -6.
    const Conversion cases[] = {
        {1, PTR_MM_TWIPS, 203, 8}, {203, PTR_MM_TWIPS, 203, 1440}, {1, PTR_MM_METRIC, 180, 15},
        {0, PTR_MM_ENGLISH, 203, 0}, {-1, PTR_MM_TWIPS, 203, -6}, {5, 0, 203, 0}, {5, 9, 203, 0},
        {5, PTR_MM_DOTS, 0, 5}, {-5, PTR_MM_DOTS, -3, -5}, {203, PTR_MM_ENGLISH, 203, 1000},
        {100, PTR_MM_ENGLISH, 300, 334},
        // No resolution to divide by.
        {5, PTR_MM_TWIPS, 0, 0}, {5, PTR_MM_ENGLISH, 0, 0}, {5, PTR_MM_METRIC, -180, 0},
        // Products beyond 32 bits are worked out whole, then held to the 32-bit range.
        {2000000000, PTR_MM_TWIPS, 203, kMax32}, {-2000000000, PTR_MM_METRIC, 180, kMin32},
        {kMax32, PTR_MM_METRIC, kMax32, 2540}, {2000000000, PTR_MM_ENGLISH, 1000000, 2000000},
    };
    for (const Conversion& c : cases) {
        EXPECT_EQ(CPtrMisc::DotToMap(c.value, c.mode, c.dpi), c.result) << c.value << ", " << c.mode << ", " << c.dpi;
    }
}

TEST(StationMapping, MapToDot) {
    // Truncates toward zero, so -2000 * 203 / 1440 = -281.9 gives -281. A nonzero value whose
    // result would be 0 gives 1 instead, even when it is negative, the mode is unknown or the
    // resolution is 0.
    const Conversion cases[] = {
        {1440, PTR_MM_TWIPS, 203, 203}, {1, PTR_MM_TWIPS, 203, 1}, {-1, PTR_MM_TWIPS, 203, 1},
        {-2000, PTR_MM_TWIPS, 203, -281}, {5, 9, 203, 1}, {0, 9, 203, 0}, {100, PTR_MM_ENGLISH, 0, 1},
        {2540, PTR_MM_METRIC, 180, 180}, {7, PTR_MM_DOTS, 0, 7}, {0, PTR_MM_DOTS, 203, 0},
        {-7, 0, 203, 1}, {0, PTR_MM_TWIPS, 203, 0},
        {2000000000, PTR_MM_TWIPS, 2000000000, kMax32}, {-2000000000, PTR_MM_ENGLISH, 2000000000, kMin32},
        {2000000000, PTR_MM_TWIPS, 720, 1000000000}, {kMax32, PTR_MM_METRIC, kMax32, kMax32},
    };
    for (const Conversion& c : cases) {
        EXPECT_EQ(CPtrMisc::MapToDot(c.value, c.mode, c.dpi), c.result) << c.value << ", " << c.mode << ", " << c.dpi;
    }
}

// Rounding up on the way to map units and down on the way back gives the
// dot count again whenever a map unit is no larger than a dot.
TEST(StationMapping, DotsSurviveTheRoundTrip) {
    struct Mode { long mode, perInch; } modes[] = {{PTR_MM_TWIPS, 1440}, {PTR_MM_ENGLISH, 1000}, {PTR_MM_METRIC, 2540}};
    for (const Mode& m : modes) {
        for (long dpi : {1L, 7L, 100L, 180L, 203L, 300L, 360L, 600L, 1000L, 1440L, 2540L}) {
            // With a map unit larger than a dot the trip loses dots: at 2540 dpi in twips, 2 dots
            // make 2 units, and those come back as 3 dots.
            if (dpi > m.perInch) continue;
            for (long n = 0; n <= 3000; ++n) {
                const long map = CPtrMisc::DotToMap(n, m.mode, dpi);
                ASSERT_EQ(CPtrMisc::MapToDot(map, m.mode, dpi), n) << "mode " << m.mode << ", " << dpi << " dpi";
            }
        }
    }
}

// Where `long` has 64 bits, values beyond the 32-bit range count as the
// nearest 32-bit limit, and no code there is a station.
TEST(StationMapping, ValuesBeyond32BitsCountAsTheNearestLimit) {
    if (sizeof(long) <= 4) GTEST_SKIP() << "long is 32 bits";
    const long big = static_cast<long>(INT64_C(1) << 40);
    EXPECT_EQ(CPtrMisc::DotToMap(big, PTR_MM_DOTS, 0), kMax32);
    EXPECT_EQ(CPtrMisc::DotToMap(-big, PTR_MM_TWIPS, 203), kMin32);
    EXPECT_EQ(CPtrMisc::DotToMap(1, PTR_MM_TWIPS, big), 1);  // 1440 / (2^31 - 1), rounded up
    EXPECT_EQ(CPtrMisc::MapToDot(-big, PTR_MM_DOTS, 0), kMin32);
    EXPECT_EQ(CPtrMisc::MapToDot(big, PTR_MM_METRIC, big), kMax32);
    EXPECT_EQ(CPtrMisc::MapToDot(1440, PTR_MM_TWIPS, -big), kMin32);
    // The low 32 bits of this value are the slip's own code, so an implementation that cut the
    // value down would answer 1. The two checks below work the same way with index 0 and second
    // index 2.
    EXPECT_EQ(CPtrMisc::GetStationIndex(big + PTR_S_SLIP), 0);
    EXPECT_EQ(CPtrMisc::GetStation(big, -2), -1);
    EXPECT_EQ(CPtrMisc::GetStation(0, big + 2), -1);
}

}  // namespace
