// Not stable interface: helpers for the tolvaric tool, which may change or go in any release.
//
// What the library knows about an image and its bands, told to the tool so
// that the tool never works it out again: why a load refuses an image, how
// the held blocks are laid out, the shape of each band, and the units of
// the map modes.
#ifndef TOLVARIC_DIAGNOSTICS_H
#define TOLVARIC_DIAGNOSTICS_H

#include <cstdint>
#include <string>

#include "tolvaric/ByteString.h"
#include "tolvaric/Export.h"

namespace tolvaric {
namespace diagnostics {

// Why a load refuses an image: the rules of SetBitmap, in the order it
// applies them. The load itself decides by these.
enum class Refusal {
    None,                // the image loads
    NotReadWhole,        // the file gave fewer bytes than its length
    NoData,              // no bytes at all (a null pointer)
    TooShort,            // 14 bytes or fewer: no room for anything after the file header
    TooLong,             // more bytes than a byte string holds
    OffBitsInFileHeader, // the bit data would start inside the file header
    NoBitData,           // the bit data would start at or past the end
    NoHeaderSize,        // the info block cannot hold the header's size
    UnknownHeaderSize,   // a header size other than 12 or 16 and more
    HeaderPastBlock,     // the header is longer than the info block
    NotBM,               // the first two bytes are not "BM"
    SizeMismatch,        // the file header's size is not the image's length
    Compressed,          // run-length or bit-field data
};

struct LoadVerdict {
    Refusal refusal = Refusal::None;
    uint64_t found = 0;  // the value that breaks the rule
    uint64_t limit = 0;  // what it is held against
};

// The first rule of SetBitmap(data, length, extended) that these bytes
// break, found by the same checks.
TOLVARIC_API LoadVerdict CheckLoad(const char* data, long length);
// One line in words, with the verdict's numbers; empty for Refusal::None.
TOLVARIC_API std::string Describe(const LoadVerdict& verdict);

// How the held info block and bit data of a CPtrTransBitmap are read.
struct HeldLayout {
    long headerSize = 0;
    bool core = false;      // the 12-byte core header
    long bitDataLength = 0;
    long rowStride = 0;     // bytes from one stored row to the next as the conversions read them; 0 without rows
};
TOLVARIC_API HeldLayout DescribeHeld(const CString& info, const CString& bitData);

// Whether the conversions make bands of an image of this depth: in black
// and white (`color` -1) or as the plane of one palette colour.
TOLVARIC_API bool Converts(long bitCount, long color);
// Whether any palette entry of the held info block gives dots in the plane
// of `color`.
TOLVARIC_API bool HasPlaneColour(const CString& info, long color);

// Band `index` of a conversion of a width x height image (height 1 or more).
struct BandShape {
    long rows = 0;            // image rows the band carries
    long bytesPerRow = 0;     // raster: bytes in each row
    long columns = 0;         // column: dot columns
    long bytesPerColumn = 0;  // column: bytes in each column
};
TOLVARIC_API BandShape RasterBandShape(long width, long height, long rowsPerBand, long index);
TOLVARIC_API BandShape ColumnBandShape(long width, long height, long bytesPerColumn, long columnCount,
                                       int fullLastBand, long index);

// What a conversion of a width x height image makes in all: the bytes of
// its bands and their number (none for a height below 1).
struct BandTotals {
    uint64_t bytes = 0;
    uint64_t count = 0;
};
TOLVARIC_API BandTotals RasterBandTotals(long width, long height, long rowsPerBand);
TOLVARIC_API BandTotals ColumnBandTotals(long width, long height, long bytesPerColumn, long columnCount,
                                         int fullLastBand);
// Whether a conversion makes bands of these totals from `bitDataLength`
// bytes of bit data; past this bound it refuses with OPOS_E_ILLEGAL.
TOLVARIC_API bool WithinConversionBound(const BandTotals& totals, long bitDataLength);

// Bytes of the bit data that StretchData makes for a width x height image.
TOLVARIC_API uint64_t ScaledBitDataBytes(long width, long height, long bitCount);

// Map-mode units in one inch, as DotToMap and MapToDot count them; 0 for
// dots and for modes that do not exist.
TOLVARIC_API long UnitsPerInch(long mapMode);

}  // namespace diagnostics
}  // namespace tolvaric

#endif
