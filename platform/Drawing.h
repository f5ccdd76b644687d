// Internal: the drawing service that scales a device-independent bitmap, the
// one drawing the library needs.
#ifndef TOLVARIC_PLATFORM_DRAWING_H
#define TOLVARIC_PLATFORM_DRAWING_H

#include <cstddef>

namespace tolvaric {
namespace platform {

// Formats handed to the canvas are a 40-byte info header (the layout of the
// 40-byte BMP info header, uncompressed) followed by a colour table of
// 4-byte entries: 1 << bit count of them for 8 bits or fewer, none above.
// Bit data is bottom-up rows (top-down for a negative height) padded to
// whole 32-bit words.
constexpr int kFormatHeaderSize = 40;

// An off-screen target of width x height pixels in the display's colour
// format, with its device resources; all are released by the destructor.
class StretchCanvas {
public:
    // Makes the target (both sizes > 0). Throws std::bad_alloc when the
    // drawing layer cannot make it.
    StretchCanvas(long width, long height);
    ~StretchCanvas();
    StretchCanvas(const StretchCanvas&) = delete;
    StretchCanvas& operator=(const StretchCanvas&) = delete;

    // Draws the source image scaled onto the whole target: with smoothing,
    // colours are averaged; without, dark pixels win where pixels are dropped.
    // `sourceFormat` and `sourceBits` must stay valid until the last read.
    void Draw(const unsigned char* sourceFormat, const unsigned char* sourceBits, bool smooth);

    // `format` holds the wanted width, height and bit count with room for its
    // colour table; fills in its image size (bytes 20 to 23) and its colour
    // table. False when the drawing layer refuses.
    bool ReadFormat(unsigned char* format);

    // Reads `rows` rows of the target in `format` into `bits` (`length`
    // bytes, the format's image size); every byte of it is written. False
    // when the drawing layer refuses or reads fewer rows.
    bool ReadBits(unsigned char* format, unsigned char* bits, size_t length, long rows);

    struct State;  // each platform's own

private:
    State* state_;
};

}  // namespace platform
}  // namespace tolvaric

#endif
