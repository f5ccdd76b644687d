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

}  // namespace conv
}  // namespace tolvaric

#endif
