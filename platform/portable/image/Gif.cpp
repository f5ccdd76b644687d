// GIF through giflib: the first frame, read record by record so that the
// frames after it are never decoded; a transparent index gives alpha 0.
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "platform/portable/image/Codecs.h"

namespace tolvaric {
namespace platform {
namespace {

// The read position over the caller's bytes; `at` never passes `length`, so the subtraction in
// Read cannot wrap.
struct Source {
    const std::uint8_t* data;
    std::size_t length;
    std::size_t at;
};

// Hands giflib at most what is left: with length 100 and at 96, a request for 10 copies 4 and the
// next one returns 0. giflib takes a short count as a read error, so truncated data ends in
// Failed.
int Read(GifFileType* gif, GifByteType* out, int count) {
    auto* s = static_cast<Source*>(gif->UserData);
    const std::size_t left = s->length - s->at;
    const std::size_t n = count < 0 ? 0 : (static_cast<std::size_t>(count) < left ? static_cast<std::size_t>(count) : left);
    std::memcpy(out, s->data + s->at, n);
    s->at += n;
    return static_cast<int>(n);
}

// Closes the decoder on every return path of DecodeGif; the handle is null when the open failed.
struct Closer {
    GifFileType* gif;
    ~Closer() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

// Needs an open handle, because giflib keeps the last error in it; a failed open reports through
// the local `error` instead.
image::Error Failed(GifFileType* gif) {
    return gif->Error == D_GIF_ERR_NOT_ENOUGH_MEM ? image::Error::OutOfMemory : image::Error::Corrupt;
}

}  // namespace

image::Error DecodeGif(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                       std::uint8_t* rgba) {
    Source source{data, length, 0};
    int error = 0;
    Closer file{DGifOpen(&source, Read, &error)};
    GifFileType* gif = file.gif;
    if (!gif) return error == D_GIF_ERR_NOT_ENOUGH_MEM ? image::Error::OutOfMemory : image::Error::Corrupt;

    // No pixel index is negative, so -1 means that nothing is transparent.
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return Failed(gif);
        if (record == TERMINATE_RECORD_TYPE) return image::Error::Corrupt;  // no frame at all
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return Failed(gif);
            // The graphic control block that precedes the frame: size, flags, delay, index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            // The remaining sub-blocks must be read up to the null one before giflib can go on to
            // the next record.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return Failed(gif);
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) return image::Error::Corrupt;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return Failed(gif);
        break;
    }
    const GifImageDesc& frame = gif->Image;
    // The size is checked before any row is written, since rgba has room for width x height pixels
    // only. The frame's offset on the GIF screen is not used.
    if (frame.Width <= 0 || frame.Height <= 0 || static_cast<std::uint32_t>(frame.Width) != width ||
        static_cast<std::uint32_t>(frame.Height) != height)
        return image::Error::Corrupt;
    // A frame's own colour map takes precedence over the one shared by the whole picture.
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) return image::Error::Corrupt;

    std::vector<GifPixelType> line(width);
    // An interlaced frame comes as every 8th row from 0, every 8th from 4,
    // every 4th from 2, then every 2nd from 1.
    static const std::uint32_t kStart[4] = {0, 4, 2, 1};
    // With height 10 the passes write rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9:
    // each row once.
    static const std::uint32_t kStep[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const std::uint32_t start = frame.Interlace ? kStart[pass] : 0;
        const std::uint32_t step = frame.Interlace ? kStep[pass] : 1;
        for (std::uint32_t y = start; y < height; y += step) {
            // Lines arrive in stored order, so y only chooses where a line goes; a failure here
            // leaves the earlier rows in rgba.
            if (DGifGetLine(gif, line.data(), static_cast<int>(width)) == GIF_ERROR) return Failed(gif);
            std::uint8_t* out = rgba + static_cast<std::size_t>(y) * width * 4;
            for (std::uint32_t x = 0; x < width; ++x, out += 4) {
                const int index = line[x];
                // Tested before the map's bound, so a transparent index beyond the map still gets
                // alpha 0 rather than opaque black.
                if (index == transparent) {
                    out[0] = out[1] = out[2] = 0;
                    out[3] = 0;
                } else if (index < map->ColorCount) {
                    out[0] = map->Colors[index].Red;
                    out[1] = map->Colors[index].Green;
                    out[2] = map->Colors[index].Blue;
                    out[3] = 0xFF;
                } else {
                    out[0] = out[1] = out[2] = 0;  // an index beyond the map: black
                    out[3] = 0xFF;
                }
            }
        }
    }
    return image::Error::None;
}

}  // namespace platform
}  // namespace tolvaric
