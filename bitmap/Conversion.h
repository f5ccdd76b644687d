// Internal: the six band conversions of a held image (its info block and
// bit data), each writing through a band sink. CPtrTransBitmap's operations
// are these over an ArraySink; the C interface calls the public two over
// its reused BandBuffer. Results are the class operations' results. Not
// part of the exported interface.
#ifndef TOLVARIC_BITMAP_CONVERSION_H
#define TOLVARIC_BITMAP_CONVERSION_H

#include "bitmap/BandSink.h"
#include "tolvaric/ByteString.h"

namespace tolvaric {
namespace conv {

// The public pair empties the sink first; the others append to it.
long TransToColumn(const CString& info, const CString& bits, BandSink& sink, long bytesPerColumn,
                   long columnCount, int fullLastBand, long color);
long TransToColumnMono(const CString& info, const CString& bits, BandSink& sink, long bytesPerColumn,
                       long columnCount, int fullLastBand);
long TransToColumnColor(const CString& info, const CString& bits, BandSink& sink, long bytesPerColumn,
                        long columnCount, int fullLastBand, long color);
long TransToRaster(const CString& info, const CString& bits, BandSink& sink, long rowsPerBand, long color);
long TransToRasterMono(const CString& info, const CString& bits, BandSink& sink, long rowsPerBand);
long TransToRasterColor(const CString& info, const CString& bits, BandSink& sink, long rowsPerBand, long color);

}  // namespace conv
}  // namespace tolvaric

#endif
