/*
 * Picks the decoder by format and returns its result unchanged, passing the other arguments
 * straight through.
 */
#include "platform/PictureCodec.h"

#include "platform/portable/image/Codecs.h"

namespace tolvaric {
namespace platform {

image::Error DecodePicture(PictureFormat format, const std::uint8_t* data, std::size_t length, std::uint32_t width,
                           std::uint32_t height, std::uint8_t* rgba) {
    switch (format) {
    case PictureFormat::Png: return DecodePng(data, length, width, height, rgba);
    case PictureFormat::Jpeg: return DecodeJpeg(data, length, width, height, rgba);
    case PictureFormat::Gif: return DecodeGif(data, length, width, height, rgba);
    }
    // The switch has no default, so a value outside its three cases ends here with rgba untouched.
    return image::Error::Unsupported;
}

}  // namespace platform
}  // namespace tolvaric
