// Internal: the drawing service that scales an uncompressed image, the one
// drawing the library needs. Windows draws through the system's drawing
// layer; elsewhere our own resampler does the same work.
#ifndef TOLVARIC_PLATFORM_DRAWING_H
#define TOLVARIC_PLATFORM_DRAWING_H

#include <cstddef>
#include <cstdint>

namespace tolvaric {
namespace platform {

// The image to draw: `rows` stored rows of bmp::RowStride(width, bitCount)
// bytes, bottom-up unless `topDown`.
struct DrawSource {
    const unsigned char* bits = nullptr;
    int32_t width = 0;                  // > 0
    int32_t rows = 0;                   // > 0
    bool topDown = false;
    int bitCount = 0;                   // bmp::IsRgbBitCount
    // bmp::FullTableEntries(bitCount) colours as 0x00RRGGBB, for 8 bits or fewer.
    const uint32_t* palette = nullptr;
};

// What to draw it into: width x height pixels at the source's depth.
struct DrawTarget {
    int32_t width = 0;                  // > 0
    int32_t height = 0;                 // > 0
    bool smooth = false;                // colours averaged; otherwise dark pixels win where pixels are dropped
    // bmp::RowStride(width, bitCount) * height bytes of bottom-up rows; every
    // byte is written, the fill at the end of a row included.
    unsigned char* bits = nullptr;
    size_t length = 0;
    // bmp::FullTableEntries(bitCount) entries: the colour table that goes
    // with the bits, each the 4 bytes of a BMP colour entry read
    // little-endian (blue in the low byte, the fourth byte at the top).
    uint32_t* table = nullptr;
};

// Draws `source` scaled onto the whole target and reads it back. False when
// the drawing layer refuses, gives another image size or reads fewer rows.
// Throws std::bad_alloc when the drawing layer cannot make its target.
bool DrawScaled(const DrawSource& source, const DrawTarget& target);

}  // namespace platform
}  // namespace tolvaric

#endif
