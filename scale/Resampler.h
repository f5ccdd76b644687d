// Internal: scaling of uncompressed BMP pixel rows, in plain C++ so that every
// platform builds it (the Windows build too, where tests hold it against the
// system's drawing layer). Not part of the exported interface.
//
// The pieces: Palette (target colour tables and the nearest-colour
// matchers), Geometry (which source pixels make a target pixel, per axis),
// Pixels (per-depth reads and writes), Kernels (the default mode and
// smoothing, and Stretch itself), Exact (the fast roads of exact doubling
// and halving) with Vector and kernels/ (their vector kernels).
#ifndef TOLVARIC_SCALE_RESAMPLER_H
#define TOLVARIC_SCALE_RESAMPLER_H

#include <cstdint>

#include "scale/Palette.h"

namespace tolvaric {
namespace resample {

// A source image: rows of bmp::RowStride(width, bitCount) bytes, `height` of them.
struct Image {
    const unsigned char* bits = nullptr;
    int32_t width = 0;             // > 0
    int32_t height = 0;            // rows, > 0
    bool topDown = false;          // the first stored row is the top of the picture
    int bitCount = 0;              // 1, 4, 8, 16 (5-5-5), 24 or 32: bmp::IsRgbBitCount
    const uint32_t* palette = nullptr;  // 1 << bitCount colours when bitCount <= 8
};

// Writes `source` scaled to width x height (both > 0) at `bitCount`, as
// bottom-up rows of bmp::RowStride(width, bitCount) bytes with zero fill,
// indices into Table(bitCount) for 8 bits or fewer.
//   Default mode: enlarging repeats pixels; where pixels are dropped, the
//   dropped ones are combined with a logical AND of their colours, so dark
//   wins. Which source pixels meet in a target pixel follows the Windows
//   drawing layer's default stretch exactly.
//   Smoothing: each target pixel is the area-weighted average of the source
//   pixels that fall on it.
// Then every pixel takes the nearest table entry. Scratch memory beyond
// about 2 GB is refused with std::bad_alloc before anything is allocated.
// Exact doublings and halvings take their fast roads (Exact.cpp), which give
// the same bytes, with the kernels of `vectorLevel` (0 scalar to 4 AVX-512,
// as platform::VectorLevel numbers them; the caller says what the processor
// has).
void Stretch(const Image& source, int32_t width, int32_t height, int bitCount, bool smooth,
             unsigned char* out, int vectorLevel);

}  // namespace resample
}  // namespace tolvaric

#endif
