// Internal: what kind of picture a buffer holds and how large it says it
// is, read from its first bytes alone, so that the pixel cap refuses a
// picture before anything is decoded or allocated.
#ifndef TOLVARIC_IMAGE_SNIFF_H
#define TOLVARIC_IMAGE_SNIFF_H

#include <cstddef>
#include <cstdint>

#include "platform/PictureCodec.h"
#include "tolvaric/Image.h"

namespace tolvaric {
namespace image {

enum class Kind { Bmp, Png, Jpeg, Gif };

struct Sniffed {
    Error error = Error::None;
    Kind kind = Kind::Bmp;
    // The first frame's size, for every kind but BMP (whose own decoder
    // reads its header).
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int orientation = 1;  // EXIF orientation of a JPEG, 1 to 8
};

Sniffed Sniff(const std::uint8_t* data, std::size_t length);

// The EXIF orientation in the payload of an APP1 segment; 1 when there is none.
int ExifOrientation(const std::uint8_t* payload, std::size_t length);

platform::PictureFormat FormatOf(Kind kind);

}  // namespace image
}  // namespace tolvaric

#endif
