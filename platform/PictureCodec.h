// Internal: decoding PNG, JPEG and GIF pictures, the one picture service the
// picture library takes from the platform (libpng, libjpeg and giflib on
// Linux; the Windows Imaging Component on Windows). Compiled into the
// picture library only, never into the core.
#ifndef TOLVARIC_PLATFORM_PICTURECODEC_H
#define TOLVARIC_PLATFORM_PICTURECODEC_H

#include <cstddef>
#include <cstdint>

#include "tolvaric/Image.h"

namespace tolvaric {
namespace platform {

enum class PictureFormat { Png, Jpeg, Gif };

// Decodes the first frame of the `length` bytes at `data` into `rgba`:
// width x height pixels of red, green, blue, alpha, top row first. The
// caller has read the size from the picture's header and allocated the
// buffer; a frame of any other size is Corrupt. 16-bit samples keep their
// high byte; a transparent palette entry gets alpha 0. Returns None,
// Corrupt, Unsupported or OutOfMemory; never reads outside `data` or
// writes outside `rgba`.
image::Error DecodePicture(PictureFormat format, const std::uint8_t* data, std::size_t length, std::uint32_t width,
                           std::uint32_t height, std::uint8_t* rgba);

}  // namespace platform
}  // namespace tolvaric

#endif
