// Internal to the portable picture codecs: one decoder a format, each over
// its library, with the contract of platform::DecodePicture.
#ifndef TOLVARIC_PLATFORM_PORTABLE_IMAGE_CODECS_H
#define TOLVARIC_PLATFORM_PORTABLE_IMAGE_CODECS_H

#include "platform/PictureCodec.h"

namespace tolvaric {
namespace platform {

image::Error DecodePng(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                       std::uint8_t* rgba);
image::Error DecodeJpeg(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                        std::uint8_t* rgba);
// Row by row (an interlaced PNG whole); a JPEG at 1 / scale.
image::Error DecodePngRows(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                           RowSink& sink);
image::Error DecodeJpegRows(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                            int scale, RowSink& sink);
image::Error DecodeGif(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                       std::uint8_t* rgba);

}  // namespace platform
}  // namespace tolvaric

#endif
