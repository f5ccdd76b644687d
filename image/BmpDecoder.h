// Internal: our own decoder of BMP pictures of every form the format has
// (1, 2, 4 and 8 bits with a palette, RLE4 and RLE8, 16 and 32 bits with
// or without bit fields, 24 bits, top-down rows, the core and the longer
// headers), on every platform. The file is split and its file header checked
// by the rules of CPtrTransBitmap's load (diagnostics::CheckLoad), so a file
// that the load refuses for anything but its compression is refused here too.
#ifndef TOLVARIC_IMAGE_BMPDECODER_H
#define TOLVARIC_IMAGE_BMPDECODER_H

#include <cstddef>
#include <cstdint>

#include "tolvaric/Image.h"

namespace tolvaric {
namespace image {

Error DecodeBmp(const std::uint8_t* data, std::size_t length, std::uint64_t pixelCap, Picture& picture);

}  // namespace image
}  // namespace tolvaric

#endif
