// The six conversion operations: argument checks and the choice of
// classifier; the bands themselves are made by RasterBands and ColumnBands.
// Each operation is one function over a band sink, which the class and the
// C interface both call.
#include "bitmap/Conversion.h"

#include "bitmap/BandShape.h"
#include "bitmap/DotClassifier.h"
#include "tolvaric/PtrTransBitmap.h"

using namespace tolvaric;

namespace {

// What a conversion did; each operation turns it into its own result.
enum class Made { kDone, kDepthNotTaken, kTooLarge };

Made ColumnMono(const CString& info, const CString& bits, conv::BandSink& sink, long bytesPerColumn,
                long columnCount, int fullLastBand) {
    const conv::Picture p = conv::ReadPicture(info, bits);
    if (!conv::Converts(p.bitCount)) return Made::kDepthNotTaken;
    if (p.height < 1) return Made::kDone;
    return conv::AppendColumnBands(sink, p, conv::DotClassifier::BlackAndWhite(p), bytesPerColumn,
                                   conv::ColumnCount(p.width, columnCount), fullLastBand != 0)
               ? Made::kDone : Made::kTooLarge;
}

Made ColumnColour(const CString& info, const CString& bits, conv::BandSink& sink, long bytesPerColumn,
                  long columnCount, int fullLastBand, long color) {
    const conv::Picture p = conv::ReadPicture(info, bits);
    if (!conv::HasColourPlanes(p.bitCount)) return Made::kDepthNotTaken;
    if (p.height < 1) return Made::kDone;
    return conv::AppendColumnBands(sink, p, conv::DotClassifier::ColourPlane(p, color), bytesPerColumn,
                                   conv::ColumnCount(p.width, columnCount), fullLastBand != 0)
               ? Made::kDone : Made::kTooLarge;
}

Made RasterMono(const CString& info, const CString& bits, conv::BandSink& sink, long rowsPerBand) {
    const conv::Picture p = conv::ReadPicture(info, bits);
    if (!conv::Converts(p.bitCount)) return Made::kDepthNotTaken;
    if (p.height < 1) return Made::kDone;
    // Stops at the width: the fill of a row never prints.
    return conv::AppendRasterBands(sink, p, conv::DotClassifier::BlackAndWhite(p), rowsPerBand)
               ? Made::kDone : Made::kTooLarge;
}

Made RasterColour(const CString& info, const CString& bits, conv::BandSink& sink, long rowsPerBand, long color) {
    const conv::Picture p = conv::ReadPicture(info, bits);
    if (!conv::HasColourPlanes(p.bitCount)) return Made::kDepthNotTaken;
    if (p.height < 1) return Made::kDone;
    // Stops at the width too: a row's padding selects palette entry 0,
    // whose dots past the picture's edge nobody wants.
    return conv::AppendRasterBands(sink, p, conv::DotClassifier::ColourPlane(p, color), rowsPerBand)
               ? Made::kDone : Made::kTooLarge;
}

// The inner result is dropped on purpose: callers rely on OPOS_SUCCESS and an
// empty array for a depth the conversion cannot take (24 bits, say). Only
// bands far beyond the data are refused.
long PublicResult(Made made) { return made == Made::kTooLarge ? OPOS_E_ILLEGAL : OPOS_SUCCESS; }

}  // namespace

