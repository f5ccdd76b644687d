// The bound on what a conversion makes: a picture whose header claims far
// more than its bit data holds is refused before any band is made, while
// pictures whose data is there, or partly there, convert as they always did.
#include <cstdint>
#include <string>
#include <vector>

#include "ConversionTestSupport.h"
#include "support/TestPaths.h"

namespace {

using namespace conversion_test;
using testing_support::ReadFileBytes;
using testing_support::TestDataPath;

constexpr int64_t kMiB = int64_t{1} << 20;

void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

std::vector<Rgb> Greys(int entries) {
    std::vector<Rgb> palette;
    for (int i = 0; i < entries; ++i) {
        const auto v = static_cast<uint8_t>(i * 255 / (entries - 1));
        palette.push_back({v, v, v});
    }
    return palette;
}

// A picture of width x height with `length` bytes of bit data, whatever the
// size claims: bytes first, first + 1, ... of a fixed pattern. The header
// is made for one row and then given the height.
std::string Claim(int32_t width, int32_t height, uint16_t bitCount, int64_t length, int64_t first = 0) {
    BmpBuilder b(width, 1, bitCount);
    if (bitCount <= 8) b.Palette(Greys(1 << bitCount));
    std::string bytes = b.Bits(std::string()).Build();
    const size_t header = bytes.size();
    bytes.resize(header + static_cast<size_t>(length));
    for (int64_t i = 0; i < length; ++i) bytes[header + static_cast<size_t>(i)] = static_cast<char>((first + i) * 37 + 11);
    Put32(bytes, 22, static_cast<uint32_t>(height));
    Put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    return bytes;
}

int64_t TotalBytes(const CStringArray& bands) {
    int64_t total = 0;
    for (int i = 0; i < bands.GetSize(); ++i) total += bands[i].GetLength();
    return total;
}

// ---------------------------------------------------------------------------
// The kept inputs of a few hundred bytes that once made gigabytes of bands.

struct Oversized {
    const char* file;  // under testdata/regressions/bitmap, as the fuzz target takes it
    long width, height, bitCount;
};

const Oversized kOversized[] = {
    {"oversized-1bit-8x2147483647", 8, 2147483647, 1},          // 2 GB of bands in 89 million
    {"oversized-1bit-60000x60000", 60000, 60000, 1},            // 450 MB
    {"oversized-core-1bit-65535x65535", 65535, 65535, 1},       // 537 MB, 12-byte header
    {"oversized-4bit-65535x65535", 65535, 65535, 4},
    {"oversized-8bit-0x2147483647", 0, 2147483647, 8},          // no bytes, 89 million empty bands
};

TEST(OutputBound, OversizedClaimsAreRefusedAndAppendNothing) {
    for (const Oversized& c : kOversized) {
        SCOPED_TRACE(c.file);
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(TestDataPath(std::string("regressions/bitmap/") + c.file), bytes));
        bytes.resize(bytes.size() - 8);  // the fuzz target's argument bytes
        Bitmap bmp(bytes);
        ASSERT_EQ(bmp.GetWidth(), c.width);
        ASSERT_EQ(bmp.GetHeight(), c.height);
        ASSERT_EQ(bmp.GetBitCount(), c.bitCount);

        std::vector<long> colours{-1};
        if (c.bitCount != 1) colours.push_back(0);
        for (long colour : colours) {
            for (long rows : {1L, 24L}) {
                CStringArray bands = Prefilled();
                EXPECT_EQ(bmp.TransToRaster(bands, rows, colour), OPOS_E_ILLEGAL) << rows << " rows, colour " << colour;
                EXPECT_EQ(bands.GetSize(), 0);
            }
            for (long n : {1L, 3L}) {
                for (int full : {0, 1}) {
                    CStringArray bands = Prefilled();
                    EXPECT_EQ(bmp.TransToColumn(bands, n, 0, full, colour), OPOS_E_ILLEGAL) << n << " bytes a column";
                    EXPECT_EQ(bands.GetSize(), 0);
                }
            }
        }
        CStringArray bands = Prefilled();
        EXPECT_EQ(bmp.TransToRasterMono(bands, 24), OPOS_E_ILLEGAL);
        EXPECT_EQ(bmp.TransToColumnMono(bands, 3, 0, 0), OPOS_E_ILLEGAL);
        if (c.bitCount != 1) {
            EXPECT_EQ(bmp.TransToRasterColor(bands, 24, 0), OPOS_E_ILLEGAL);
            EXPECT_EQ(bmp.TransToColumnColor(bands, 3, 0, 0, 0), OPOS_E_ILLEGAL);
        }
        EXPECT_EQ(Lengths(bands), (std::vector<int>{5, 5})) << "the protected conversions appended";
    }
}

// ---------------------------------------------------------------------------
// The edges: bands plus 16 bytes a band may reach 16 bytes for each byte of
// bit data plus 64 MiB, and not one byte more.

enum class Kind { Raster, Column };

struct EdgeCase {
    const char* label;
    Kind kind;
    int32_t width, height;
    uint16_t bitCount;
    int64_t dataLength;
    long rowsOrBytesPerColumn;
    long columnCount;  // column only
    int fullLastBand;  // column only
    int64_t bands;     // what a conversion within the bound makes
    int64_t bytes;
    bool converts;
};

