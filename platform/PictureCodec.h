// Internal: decoding PNG, JPEG and GIF pictures, the one picture service the
// picture library takes from the platform (our PNG reader, libjpeg and giflib
// on Linux; the Windows Imaging Component on Windows). Compiled into the
// picture library only, never into the core.
#ifndef TOLVARIC_PLATFORM_PICTURECODEC_H
#define TOLVARIC_PLATFORM_PICTURECODEC_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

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

// Where DecodePictureRows puts what it decodes: Start once, with the size of
// the rows to come (smaller than the header's when a JPEG is decoded at a
// reduced scale) and their channels, then Rows for runs of rows of width x
// channels bytes, top to bottom. The channels are 4 (red, green, blue,
// alpha) unless the sink takes fewer: then 3 (red, green, blue) or 1 (grey)
// for a picture without transparency. A sink that returns false stops the
// decoding; the decoder then returns Corrupt, and the sink keeps its own
// reason.
class RowSink {
public:
    virtual bool TakesFewerChannels() const { return false; }
    virtual bool Start(std::uint32_t width, std::uint32_t height, int channels) = 0;
    virtual bool Rows(const std::uint8_t* pixels, std::uint32_t count) = 0;

protected:
    ~RowSink() = default;
};

// As DecodePicture, row by row where the format allows it (an interlaced
// PNG, a GIF, and every picture on platforms without a row decoder come
// whole, as one run). `scale` is 1, 2, 4 or 8: a JPEG may be decoded at
// 1 / scale of its size, rounded up; other formats ignore it.
image::Error DecodePictureRows(PictureFormat format, const std::uint8_t* data, std::size_t length,
                               std::uint32_t width, std::uint32_t height, int scale, RowSink& sink);

// For the decoders that give whole frames only: DecodePicture's frame, handed
// to the sink as one run of every row.
inline image::Error DecodePictureWhole(PictureFormat format, const std::uint8_t* data, std::size_t length,
                                       std::uint32_t width, std::uint32_t height, RowSink& sink) {
    std::vector<std::uint8_t> rgba;
    try {
        rgba.resize(static_cast<std::size_t>(width) * height * 4);
    } catch (const std::bad_alloc&) {
        return image::Error::OutOfMemory;
    }
    const image::Error e = DecodePicture(format, data, length, width, height, rgba.data());
    if (e != image::Error::None) return e;
    if (!sink.Start(width, height, 4) || !sink.Rows(rgba.data(), height)) return image::Error::Corrupt;
    return image::Error::None;
}

}  // namespace platform
}  // namespace tolvaric

#endif
