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
#include <cstring>
#include <new>
#include <stdexcept>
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

// Runs `step`, turning a failed allocation into its code.
template <class Step>
Error Guarded(Step step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    } catch (const std::length_error&) {
        return Error::OutOfMemory;
    }
}

// Collects a decoder's RGBA rows into a picture: for the roads that need
// the picture whole (a turn, a reduced-scale decode to prepare).
class Collect final : public platform::RowSink {
public:
    explicit Collect(Picture& picture) : picture_(picture) {}
    bool Start(std::uint32_t width, std::uint32_t height, int) override {
        picture_.width = width;
        picture_.height = height;
        try {
            picture_.rgba.resize(static_cast<std::size_t>(width) * height * 4);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            return false;
        }
        at_ = 0;
        return true;
    }
    bool Rows(const std::uint8_t* rgba, std::uint32_t count) override {
        const std::size_t bytes = static_cast<std::size_t>(count) * picture_.width * 4;
        if (bytes > picture_.rgba.size() - at_) return false;
        std::memcpy(picture_.rgba.data() + at_, rgba, bytes);
        at_ += bytes;
        return true;
    }
    bool outOfMemory = false;

private:
    Picture& picture_;
    std::size_t at_ = 0;
};

// A picture's rows decoded whole at `scale` (1, 2, 4 or 8) and turned to
// its orientation, for the roads that need it whole.
inline Error DecodeWhole(const Sniffed& s, const std::uint8_t* data, std::size_t length, int scale, Picture& picture) {
    Collect collect(picture);
    const Error e = platform::DecodePictureRows(FormatOf(s.kind), data, length, s.width, s.height, scale, collect);
    if (collect.outOfMemory) return Error::OutOfMemory;
    if (e != Error::None) return e;
    if (picture.rgba.empty()) return Error::Corrupt;
    if (s.orientation != 1) ApplyOrientation(picture, s.orientation);
    return Error::None;
}

}  // namespace image
}  // namespace tolvaric

#endif
