// libpng writing to and reading from memory, as the PNG reader's tests and
// the PNG decoder benchmark both use it: the input and output callbacks and
// the transforms that give 8-bit RGBA.
#ifndef TOLVARIC_TESTS_LIBPNGMEMORY_H
#define TOLVARIC_TESTS_LIBPNGMEMORY_H

#include <png.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace libpng_memory {

// png_set_write_fn's callback; the io pointer is a std::vector<unsigned char>.
inline void Append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// png_set_read_fn's io pointer, and its callback, which raises a libpng
// error on a read past the end.
struct Source {
    const unsigned char* data;
    size_t size, at;
};

inline void Read(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    if (n > s->size - s->at) png_error(png, "truncated");
    std::memcpy(out, s->data + s->at, n);
    s->at += n;
}

// After png_read_info: every colour type, depth and interlace as 8-bit RGBA
// rows, the transforms the picture library's reader had.
inline void ToRgba8(png_structp png, png_infop info) {
    const int type = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

}  // namespace libpng_memory

#endif
