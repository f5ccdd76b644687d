// Internal: per-depth pixel access of a scaling: reading the pixels of
// source rows, and writing target rows at the target's depth.
#ifndef TOLVARIC_SCALE_PIXELS_H
#define TOLVARIC_SCALE_PIXELS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/BmpLayout.h"
#include "base/LittleEndian.h"
#include "scale/Palette.h"
#include "scale/Resampler.h"

namespace tolvaric {
namespace resample {

inline uint32_t Expand5(uint32_t v) { return v << 3 | v >> 2; }

// The four bytes of a colour in four 16-bit lanes (blue at bit 0, green 16,
// red 32, the fourth byte 48), where sums of up to 256 of them cannot carry
// into each other.
inline uint64_t SpreadChannels(uint32_t c) {
    uint64_t v = c;
    v = (v | v << 16) & 0x0000FFFF0000FFFFull;
    return (v | v << 8) & 0x00FF00FF00FF00FFull;
}

inline const unsigned char* SourceRow(const Image& image, int32_t y) {
    const int32_t stored = image.topDown ? y : image.height - 1 - y;
    return image.bits + static_cast<uint64_t>(stored) * bmp::RowStride(image.width, image.bitCount);
}

// Calls body(fetch), where fetch(row, i) gives pixel i of a stored row as a
// cell: through `palette` (already in cell form) for indexed depths, through
// `convert` of the colour for the others. One instance for each depth keeps
// the pixel loops free of depth tests.
template <typename Cell, typename Convert, typename Body>
void WithFetch(int bitCount, const Cell* palette, Convert convert, Body body) {
    switch (bitCount) {
    case 1:
        body([palette](const unsigned char* row, int32_t i) { return palette[row[i >> 3] >> (7 - (i & 7)) & 1]; });
        break;
    case 4:
        body([palette](const unsigned char* row, int32_t i) {
            return palette[(i & 1) ? row[i >> 1] & 15 : row[i >> 1] >> 4];
        });
        break;
    case 8:
        body([palette](const unsigned char* row, int32_t i) { return palette[row[i]]; });
        break;
    case 16:
        body([convert](const unsigned char* row, int32_t i) {
            const uint32_t v = le::ReadU16(row + 2 * static_cast<size_t>(i));
            return convert(Expand5(v >> 10 & 31) << 16 | Expand5(v >> 5 & 31) << 8 | Expand5(v & 31));
        });
        break;
    case 24:
        body([convert](const unsigned char* row, int32_t i) {
            const unsigned char* p = row + 3 * static_cast<size_t>(i);
            return convert(p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16);
        });
        break;
    default:  // 32
        body([convert](const unsigned char* row, int32_t i) {
            return convert(le::ReadU32(row + 4 * static_cast<size_t>(i)));
        });
        break;
    }
}


// Writes a target row of `stride` bytes from its colours, with zero fill.
inline void WriteRow(const uint32_t* colours, int32_t width, int bitCount, unsigned char* out, size_t stride) {
    std::memset(out, 0, stride);
    switch (bitCount) {
    case 1: {
        const CellMatcher& m = MonoMatcher();
        for (int32_t x = 0; x < width; ++x)
            if (m.Nearest(colours[x])) out[x >> 3] = static_cast<unsigned char>(out[x >> 3] | 0x80 >> (x & 7));
        break;
    }
    case 4: {
        const CellMatcher& m = VgaMatcher();
        for (int32_t x = 0; x < width; ++x)
            out[x >> 1] = static_cast<unsigned char>(out[x >> 1] | m.Nearest(colours[x]) << ((x & 1) ? 0 : 4));
        break;
    }
    case 8: {
        const uint8_t* index = FiveBitIndex();
        for (int32_t x = 0; x < width; ++x) out[x] = index[FiveBitKey(colours[x])];
        break;
    }
    case 16:
        for (int32_t x = 0; x < width; ++x) le::WriteU16(out + 2 * static_cast<size_t>(x), FiveBitKey(colours[x]));
        break;
    case 24:
        for (int32_t x = 0; x < width; ++x) {
            unsigned char* p = out + 3 * static_cast<size_t>(x);
            p[0] = static_cast<unsigned char>(colours[x]);
            p[1] = static_cast<unsigned char>(colours[x] >> 8);
            p[2] = static_cast<unsigned char>(colours[x] >> 16);
        }
        break;
    default:  // 32
        for (int32_t x = 0; x < width; ++x) le::WriteU32(out + 4 * static_cast<size_t>(x), colours[x]);
        break;
    }
}

}  // namespace resample
}  // namespace tolvaric

#endif
