#include "platform/PictureCodec.h"

#include <new>
#include <vector>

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
    return image::Error::Unsupported;
}

image::Error DecodePictureRows(PictureFormat format, const std::uint8_t* data, std::size_t length,
                               std::uint32_t width, std::uint32_t height, int scale, RowSink& sink) {
    switch (format) {
    case PictureFormat::Png: return DecodePngRows(data, length, width, height, sink);
    case PictureFormat::Jpeg: return DecodeJpegRows(data, length, width, height, scale, sink);
    case PictureFormat::Gif: break;
    }
    if (format != PictureFormat::Gif) return image::Error::Unsupported;
    // giflib gives whole frames: one run of every row.
    std::vector<std::uint8_t> rgba;
    try {
        rgba.resize(static_cast<std::size_t>(width) * height * 4);
    } catch (const std::bad_alloc&) {
        return image::Error::OutOfMemory;
    }
    const image::Error e = DecodeGif(data, length, width, height, rgba.data());
    if (e != image::Error::None) return e;
    if (!sink.Start(width, height, 4) || !sink.Rows(rgba.data(), height)) return image::Error::Corrupt;
    return image::Error::None;
}

}  // namespace platform
}  // namespace tolvaric
