// The C entries over the C++ interface: codes only cross, never an exception.
#include "tolvaric/tolvaric_image.h"

#include <algorithm>
#include <new>
#include <vector>

#include "tolvaric/Image.h"

using namespace tolvaric::image;

struct tolvaric_image {
    std::vector<std::uint8_t> bmp;
};

namespace {

Rgb RgbOf(unsigned long value) {
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Options as the C++ interface takes them; false for a value that no
// C++ field can hold (it would be out of range there too).
bool Convert(const tolvaric_image_options* in, Options& out) {
    if (!in) return true;
    if (in->background > 0xFFFFFF || in->ink > 0xFFFFFF) return false;
    if (in->dither < TOLVARIC_IMAGE_DITHER_THRESHOLD || in->dither > TOLVARIC_IMAGE_DITHER_ATKINSON) return false;
    if (in->align < TOLVARIC_IMAGE_ALIGN_LEFT || in->align > TOLVARIC_IMAGE_ALIGN_RIGHT) return false;
    out.background = RgbOf(in->background);
    out.rotate = in->rotate;
    out.width = in->width;
    out.paperWidth = in->paper_width;
    out.align = static_cast<Align>(in->align);
    out.brightness = in->brightness;
    out.contrast = in->contrast;
    out.gamma = in->gamma;
    out.dither = static_cast<Dither>(in->dither);
    out.threshold = in->threshold;
    out.serpentine = in->serpentine != 0;
    out.twoColour = in->two_colour != 0;
    out.ink = RgbOf(in->ink);
    out.pixelCap = in->pixel_cap;
    out.dpi = in->dpi;
    return true;
}

template <class Run>
long Guard(Run run) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        return TOLVARIC_IMAGE_E_OUT_OF_MEMORY;
    } catch (...) {
        return TOLVARIC_IMAGE_E_CORRUPT;
    }
}

// The prepared bytes replace the held ones only on success.
template <class Step>
long Prepared(tolvaric_image* image, const tolvaric_image_options* options, Step step) {
    if (!image) return TOLVARIC_IMAGE_E_BAD_OPTION;
    return Guard([&] {
        Options o;
        if (!Convert(options, o)) return static_cast<long>(TOLVARIC_IMAGE_E_BAD_OPTION);
        std::vector<std::uint8_t> bmp;
        const Error e = step(o, bmp);
        if (e == Error::None) image->bmp.swap(bmp);
        return static_cast<long>(e);
    });
}

}  // namespace

extern "C" {

void TOLVARIC_CALL tolvaric_image_options_init(tolvaric_image_options* options) {
    if (!options) return;
    const Options d;
    options->background = 0xFFFFFF;
    options->rotate = d.rotate;
    options->width = d.width;
    options->paper_width = d.paperWidth;
    options->align = TOLVARIC_IMAGE_ALIGN_CENTRE;
    options->brightness = d.brightness;
    options->contrast = d.contrast;
    options->gamma = d.gamma;
    options->dither = TOLVARIC_IMAGE_DITHER_FLOYD_STEINBERG;
    options->threshold = d.threshold;
    options->serpentine = 0;
    options->two_colour = 0;
    options->ink = 0xFF0000;
    options->pixel_cap = static_cast<unsigned long>(d.pixelCap);
    options->dpi = d.dpi;
}

tolvaric_image* TOLVARIC_CALL tolvaric_image_new(void) { return new (std::nothrow) tolvaric_image(); }

void TOLVARIC_CALL tolvaric_image_free(tolvaric_image* image) { delete image; }

long TOLVARIC_CALL tolvaric_image_prepare_memory(tolvaric_image* image, const void* data, size_t length,
                                                       const tolvaric_image_options* options) {
    return Prepared(image, options, [&](const Options& o, std::vector<std::uint8_t>& bmp) {
        return PrepareMemory(data, length, o, bmp);
    });
}

long TOLVARIC_CALL tolvaric_image_prepare_file(tolvaric_image* image, const char* path_utf8,
                                                     const tolvaric_image_options* options) {
    return Prepared(image, options, [&](const Options& o, std::vector<std::uint8_t>& bmp) {
        return PrepareFile(path_utf8, o, bmp);
    });
}

long TOLVARIC_CALL tolvaric_image_prepare_pixels(tolvaric_image* image, const unsigned char* pixels, size_t width,
                                                size_t height, size_t stride, int format,
                                                const tolvaric_image_options* options) {
    return Prepared(image, options, [&](const Options& o, std::vector<std::uint8_t>& bmp) {
        if (format != TOLVARIC_IMAGE_PIXELS_GREY && format != TOLVARIC_IMAGE_PIXELS_RGB &&
            format != TOLVARIC_IMAGE_PIXELS_RGBA)
            return Error::BadOption;
        if (width > static_cast<size_t>(-1) / static_cast<size_t>(format) || stride < width * static_cast<size_t>(format))
            return Error::BadOption;
        // Sizes past 32 bits never fit the cap.
        if (width > 0xFFFFFFFFu || height > 0xFFFFFFFFu) return pixels && width && height ? Error::TooLarge : Error::BadOption;
        PixelView view;
        view.data = pixels;
        view.width = static_cast<std::uint32_t>(width);
        view.height = static_cast<std::uint32_t>(height);
        view.stride = stride;
        view.channels = format;
        return PreparePixels(view, o, bmp);
    });
}

size_t TOLVARIC_CALL tolvaric_image_bmp(const tolvaric_image* image, void* buffer, size_t capacity) {
    if (!image) return 0;
    const size_t size = image->bmp.size();
    if (buffer && capacity >= size && size) std::copy(image->bmp.begin(), image->bmp.end(), static_cast<std::uint8_t*>(buffer));
    return size;
}

long TOLVARIC_CALL tolvaric_image_paper_width(long millimetres, long dpi) { return PaperWidth(millimetres, dpi); }

const char* TOLVARIC_CALL tolvaric_image_error_text(long error) {
    if (error < 0 || error > TOLVARIC_IMAGE_E_CANNOT_OPEN) return "unknown error";
    return ErrorText(static_cast<Error>(error));
}

}  // extern "C"
