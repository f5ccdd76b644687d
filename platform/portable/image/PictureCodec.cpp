/*
 * Sends each picture to the decoder of its format and hands back that decoder's result unchanged,
 * either into the caller's whole RGBA buffer or through a row sink.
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
    // Reached only by a value outside the three enumerators; `rgba` is then untouched.
    return image::Error::Unsupported;
}

// A GIF comes back through DecodePicture above, by way of DecodePictureWhole.
image::Error DecodePictureRows(PictureFormat format, const std::uint8_t* data, std::size_t length,
                               std::uint32_t width, std::uint32_t height, int scale, RowSink& sink) {
    switch (format) {
    case PictureFormat::Png: return DecodePngRows(data, length, width, height, sink);
    // Only this case uses `scale`: at 8, a 100 x 50 JPEG starts the sink with 13 x 7.
    case PictureFormat::Jpeg: return DecodeJpegRows(data, length, width, height, scale, sink);
    // giflib gives whole frames.
    case PictureFormat::Gif: return DecodePictureWhole(format, data, length, width, height, sink);
    }
    return image::Error::Unsupported;
}

}  // namespace platform
}  // namespace tolvaric