const EdgeCase kEdges[] = {
    // One band of 1-byte rows from 4 bytes of data: 64 MiB + 48 bytes of band and 16 for the band.
    {"one band at the bound", Kind::Raster, 8, 67108912, 1, 4, 67108912, 0, 0, 1, 67108912, true},
    {"one band past it", Kind::Raster, 8, 67108913, 1, 4, 67108913, 0, 0, 0, 0, false},
    // Empty bands of a picture without width count 16 bytes each.
    {"empty bands at the bound", Kind::Raster, 0, 4194308, 8, 4, 1, 0, 0, 4194308, 0, true},
    {"empty bands past it", Kind::Raster, 0, 4194309, 8, 4, 1, 0, 0, 0, 0, false},
    // Every byte of data allows 16 more.
    {"1 MiB of data at the bound", Kind::Raster, 8, 80 * 1048576 - 16, 1, kMiB, 80 * 1048576 - 16, 0, 0, 1,
     80 * kMiB - 16, true},
    {"1 MiB of data past it", Kind::Raster, 8, 80 * 1048576 - 15, 1, kMiB, 80 * 1048576 - 15, 0, 0, 0, 0, false},
    // Column bands grow with the arguments too: bytes a column, columns.
    {"tall columns at the bound", Kind::Column, 1, 1, 8, 4, 67108912, 0, 1, 1, 67108912, true},
    {"tall columns past it", Kind::Column, 1, 1, 8, 4, 67108913, 0, 1, 0, 0, false},
    {"wide bands at the bound", Kind::Column, 1, 1, 8, 4, 1, 67108912, 1, 1, 67108912, true},
    {"wide bands past it", Kind::Column, 1, 1, 8, 4, 1, 67108913, 1, 0, 0, false},
    {"short last band within", Kind::Column, 1, 16, 8, 4, 67108913, 0, 0, 1, 2, true},
};

TEST(OutputBound, EdgesOfTheBound) {
    for (const EdgeCase& c : kEdges) {
        SCOPED_TRACE(c.label);
        Bitmap bmp(Claim(c.width, c.height, c.bitCount, c.dataLength));
        for (long colour : {-1L, 0L}) {
            if (colour != -1 && c.bitCount == 1) continue;
            CStringArray bands = Prefilled();
            const long result = c.kind == Kind::Raster
                                    ? bmp.TransToRaster(bands, c.rowsOrBytesPerColumn, colour)
                                    : bmp.TransToColumn(bands, c.rowsOrBytesPerColumn, c.columnCount, c.fullLastBand,
                                                        colour);
            EXPECT_EQ(result, c.converts ? OPOS_SUCCESS : OPOS_E_ILLEGAL) << "colour " << colour;
            EXPECT_EQ(bands.GetSize(), c.bands);
            EXPECT_EQ(TotalBytes(bands), c.bytes);
        }
        // The protected conversions decide alike, and append nothing when refused.
        CStringArray bands = Prefilled();
        const long result = c.kind == Kind::Raster
                                ? bmp.TransToRasterMono(bands, c.rowsOrBytesPerColumn)
                                : bmp.TransToColumnMono(bands, c.rowsOrBytesPerColumn, c.columnCount, c.fullLastBand);
        EXPECT_EQ(result, c.converts ? OPOS_SUCCESS : OPOS_E_ILLEGAL);
        EXPECT_EQ(bands.GetSize(), 2 + c.bands);
    }
}

// ---------------------------------------------------------------------------
// Large real pictures, whole and with half their data, convert as before:
// the band count and sizes of the claim, and a first band equal to that of
// a small picture made of the same top rows.

TEST(OutputBound, LargePicturesWholeOrHalfConvertAsBefore) {
    const int32_t width = 832, height = 200000;
    for (uint16_t depth : {uint16_t{1}, uint16_t{4}, uint16_t{8}}) {
        const int64_t stride = ((int64_t{width} * depth + 31) / 32) * 4;
        for (int64_t share : {2, 1}) {  // half of the data, then all of it
            SCOPED_TRACE(std::to_string(depth) + " bits, data 1/" + std::to_string(share));
            const int64_t length = stride * height / share;
            const int64_t heldStride = length / height;
            // The top 24 rows are the last stored ones.
            Bitmap top(Claim(width, 24, depth, 24 * heldStride, length - 24 * heldStride));
            Bitmap big(Claim(width, height, depth, length));

            for (Kind kind : {Kind::Raster, Kind::Column}) {
                CStringArray bands, first;
                if (kind == Kind::Raster) {
                    ASSERT_EQ(big.TransToRaster(bands, 24, -1), OPOS_SUCCESS);
                    ASSERT_EQ(top.TransToRaster(first, 24, -1), OPOS_SUCCESS);
                } else {
                    ASSERT_EQ(big.TransToColumn(bands, 3, 0, 1, -1), OPOS_SUCCESS);
                    ASSERT_EQ(top.TransToColumn(first, 3, 0, 1, -1), OPOS_SUCCESS);
                }
                ASSERT_EQ(bands.GetSize(), (height + 23) / 24);
                EXPECT_EQ(TotalBytes(bands), int64_t{104} * bands.GetSize() * 24 - (kind == Kind::Raster ? 104 * 16 : 0));
                ASSERT_EQ(first.GetSize(), 1);
                EXPECT_TRUE(bands[0] == first[0]);
            }
        }
    }
}

}  // namespace
