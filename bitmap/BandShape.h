// Internal: which depths the conversions take, and the shape of the bands
// they make, written once for the band builders and for what the library
// tells its tool (tolvaric/Diagnostics.h).
#ifndef TOLVARIC_BITMAP_BANDSHAPE_H
#define TOLVARIC_BITMAP_BANDSHAPE_H

#include <cstdint>

namespace tolvaric {
namespace conv {

// Black and white takes the palette depths; colour planes need a palette of
// more than two entries to choose from.
inline bool Converts(long bitCount) { return bitCount == 1 || bitCount == 4 || bitCount == 8; }
inline bool HasColourPlanes(long bitCount) { return bitCount == 4 || bitCount == 8; }

// Bands of `rowsPerBand` rows, the last one the rows left.
inline int64_t BandCount(int64_t height, int64_t rowsPerBand) {
    return height / rowsPerBand + (height % rowsPerBand != 0);
}
inline int64_t BandRows(int64_t height, int64_t top, int64_t rowsPerBand) {
    return height - top < rowsPerBand ? height - top : rowsPerBand;
}

// A raster row holds a dot for every pixel of the width.
inline int64_t RasterBytesPerRow(int64_t width) { return width >= 1 ? (width + 7) / 8 : 0; }

// Past this many bytes a column is taller than any image, so the row count
// of a band cannot overflow.
constexpr int64_t kTallest = int64_t{1} << 32;

inline int64_t ColumnBandRows(int64_t bytesPerColumn) {
    return 8 * (bytesPerColumn < kTallest ? bytesPerColumn : kTallest);
}
// A column count of 0 means the width.
inline int64_t ColumnCount(int64_t width, int64_t columnCount) {
    return columnCount != 0 ? columnCount : (width > 0 ? width : 0);
}
// Bytes in each column of the band with `left` image rows from its top to
// the bottom of the picture: all of them but in the last band, which has
// what its rows need unless it is to be full.
inline int64_t ColumnBytes(int64_t left, int64_t bytesPerColumn, bool fullLastBand) {
    const int64_t bandRows = ColumnBandRows(bytesPerColumn);
    return (left > bandRows || fullLastBand) ? bytesPerColumn : ((left < bandRows ? left : bandRows) + 7) / 8;
}

// a * b and a + b for sizes (0 or more), held at 2^62, beyond any byte
// string, instead of wrapping.
constexpr int64_t kBeyondAnySize = int64_t{1} << 62;
inline int64_t SizeProduct(int64_t a, int64_t b) {
    if (a == 0 || b == 0) return 0;
    return a > kBeyondAnySize / b ? kBeyondAnySize : a * b;
}
inline int64_t SizeSum(int64_t a, int64_t b) { return a > kBeyondAnySize - b ? kBeyondAnySize : a + b; }

// What a conversion of a picture of height 1 or more would append, from
// the header and the arguments alone: the bytes of its bands and their
// number.
struct BandTotals {
    int64_t bytes = 0;
    int64_t count = 0;
};

inline BandTotals RasterTotals(int64_t width, int64_t height, int64_t rowsPerBand) {
    BandTotals t;
    if (height < 1 || rowsPerBand < 1) return t;
    t.count = BandCount(height, rowsPerBand);
    t.bytes = SizeProduct(RasterBytesPerRow(width), height);
    return t;
}

// `columns` as the bands have them (ColumnCount).
inline BandTotals ColumnTotals(int64_t height, int64_t bytesPerColumn, int64_t columns, bool fullLastBand) {
    BandTotals t;
    if (height < 1 || bytesPerColumn < 1) return t;
    const int64_t bandRows = ColumnBandRows(bytesPerColumn);
    t.count = BandCount(height, bandRows);
    const int64_t last = height - (t.count - 1) * bandRows;
    const int64_t perColumn =
        SizeSum(SizeProduct(bytesPerColumn, t.count - 1), ColumnBytes(last, bytesPerColumn, fullLastBand));
    t.bytes = SizeProduct(columns > 0 ? columns : 0, perColumn);
    return t;
}

// A truncated picture prints with a blank rest, but a tiny file can claim a
// picture of gigabytes: past 16 bytes of bands for each byte of bit data,
// plus 64 MiB, the claim is far beyond the data and the conversion is
// refused. Each band is charged as many bytes as an element of the array
// costs at least, so that millions of empty bands count too.
constexpr int64_t kOutputAllowance = int64_t{64} << 20;
constexpr int64_t kOutputPerDataByte = 16;
constexpr int64_t kBandCharge = 16;

inline bool WithinOutputBound(const BandTotals& totals, int64_t bitDataLength) {
    const int64_t charged = SizeSum(totals.bytes, SizeProduct(totals.count, kBandCharge));
    return charged <= SizeSum(SizeProduct(bitDataLength, kOutputPerDataByte), kOutputAllowance);
}

}  // namespace conv
}  // namespace tolvaric

#endif
