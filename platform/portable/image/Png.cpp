// PNG through libpng: every colour type and depth expanded to 8-bit RGBA.
// libpng reports errors by longjmp, so the frame that calls setjmp holds
// nothing with a destructor.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/portable/image/Codecs.h"

namespace tolvaric {
namespace platform {
namespace {

// libpng allocates a chunk's buffer from the length the chunk claims,
// before reading it, so a file of a few bytes could ask for 2 GiB; no
// buffer that a picture within the pixel cap needs comes near this.
constexpr png_alloc_size_t kMaxAllocation = png_alloc_size_t{32} << 20;

struct Source {
    const std::uint8_t* data;
    std::size_t length;
    std::size_t at;
    bool outOfMemory;
    bool refused;  // an allocation above kMaxAllocation
};

void Read(png_structp png, png_bytep out, png_size_t count) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    if (count > s->length - s->at) png_error(png, "truncated");
    std::memcpy(out, s->data + s->at, count);
    s->at += count;
}

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

png_voidp Allocate(png_structp png, png_alloc_size_t size) {
    auto* s = static_cast<Source*>(png_get_mem_ptr(png));
    if (size > kMaxAllocation) {
        s->refused = true;
        return nullptr;
    }
    void* p = std::malloc(size);
    if (!p) s->outOfMemory = true;
    return p;
}
void Release(png_structp, png_voidp p) { std::free(p); }

image::Error Run(png_structp png, png_infop info, Source& source, std::uint32_t width, std::uint32_t height,
                 png_bytep* rows) {
    if (setjmp(png_jmpbuf(png)))
        return source.outOfMemory && !source.refused ? image::Error::OutOfMemory : image::Error::Corrupt;
    png_set_read_fn(png, &source, Read);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height)
        return image::Error::Corrupt;
    const int type = png_get_color_type(png, info);
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) return image::Error::Corrupt;
    png_read_image(png, rows);
    png_read_end(png, nullptr);  // a file cut after its pixels is still a cut file
    return image::Error::None;
}

constexpr std::uint32_t kStripRows = 16;

// Row by row into `strip` (kStripRows rows); `interlaced` set, and nothing
// decoded, when the file needs the whole picture.
image::Error RunRows(png_structp png, png_infop info, Source& source, std::uint32_t width, std::uint32_t height,
                     png_bytep strip, png_bytep* rows, RowSink& sink, bool& interlaced) {
    if (setjmp(png_jmpbuf(png)))
        return source.outOfMemory && !source.refused ? image::Error::OutOfMemory : image::Error::Corrupt;
    png_set_read_fn(png, &source, Read);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height)
        return image::Error::Corrupt;
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        interlaced = true;
        return image::Error::None;
    }
    const int type = png_get_color_type(png, info);
    const bool grey = type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA;
    // Without transparency the sink may take grey or RGB rows: the same
    // levels, with no alpha to lay over anything.
    const bool opaque = !(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS);
    const int channels = !opaque || !sink.TakesFewerChannels() ? 4 : grey ? 1 : 3;
    png_set_expand(png);
    png_set_strip_16(png);
    if (grey && channels != 1) png_set_gray_to_rgb(png);
    if (channels == 4) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    if (png_get_rowbytes(png, info) != rowBytes) return image::Error::Corrupt;
    for (std::uint32_t i = 0; i < kStripRows; ++i) rows[i] = strip + i * rowBytes;
    if (!sink.Start(width, height, channels)) return image::Error::Corrupt;
    for (std::uint32_t y = 0; y < height;) {
        const std::uint32_t n = height - y < kStripRows ? height - y : kStripRows;
        png_read_rows(png, rows, nullptr, n);
        if (!sink.Rows(strip, n)) return image::Error::Corrupt;
        y += n;
    }
    png_read_end(png, nullptr);
    return image::Error::None;
}

}  // namespace

image::Error DecodePngRows(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                           RowSink& sink) {
    std::vector<png_bytep> rows(kStripRows);
    std::vector<png_byte> strip(static_cast<std::size_t>(width) * 4 * kStripRows);
    Source source{data, length, 0, false, false};
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning, &source,
                                               Allocate, Release);
    if (!png) return image::Error::OutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return image::Error::OutOfMemory;
    }
    png_set_chunk_malloc_max(png, kMaxAllocation);
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    bool interlaced = false;
    const image::Error result = RunRows(png, info, source, width, height, strip.data(), rows.data(), sink, interlaced);
    png_destroy_read_struct(&png, &info, nullptr);
    if (result != image::Error::None || !interlaced) return result;
    // The passes of an interlaced file each cover the whole picture.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    const image::Error whole = DecodePng(data, length, width, height, rgba.data());
    if (whole != image::Error::None) return whole;
    if (!sink.Start(width, height, 4) || !sink.Rows(rgba.data(), height)) return image::Error::Corrupt;
    return image::Error::None;
}

image::Error DecodePng(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                       std::uint8_t* rgba) {
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y) rows[y] = rgba + static_cast<std::size_t>(y) * width * 4;
    Source source{data, length, 0, false, false};
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning, &source,
                                               Allocate, Release);
    if (!png) return image::Error::OutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return image::Error::OutOfMemory;
    }
    png_set_chunk_malloc_max(png, kMaxAllocation);
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    const image::Error result = Run(png, info, source, width, height, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

}  // namespace platform
}  // namespace tolvaric