namespace tolvaric {
namespace conv {

long TransToColumn(const CString& info, const CString& bits, BandSink& sink, long bytesPerColumn,
                   long columnCount, int fullLastBand, long color) {
    sink.Clear();
    if (bytesPerColumn < 1 || columnCount < 0 || bits.IsEmpty()) return OPOS_E_ILLEGAL;
    return PublicResult(IsBlackAndWhite(color)
                            ? ColumnMono(info, bits, sink, bytesPerColumn, columnCount, fullLastBand)
                            : ColumnColour(info, bits, sink, bytesPerColumn, columnCount, fullLastBand, color));
}

long TransToColumnMono(const CString& info, const CString& bits, BandSink& sink, long bytesPerColumn,
                       long columnCount, int fullLastBand) {
    if (bytesPerColumn < 1 || columnCount < 0) return OPOS_E_ILLEGAL;
    // Success for a depth it cannot take, where TransToRasterMono refuses the
    // same depth: derived classes that call this protected conversion rely on it.
    return ColumnMono(info, bits, sink, bytesPerColumn, columnCount, fullLastBand) == Made::kTooLarge
               ? OPOS_E_ILLEGAL : OPOS_SUCCESS;
}

long TransToColumnColor(const CString& info, const CString& bits, BandSink& sink, long bytesPerColumn,
                        long columnCount, int fullLastBand, long color) {
    if (bytesPerColumn < 1 || columnCount < 0) return OPOS_E_ILLEGAL;
    return ColumnColour(info, bits, sink, bytesPerColumn, columnCount, fullLastBand, color) == Made::kDone
               ? OPOS_SUCCESS : OPOS_E_ILLEGAL;
}

long TransToRaster(const CString& info, const CString& bits, BandSink& sink, long rowsPerBand, long color) {
    sink.Clear();
    if (rowsPerBand < 1 || bits.IsEmpty()) return OPOS_E_ILLEGAL;
    return PublicResult(IsBlackAndWhite(color) ? RasterMono(info, bits, sink, rowsPerBand)
                                               : RasterColour(info, bits, sink, rowsPerBand, color));
}

long TransToRasterMono(const CString& info, const CString& bits, BandSink& sink, long rowsPerBand) {
    if (rowsPerBand < 1) return OPOS_E_ILLEGAL;
    return RasterMono(info, bits, sink, rowsPerBand) == Made::kDone ? OPOS_SUCCESS : OPOS_E_ILLEGAL;
}

long TransToRasterColor(const CString& info, const CString& bits, BandSink& sink, long rowsPerBand, long color) {
    if (rowsPerBand < 1) return OPOS_E_ILLEGAL;
    return RasterColour(info, bits, sink, rowsPerBand, color) == Made::kDone ? OPOS_SUCCESS : OPOS_E_ILLEGAL;
}

}  // namespace conv
}  // namespace tolvaric

long CPtrTransBitmap::TransToColumn(CStringArray& bands, long bytesPerColumn, long columnCount, int fullLastBand,
                                    long color) {
    conv::ArraySink sink(bands);
    return conv::TransToColumn(m_strInfo, m_strBitData, sink, bytesPerColumn, columnCount, fullLastBand, color);
}

long CPtrTransBitmap::TransToColumnMono(CStringArray& bands, long bytesPerColumn, long columnCount,
                                        int fullLastBand) {
    conv::ArraySink sink(bands);
    return conv::TransToColumnMono(m_strInfo, m_strBitData, sink, bytesPerColumn, columnCount, fullLastBand);
}

long CPtrTransBitmap::TransToColumnColor(CStringArray& bands, long bytesPerColumn, long columnCount,
                                         int fullLastBand, long color) {
    conv::ArraySink sink(bands);
    return conv::TransToColumnColor(m_strInfo, m_strBitData, sink, bytesPerColumn, columnCount, fullLastBand,
                                    color);
}

long CPtrTransBitmap::TransToRaster(CStringArray& bands, long rowsPerBand, long color) {
    conv::ArraySink sink(bands);
    return conv::TransToRaster(m_strInfo, m_strBitData, sink, rowsPerBand, color);
}

long CPtrTransBitmap::TransToRasterMono(CStringArray& bands, long rowsPerBand) {
    conv::ArraySink sink(bands);
    return conv::TransToRasterMono(m_strInfo, m_strBitData, sink, rowsPerBand);
}

long CPtrTransBitmap::TransToRasterColor(CStringArray& bands, long rowsPerBand, long color) {
    conv::ArraySink sink(bands);
    return conv::TransToRasterColor(m_strInfo, m_strBitData, sink, rowsPerBand, color);
}
