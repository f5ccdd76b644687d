// What the library tells its tool agrees with what it does: band shapes
// with the bands the conversions make, the held layout with the held
// image, the depths and colours with the conversions' results, the units
// with the mapping.
#include <gtest/gtest.h>

#include <string>

#include "support/BmpBuilder.h"
#include "tolvaric/Diagnostics.h"
#include "tolvaric/PtrMisc.h"
#include "tolvaric/PtrTransBitmap.h"

namespace {

namespace diag = tolvaric::diagnostics;
using testing_support::BmpBuilder;
using testing_support::kBlack;
using testing_support::kRed;
using testing_support::kWhite;

// Sums in 64 bits, the type of the totals it is compared with.
uint64_t TotalBytes(const CStringArray& bands) {
    uint64_t total = 0;
    for (int i = 0; i < bands.GetSize(); ++i) total += static_cast<uint64_t>(bands[i].GetLength());
    return total;
}

// Deriving from CPtrTransBitmap gives the tests the held header and bit data, which the
// diagnostics functions take as arguments. A failed load in the constructor is recorded but
// doesn't stop the test.
struct Held : CPtrTransBitmap {
    explicit Held(const std::string& image) {
        long extended = 0;
        EXPECT_EQ(SetBitmap(image.data(), static_cast<long>(image.size()), extended), OPOS_SUCCESS);
    }
    diag::HeldLayout Layout() const { return diag::DescribeHeld(m_strInfo, m_strBitData); }
    bool HasPlaneColour(long colour) const { return diag::HasPlaneColour(m_strInfo, colour); }
};

TEST(Diagnostics, BandShapesAreTheShapesOfTheBands) {
    // rowsOrBytes serves twice: as rows per raster band and as bytes per column. With 3, an image
    // of 25 rows makes nine raster bands, the last of one row, and two column bands, since three
    // bytes hold 24 rows.
    const struct {
        int width, height;
        long rowsOrBytes, columns;
        int full;
    } cases[] = {
        {20, 10, 4, 0, 0}, {20, 10, 1, 0, 1}, {9, 24, 3, 0, 0}, {9, 25, 3, 30, 0},
        {9, 25, 3, 30, 1}, {1, 1, 255, 0, 0}, {576, 150, 24, 0, 0}, {17, 7, 2, 17, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " by " + std::to_string(c.rowsOrBytes));
        Held bitmap(BmpBuilder(c.width, c.height, 1).Palette({kWhite, kBlack}).Build());
        CStringArray raster, column;
        ASSERT_EQ(bitmap.TransToRaster(raster, c.rowsOrBytes, -1), OPOS_SUCCESS);
        long rows = 0;
        for (int b = 0; b < raster.GetSize(); ++b) {
            const diag::BandShape s = diag::RasterBandShape(c.width, c.height, c.rowsOrBytes, b);
            EXPECT_EQ(raster[b].GetLength(), s.rows * s.bytesPerRow) << "raster band " << b;
            rows += s.rows;
        }
        // A shape counts image rows and not padding, so the rows add up to the height: 10 rows by
        // 4 give 4 + 4 + 2.
        EXPECT_EQ(rows, c.height);
        ASSERT_EQ(bitmap.TransToColumn(column, c.rowsOrBytes, c.columns, c.full, -1), OPOS_SUCCESS);
        rows = 0;
        for (int b = 0; b < column.GetSize(); ++b) {
            const diag::BandShape s = diag::ColumnBandShape(c.width, c.height, c.rowsOrBytes, c.columns, c.full, b);
            EXPECT_EQ(column[b].GetLength(), s.columns * s.bytesPerColumn) << "column band " << b;
            // A byte of a column holds eight dots, so a band can't cover more rows than its bytes
            // have bits.
            EXPECT_LE(s.rows, 8 * s.bytesPerColumn);
            rows += s.rows;
        }
        EXPECT_EQ(rows, c.height);

        // The totals are worked out from the sizes alone and must match what the conversions
        // really produced.
        const diag::BandTotals rasterTotals = diag::RasterBandTotals(c.width, c.height, c.rowsOrBytes);
        const diag::BandTotals columnTotals = diag::ColumnBandTotals(c.width, c.height, c.rowsOrBytes, c.columns, c.full);
        EXPECT_EQ(rasterTotals.count, static_cast<uint64_t>(raster.GetSize()));
        EXPECT_EQ(rasterTotals.bytes, TotalBytes(raster));
        EXPECT_EQ(columnTotals.count, static_cast<uint64_t>(column.GetSize()));
        EXPECT_EQ(columnTotals.bytes, TotalBytes(column));
    }
}

// The tool finds a refusal before converting where the conversion would
// refuse: one band of 1-byte rows from 4 bytes of data may reach 64 MiB + 48.
TEST(Diagnostics, ConversionBoundIsTheBoundTheConversionsKeep) {
    // 64 MiB is 67108864, so the first height is exactly at the bound and the second one row above
    // it.
    for (long height : {67108912L, 67108913L}) {
        std::string image = BmpBuilder(8, 1, 1).Palette({kWhite, kBlack}).Bits("\x5a\x5a\x5a\x5a").Build();
        // Writes the height into the header's field at offset 22, low byte first. The image then
        // claims millions of rows while still holding four bytes of data.
        for (int i = 0; i < 4; ++i) image[22 + i] = static_cast<char>(height >> (8 * i));
        Held bitmap(image);
        const diag::BandTotals totals = diag::RasterBandTotals(8, height, height);
        EXPECT_EQ(totals.bytes, static_cast<uint64_t>(height));
        const bool within = diag::WithinConversionBound(totals, 4);
        EXPECT_EQ(within, height == 67108912L);
        // Only the refused height is converted; the other would build a band of 64 MiB.
        if (!within) {
            CStringArray bands;
            EXPECT_EQ(bitmap.TransToRaster(bands, height, -1), OPOS_E_ILLEGAL);
        }
    }
    diag::BandTotals huge;
    // The largest 64-bit total must be refused even against the largest 32-bit data length, so the
    // check must not let a sum or product wrap round.
    huge.bytes = ~uint64_t{0};
    EXPECT_FALSE(diag::WithinConversionBound(huge, 2147483647));
}

TEST(Diagnostics, HeldLayoutIsTheLayoutTheConversionsRead) {
    // Ten 1-bit pixels take two bytes, padded to a stride of 4, and three rows make the 12 bytes
    // of data.
    const diag::HeldLayout core = Held(BmpBuilder(10, 3, 1, 12).Palette({kBlack, kWhite}).Build()).Layout();
    EXPECT_TRUE(core.core);
    EXPECT_EQ(core.headerSize, 12);
    EXPECT_EQ(core.bitDataLength, 12);
    EXPECT_EQ(core.rowStride, 4);
    // The stride comes from the data, not from the width: 7 bytes over 3 rows.
    const diag::HeldLayout shortData =
        Held(BmpBuilder(10, 3, 8, 108).Bits("1234567").Build()).Layout();
    EXPECT_FALSE(shortData.core);
    EXPECT_EQ(shortData.headerSize, 108);
    EXPECT_EQ(shortData.bitDataLength, 7);
    // The division drops the remainder: 7 / 3 gives 2.
    EXPECT_EQ(shortData.rowStride, 2);
    EXPECT_EQ(Held(BmpBuilder(10, -3, 8).Build()).Layout().rowStride, 0) << "no rows";
}

TEST(Diagnostics, DepthsAndColoursAreThoseTheConversionsTake) {
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        BmpBuilder b(8, 2, static_cast<uint16_t>(depth));
        if (depth <= 8) b.Palette({kWhite, kBlack, kRed});
        Held bitmap(b.Build());
        for (long colour : {-1L, 0x0000FFL}) {
            CStringArray bands;
            // A conversion that can't handle the depth or colour still returns success but adds no
            // bands, so the band count below is what tells whether it converts.
            ASSERT_EQ(bitmap.TransToRaster(bands, 1, colour), OPOS_SUCCESS);
            EXPECT_EQ(diag::Converts(depth, colour), bands.GetSize() > 0) << colour;
        }
        // 0x0000FF has red in its low byte and matches the palette's red. Green is in none of the
        // palettes, so it is refused at every depth.
        EXPECT_EQ(bitmap.HasPlaneColour(0x0000FF), depth == 4 || depth == 8);
        EXPECT_FALSE(bitmap.HasPlaneColour(0x00FF00));
    }
    EXPECT_EQ(diag::ScaledBitDataBytes(10, 3, 1), 12u);
    // The product is 17179344900, beyond 32 bits; the ull suffix keeps the expected value from
    // wrapping.
    EXPECT_EQ(diag::ScaledBitDataBytes(65535, 65535, 32), 65535ull * 65535 * 4);
}

TEST(Diagnostics, UnitsPerInchAreTheMappingsUnits) {
    for (long mode : {PTR_MM_TWIPS, PTR_MM_ENGLISH, PTR_MM_METRIC}) {
        const long perInch = diag::UnitsPerInch(mode);
        // 203 dots at 203 dots per inch are exactly one inch, so both directions must meet at
        // perInch without a rounding error.
        EXPECT_EQ(CPtrMisc::DotToMap(203, mode, 203), perInch) << mode;
        EXPECT_EQ(CPtrMisc::MapToDot(perInch, mode, 203), 203) << mode;
    }
    // Dots and unknown modes give 0, so a caller must check the result before dividing by it.
    EXPECT_EQ(diag::UnitsPerInch(PTR_MM_DOTS), 0);
    EXPECT_EQ(diag::UnitsPerInch(99), 0);
}

}  // namespace
