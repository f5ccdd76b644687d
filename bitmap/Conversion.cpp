// The six conversion operations: argument checks and the choice of
// classifier; the bands themselves are made by RasterBands and ColumnBands.
#include <climits>
#include <new>
#include <utility>

#include "bitmap/BandShape.h"
#include "bitmap/DotClassifier.h"
#include "tolvaric/PtrTransBitmap.h"

using namespace tolvaric;

namespace tolvaric {
namespace conv {

CString MakeBand(int64_t size) {
    if (size > INT_MAX - 1) throw std::bad_alloc();
    return CString('\0', static_cast<int>(size));
}

CString MakeUnclearedBand(int64_t size) {
    if (size > INT_MAX - 1) throw std::bad_alloc();
    CString band;
    if (size > 0) band.GetBufferSetLength(static_cast<int>(size));
    return band;
}

BandSink::BandSink(CStringArray& bands, int64_t count) : bands_(bands), base_(bands.GetSize()) {
    if (count > INT_MAX - base_) throw std::bad_alloc();
    count_ = static_cast<int>(count);
    bands_.SetSize(base_ + count_);
}

BandSink::~BandSink() {
    if (done_ < count_) bands_.SetSize(base_ + done_);  // a band failed: keep the finished ones only
}

void BandSink::Put(CString&& band) { bands_[base_ + done_++] = std::move(band); }

}  // namespace conv
}  // namespace tolvaric

namespace {

// What a conversion did; each operation turns it into its own result.
enum class Made { kDone, kDepthNotTaken, kTooLarge };

Made ColumnMono(const CString& info, const CString& bits, CStringArray& bands, long bytesPerColumn,
                long columnCount, int fullLastBand) {
    const conv::Picture p = conv::ReadPicture(info, bits);
    if (!conv::Converts(p.bitCount)) return Made::kDepthNotTaken;
    if (p.height < 1) return Made::kDone;
    return conv::AppendColumnBands(bands, p, conv::DotClassifier::BlackAndWhite(p), bytesPerColumn,
                                   conv::ColumnCount(p.width, columnCount), fullLastBand != 0)
               ? Made::kDone : Made::kTooLarge;
}

Made ColumnColour(const CString& info, const CString& bits, CStringArray& bands, long bytesPerColumn,
                  long columnCount, int fullLastBand, long color) {
    const conv::Picture p = conv::ReadPicture(info, bits);
    if (!conv::HasColourPlanes(p.bitCount)) return Made::kDepthNotTaken;
    if (p.height < 1) return Made::kDone;
    return conv::AppendColumnBands(bands, p, conv::DotClassifier::ColourPlane(p, color), bytesPerColumn,
                                   conv::ColumnCount(p.width, columnCount), fullLastBand != 0)
               ? Made::kDone : Made::kTooLarge;
}

Made RasterMono(const CString& info, const CString& bits, CStringArray& bands, long rowsPerBand) {
    const conv::Picture p = conv::ReadPicture(info, bits);
    if (!conv::Converts(p.bitCount)) return Made::kDepthNotTaken;
    if (p.height < 1) return Made::kDone;
    // Black and white stops at the width: the fill of a row never prints.
    return conv::AppendRasterBands(bands, p, conv::DotClassifier::BlackAndWhite(p), rowsPerBand, p.width)
               ? Made::kDone : Made::kTooLarge;
}

Made RasterColour(const CString& info, const CString& bits, CStringArray& bands, long rowsPerBand, long color) {
    const conv::Picture p = conv::ReadPicture(info, bits);
    if (!conv::HasColourPlanes(p.bitCount)) return Made::kDepthNotTaken;
    if (p.height < 1) return Made::kDone;
    // A colour plane decides every dot of the last byte of a row, the ones
    // past the width included, from what the row holds there.
    const int64_t bytesPerRow = conv::RasterBytesPerRow(p.width);
    return conv::AppendRasterBands(bands, p, conv::DotClassifier::ColourPlane(p, color), rowsPerBand, 8 * bytesPerRow)
               ? Made::kDone : Made::kTooLarge;
}

// The inner result is dropped on purpose: callers rely on OPOS_SUCCESS and an
// empty array for a depth the conversion cannot take (24 bits, say). Only
// bands far beyond the data are refused.
long PublicResult(Made made) { return made == Made::kTooLarge ? OPOS_E_ILLEGAL : OPOS_SUCCESS; }

}  // namespace

long CPtrTransBitmap::TransToColumn(CStringArray& bands, long bytesPerColumn, long columnCount, int fullLastBand,
                                    long color) {
    bands.SetSize(0);
    if (bytesPerColumn < 1 || columnCount < 0 || m_strBitData.IsEmpty()) return OPOS_E_ILLEGAL;
    return PublicResult(conv::IsBlackAndWhite(color)
                            ? ColumnMono(m_strInfo, m_strBitData, bands, bytesPerColumn, columnCount, fullLastBand)
                            : ColumnColour(m_strInfo, m_strBitData, bands, bytesPerColumn, columnCount,
                                           fullLastBand, color));
}

long CPtrTransBitmap::TransToColumnMono(CStringArray& bands, long bytesPerColumn, long columnCount,
                                        int fullLastBand) {
    if (bytesPerColumn < 1 || columnCount < 0) return OPOS_E_ILLEGAL;
    // Success for a depth it cannot take, where TransToRasterMono refuses the
    // same depth: derived classes that call this protected conversion rely on it.
    return ColumnMono(m_strInfo, m_strBitData, bands, bytesPerColumn, columnCount, fullLastBand) == Made::kTooLarge
               ? OPOS_E_ILLEGAL : OPOS_SUCCESS;
}

long CPtrTransBitmap::TransToColumnColor(CStringArray& bands, long bytesPerColumn, long columnCount,
                                         int fullLastBand, long color) {
    if (bytesPerColumn < 1 || columnCount < 0) return OPOS_E_ILLEGAL;
    return ColumnColour(m_strInfo, m_strBitData, bands, bytesPerColumn, columnCount, fullLastBand, color) ==
                   Made::kDone
               ? OPOS_SUCCESS : OPOS_E_ILLEGAL;
}

long CPtrTransBitmap::TransToRaster(CStringArray& bands, long rowsPerBand, long color) {
    bands.SetSize(0);
    if (rowsPerBand < 1 || m_strBitData.IsEmpty()) return OPOS_E_ILLEGAL;
    return PublicResult(conv::IsBlackAndWhite(color) ? RasterMono(m_strInfo, m_strBitData, bands, rowsPerBand)
                                                     : RasterColour(m_strInfo, m_strBitData, bands, rowsPerBand, color));
}

long CPtrTransBitmap::TransToRasterMono(CStringArray& bands, long rowsPerBand) {
    if (rowsPerBand < 1) return OPOS_E_ILLEGAL;
    return RasterMono(m_strInfo, m_strBitData, bands, rowsPerBand) == Made::kDone ? OPOS_SUCCESS : OPOS_E_ILLEGAL;
}

long CPtrTransBitmap::TransToRasterColor(CStringArray& bands, long rowsPerBand, long color) {
    if (rowsPerBand < 1) return OPOS_E_ILLEGAL;
    return RasterColour(m_strInfo, m_strBitData, bands, rowsPerBand, color) == Made::kDone ? OPOS_SUCCESS
                                                                                           : OPOS_E_ILLEGAL;
}
