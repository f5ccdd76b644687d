// Internal: scaling of uncompressed BMP pixel rows, in plain C++ so that every
// platform builds it (the Windows build too, where tests hold it against the
// system's drawing layer). Not part of the exported interface.
#ifndef TOLVARIC_BITMAP_RESAMPLER_H
#define TOLVARIC_BITMAP_RESAMPLER_H

#include <cstdint>

namespace tolvaric {
namespace resample {

// Colours are 0xXXRRGGBB: red, green, blue as in a COLORREF turned round, and
// XX the fourth byte of a 32-bit pixel (0 for every other depth).

// A source image: rows of RowStride(width, bitCount) bytes, `height` of them.
struct Image {
    const unsigned char* bits = nullptr;
    int32_t width = 0;             // > 0
    int32_t height = 0;            // rows, > 0
    bool topDown = false;          // the first stored row is the top of the picture
    int bitCount = 0;              // 1, 4, 8, 16 (5-5-5), 24 or 32
    const uint32_t* palette = nullptr;  // 1 << bitCount colours when bitCount <= 8
};

bool IsSupportedBitCount(int bitCount);

// Bytes of one stored row: whole 32-bit words.
inline uint64_t RowStride(int64_t width, int bitCount) {
    return (static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) + 31) / 32 * 4;
}

// The colour table that goes with a scaled image of this depth: the one the
// Windows drawing layer writes (black and white; the 16 VGA colours; the 20
// system colours around an 8 x 8 x 4 colour cube). None above 8 bits.
int TableEntries(int bitCount);
const uint32_t* Table(int bitCount);

// Writes `source` scaled to width x height (both > 0) at `bitCount`, as
// bottom-up rows of RowStride(width, bitCount) bytes with zero fill, indices
// into Table(bitCount) for 8 bits or fewer.
//   Default mode: enlarging repeats pixels; where pixels are dropped, the
//   dropped ones are combined with a logical AND of their colours, so dark
//   wins. Which source pixels meet in a target pixel follows the Windows
//   drawing layer's default stretch exactly.
//   Smoothing: each target pixel is the area-weighted average of the source
//   pixels that fall on it.
// Then every pixel takes the nearest table entry. Scratch memory beyond
// about 2 GB is refused with std::bad_alloc before anything is allocated.
void Stretch(const Image& source, int32_t width, int32_t height, int bitCount, bool smooth,
             unsigned char* out);

// The nearest entry of Table(bitCount) for a colour (1, 4 or 8 bits), as the
// scaled image gets it: exact for 1 and 4 bits; for 8 bits the colour is
// first reduced to 5 bits a channel, as the drawing layer does.
int NearestEntry(int bitCount, uint32_t colour);

}  // namespace resample
}  // namespace tolvaric

#endif
