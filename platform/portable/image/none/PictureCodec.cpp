// A build without picture decoders (WebAssembly, where the browser decodes
// and passes pixels): PNG, JPEG and GIF are recognised but not read.
#include "platform/PictureCodec.h"

namespace tolvaric {
namespace platform {

image::Error DecodePicture(PictureFormat, const std::uint8_t*, std::size_t, std::uint32_t, std::uint32_t,
                           std::uint8_t*) {
    return image::Error::Unsupported;
}

image::Error DecodePictureRows(PictureFormat, const std::uint8_t*, std::size_t, std::uint32_t, std::uint32_t, int,
                               RowSink&) {
    return image::Error::Unsupported;
}

}  // namespace platform
}  // namespace tolvaric
