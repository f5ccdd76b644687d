// What the library tells its tool about held images and their bands, from
// the same rules and arithmetic that loading and the conversions use.
#include "tolvaric/Diagnostics.h"

#include "base/BmpLayout.h"
#include "bitmap/BandShape.h"
#include "bitmap/DotClassifier.h"

namespace tolvaric {
namespace diagnostics {

// Answers questions about a held image or a planned conversion without making any bands. Some
// functions parse the info block through the readers the conversions use; the others work on plain
// sizes passed in, so no image need be held. Nothing is kept between calls. Band totals come from
// the raster or column function and can then be passed to the bound check with the bit data
// length.
HeldLayout DescribeHeld(const CString& info, const CString& bitData) {
    const bmp::InfoView view = bmp::ReadInfo(info);
    HeldLayout layout;
    layout.headerSize = static_cast<long>(view.headerSize);
    layout.core = view.core;
    layout.bitDataLength = bitData.GetLength();
    layout.rowStride = static_cast<long>(conv::ReadPicture(info, bitData).stride);
    return layout;
}

bool Converts(long bitCount, long color) {
    return conv::IsBlackAndWhite(color) ? conv::Converts(bitCount) : conv::HasColourPlanes(bitCount);
}

// An empty bit string is enough, since the classifier reads only the colour table inside `info`.
// The picture's `bits` pointer must not be used here: its string is gone after this statement.
bool HasPlaneColour(const CString& info, long color) {
    const conv::Picture p = conv::ReadPicture(info, CString());
    if (!conv::HasColourPlanes(p.bitCount)) return false;
    const conv::DotClassifier c = conv::DotClassifier::ColourPlane(p, color);
    for (unsigned char printed : c.printed)
        if (printed) return true;
    return false;
}

BandShape RasterBandShape(long width, long height, long rowsPerBand, long index) {
    BandShape shape;
    // Widened before multiplying, so a large index cannot overflow a 32-bit long.
    shape.rows = static_cast<long>(conv::BandRows(height, int64_t{index} * rowsPerBand, rowsPerBand));
    shape.bytesPerRow = static_cast<long>(conv::RasterBytesPerRow(width));
    return shape;
}

BandShape ColumnBandShape(long width, long height, long bytesPerColumn, long columnCount, int fullLastBand,
                          long index) {
    const int64_t bandRows = conv::ColumnBandRows(bytesPerColumn);
    const int64_t top = index * bandRows;
    BandShape shape;
    shape.rows = static_cast<long>(conv::BandRows(height, top, bandRows));
    shape.columns = static_cast<long>(conv::ColumnCount(width, columnCount));
    // Takes the rows left from this band's top: at height 50 with 24-row bands, band 2 starts at
    // row 48 and passes 2.
    shape.bytesPerColumn = static_cast<long>(conv::ColumnBytes(height - top, bytesPerColumn, fullLastBand != 0));
    return shape;
}

namespace {

// Totals past any byte string are held there: beyond the bound all the same.
int64_t Held(uint64_t v) {
    // Compared while still unsigned, because a huge total cast first could turn negative and seem
    // small.
    return v < static_cast<uint64_t>(conv::kBeyondAnySize) ? static_cast<int64_t>(v) : conv::kBeyondAnySize;
}

BandTotals Exported(const conv::BandTotals& t) {
    BandTotals out;
    out.bytes = static_cast<uint64_t>(t.bytes);
    out.count = static_cast<uint64_t>(t.count);
    return out;
}

}  // namespace

BandTotals RasterBandTotals(long width, long height, long rowsPerBand) {
    return Exported(conv::RasterTotals(width, height, rowsPerBand));
}

BandTotals ColumnBandTotals(long width, long height, long bytesPerColumn, long columnCount, int fullLastBand) {
    return Exported(
        conv::ColumnTotals(height, bytesPerColumn, conv::ColumnCount(width, columnCount), fullLastBand != 0));
}

bool WithinConversionBound(const BandTotals& totals, long bitDataLength) {
    return conv::WithinOutputBound({Held(totals.bytes), Held(totals.count)}, bitDataLength);
}

uint64_t ScaledBitDataBytes(long width, long height, long bitCount) {
    // A negative height counts as 0 rows; cast directly, it would become an enormous unsigned
    // factor.
    return bmp::RowStride(width, bitCount) * static_cast<uint64_t>(height < 0 ? 0 : height);
}

}  // namespace diagnostics
}  // namespace tolvaric
