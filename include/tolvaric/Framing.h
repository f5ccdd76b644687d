// Framing: the bands of a conversion wrapped in the bytes of a whole print
// job, with every size field taken from the band it stands before, so that
// a header can never disagree with its data.
//
// Presets, by their bytes (in hex; numbers little-endian, 16 bits):
//
//   raster  per band:  1D 76 30 00 xL xH yL yH, then the band
//                      x = bytes per row, y = rows of that band
//
//   column  at start:  1B 33 n            line spacing n = band height, 8 or 24 dots
//           per band:  1B 2A m nL nH, then the band, then 0A
//                      m = 01 (8-dot bands) or 21 (24-dot bands), or 00 and 20
//                      with single density; n = dot columns of that band
//           at end:    1B 32              default line spacing
//
//   graphics  per band, for each plane (black first, then the ink):
//                      1D 28 4C pL pH 30 70 30 01 01 c xL xH yL yH, then the
//                      plane's rows of that band, (x + 7) / 8 bytes a row
//                      c = 31 black, 32 the ink; x = dots across, y = rows;
//                      p = 10 + the plane's bytes (at most 65535)
//             then:    1D 28 4C 02 00 30 32   prints what was stored
//                      Both planes land on the same paper; a one-ink
//                      picture stores only the 31 plane.
//
// The job prefix comes first and the job suffix last (for example 1B 40
// before, to initialise the printer, and feed and cut bytes after).
//
// Band heights come from the printer's buffer: with maxBandBytes set, a
// band's header and data never exceed it. Raster bands take the most rows
// that fit, never more than asked; column bands are 24 dots high when asked
// and they fit, else 8. Column bands are always whole (the last one too),
// since the command takes whole bands only. Graphics bands count every
// store of the band with its print command, and take no more rows than p
// holds; both planes of a band have the same rows.
//
// Two inks print as two inks only with the graphics preset: the raster and
// column presets have no way to choose an ink, so a two-ink job under them
// is refused (FrameStatus::TwoInksNeedGraphics). One plane of a two-ink
// picture (its `color`, no `ink`) frames under any preset.
#ifndef TOLVARIC_FRAMING_H
#define TOLVARIC_FRAMING_H

#include "tolvaric/ByteString.h"
#include "tolvaric/Export.h"

class CPtrTransBitmap;

namespace tolvaric {

enum class FramePreset { Raster, Column, Graphics };

// Column images: double density prints one dot per column; single density
// prints every column two dots wide.
enum class ColumnDensity { Double, Single };

struct FrameOptions {
    FramePreset preset = FramePreset::Raster;
    long rowsPerBand = 24;     // raster: the most image rows in a band
    long bytesPerColumn = 3;   // column: 3 (24-dot bands) or 1 (8-dot bands)
    long columnCount = 0;      // column: dot columns a band, 0 for the image width
    ColumnDensity density = ColumnDensity::Double;
    long color = -1;           // -1 black and white, else the colour value of a plane
    // Two inks: the colour value of the plane printed in the second ink, -1
    // for none. With an ink, `color` -1 is every dark dot that is not the
    // ink, so the planes never overlap.
    long ink = -1;
    long maxBandBytes = 0;     // the most bytes of one band's header and data; 0 for no limit
    CString jobPrefix;
    CString jobSuffix;
};

// One code per failure; FrameStatusText says what each means. The values
// are the C interface's TOLVARIC_FRAME_ codes.
enum class FrameStatus {
    Ok = 0,
    NoImage = 1,            // no image is held
    BadRowsPerBand = 2,     // raster rows a band below 1
    BadBytesPerColumn = 3,  // column preset with other than 1 or 3 bytes a column
    BadColumnCount = 4,     // column count negative, or narrower than the image
    BadMaxBandBytes = 5,    // maxBandBytes negative
    NoDots = 6,             // the image is less than one dot wide
    TooWide = 7,            // more than 65535 bytes a row (raster) or columns (column)
    BandTooTall = 8,        // a raster band of more than 65535 rows
    BufferTooSmall = 9,     // maxBandBytes leaves no room for one row, or one 8-dot band
    BandTooLarge = 10,      // a band given to FrameBands does not fit maxBandBytes
    BandMismatch = 11,      // a band given to FrameBands is not whole rows or columns
    ConversionFailed = 12,  // the conversion refused (its result is passed out)
    NoBands = 13,           // the conversion gave no band (bit depth, or no rows)
    JobTooLarge = 14,       // the job would pass 2 GiB
    // 15 and 16 are the C interface's own (a bad argument, no memory).
    TwoInksNeedGraphics = 17,  // an ink plane under the raster or column preset
};

// The text of a code, for messages; never null.
TOLVARIC_API const char* FrameStatusText(FrameStatus status);

// The band geometry chosen for an image, before converting.
struct FramePlan {
    long bytesPerRow = 0;     // raster
    long rowsPerBand = 0;     // rows a band holds: raster as chosen, column 8 x bytesPerColumn
    long bytesPerColumn = 0;  // column: 1 or 3, as chosen
    long columns = 0;         // column: dot columns a band
    long headerBytes = 0;     // what framing adds to each band: 8 raster, 6 column (its line feed too),
                              // graphics 15 a plane and 7 for the print
    long planes = 1;          // graphics: 2 with an ink
    long jobBytes = 0;        // what it adds to the job: prefix, suffix, and 5 for the column spacing
};

// Chooses the band geometry of a width x height image for `options`.
TOLVARIC_API FrameStatus PlanFrame(long width, long height, const FrameOptions& options, FramePlan& plan);

// The whole job for bands made by the plan's conversion (raster rows of
// plan.bytesPerRow bytes, or full column bands of plan.bytesPerColumn bytes
// a column). `job` is emptied first and holds the job only on Ok.
TOLVARIC_API FrameStatus FrameBands(const CStringArray& bands, const FrameOptions& options, const FramePlan& plan,
                                    CString& job);
// The same for a two-ink picture: `inkBands` the ink plane's bands, band
// for band as tall as `bands` (the black plane). Only the graphics preset
// takes them; empty ink bands frame as FrameBands above.
TOLVARIC_API FrameStatus FrameBands(const CStringArray& bands, const CStringArray& inkBands,
                                    const FrameOptions& options, const FramePlan& plan, CString& job);

// Plans, converts the held image and frames its bands. `bands`, when given,
// receives the bands framed (for a preview; with an ink, the black plane's
// bands, then the ink's); `conversionResult`, when given,
// the conversion's result code. May throw std::bad_alloc, as the
// conversions do.
TOLVARIC_API FrameStatus FrameJob(CPtrTransBitmap& bitmap, const FrameOptions& options, CString& job,
                                  CStringArray* bands = nullptr, long* conversionResult = nullptr);

}  // namespace tolvaric

#endif
