// Internal, not stable interface: decoding over a codec type, so that tests
// can drive it with a fake codec (the library's own is the platform's).
//
// The codec type provides
//   Error Decode(platform::PictureFormat, const uint8_t* data, size_t length,
//                uint32_t width, uint32_t height, uint8_t* rgba)
// with the contract of platform::DecodePicture.
#ifndef TOLVARIC_IMAGE_DECODE_H
#define TOLVARIC_IMAGE_DECODE_H

#include <cstddef>
#include <cstdint>
#include <utility>

#include "image/BmpDecoder.h"
#include "image/Sniff.h"
#include "image/Steps.h"
#include "platform/PictureCodec.h"

namespace tolvaric {
namespace image {

// The platform's codec.
struct SystemCodec {
    Error Decode(platform::PictureFormat format, const std::uint8_t* data, std::size_t length, std::uint32_t width,
                 std::uint32_t height, std::uint8_t* rgba) const {
        return platform::DecodePicture(format, data, length, width, height, rgba);
    }
};

// `picture` is replaced on success only. Allocation failures throw.
template <class Codec>
Error DecodeWith(const Codec& codec, const std::uint8_t* data, std::size_t length, std::uint64_t pixelCap,
                 Picture& picture) {
    Picture decoded;
    const Sniffed s = Sniff(data, length);
    if (s.error != Error::None) return s.error;
    if (s.kind == Kind::Bmp) {
        const Error e = DecodeBmp(data, length, pixelCap, decoded);
        if (e != Error::None) return e;
    } else {
        // The cap applies before the pixels are allocated or decoded.
        if (static_cast<std::uint64_t>(s.width) * s.height > pixelCap) return Error::TooLarge;
        decoded.width = s.width;
        decoded.height = s.height;
        decoded.rgba.resize(static_cast<std::size_t>(s.width) * s.height * 4);
        const Error e = codec.Decode(FormatOf(s.kind), data, length, s.width, s.height, decoded.rgba.data());
        if (e != Error::None) return e;
        if (s.orientation != 1) ApplyOrientation(decoded, s.orientation);
    }
    picture = std::move(decoded);
    return Error::None;
}

}  // namespace image
}  // namespace tolvaric

#endif
