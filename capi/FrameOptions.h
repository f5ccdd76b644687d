// Internal: the C frame options as the framing takes them, for every C
// entry that frames a job (the core's and the picture library's).
#ifndef TOLVARIC_CAPI_FRAMEOPTIONS_H
#define TOLVARIC_CAPI_FRAMEOPTIONS_H

#include <cstddef>

#include "tolvaric/ByteString.h"
#include "tolvaric/Framing.h"
#include "tolvaric/tolvaric.h"

namespace tolvaric {
namespace capi {

// A known preset, and each byte string whole: a null pointer only with no
// bytes, and no more than a byte string's 32-bit length.
inline bool ValidFrameOptions(const tolvaric_frame_options& in) {
    const auto taken = [](const void* bytes, std::size_t length) {
        return (bytes || length == 0) && length <= 0x7FFFFFFF;
    };
    return (in.preset == TOLVARIC_FRAME_RASTER || in.preset == TOLVARIC_FRAME_COLUMN ||
            in.preset == TOLVARIC_FRAME_GRAPHICS) &&
           taken(in.job_prefix, in.job_prefix_length) && taken(in.job_suffix, in.job_suffix_length);
}

// Options that ValidFrameOptions takes; no ink. May throw std::bad_alloc.
inline FrameOptions FrameOptionsOf(const tolvaric_frame_options& in) {
    const auto bytes = [](const void* p, std::size_t n) {
        return n ? CString(static_cast<const char*>(p), static_cast<int>(n)) : CString();
    };
    FrameOptions out;
    out.preset = in.preset == TOLVARIC_FRAME_RASTER   ? FramePreset::Raster
                 : in.preset == TOLVARIC_FRAME_COLUMN ? FramePreset::Column
                                                      : FramePreset::Graphics;
    out.rowsPerBand = in.rows_per_band;
    out.bytesPerColumn = in.bytes_per_column;
    out.columnCount = in.column_count;
    out.density = in.single_density ? ColumnDensity::Single : ColumnDensity::Double;
    out.color = in.color;
    out.maxBandBytes = in.max_band_bytes;
    out.jobPrefix = bytes(in.job_prefix, in.job_prefix_length);
    out.jobSuffix = bytes(in.job_suffix, in.job_suffix_length);
    return out;
}

}  // namespace capi
}  // namespace tolvaric

#endif
