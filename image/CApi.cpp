// The C entries over the C++ interface: codes only cross, never an exception.
#include "tolvaric/tolvaric_image.h"

#include "tolvaric/tolvaric.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "tolvaric/Framing.h"
#include "tolvaric/Image.h"

using namespace tolvaric::image;

struct tolvaric_image {
    std::vector<std::uint8_t> bmp;
    CString job;
    JobOptions more;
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

// Frame options as the C++ interface takes them; false for a null pointer
// that has a length, an unknown preset or a length past a byte string's.
bool ConvertFrame(const tolvaric_frame_options* in, tolvaric::FrameOptions& out) {
    if (!in) return true;
    auto bytes = [](const void* p, size_t n, CString& to) {
        if ((!p && n) || n > 0x7FFFFFFF) return false;
        to = n ? CString(static_cast<const char*>(p), static_cast<int>(n)) : CString();
        return true;
    };
    if (in->preset != TOLVARIC_FRAME_RASTER && in->preset != TOLVARIC_FRAME_COLUMN) return false;
    out.preset = in->preset == TOLVARIC_FRAME_RASTER ? tolvaric::FramePreset::Raster : tolvaric::FramePreset::Column;
    out.rowsPerBand = in->rows_per_band;
    out.bytesPerColumn = in->bytes_per_column;
    out.columnCount = in->column_count;
    out.density = in->single_density ? tolvaric::ColumnDensity::Single : tolvaric::ColumnDensity::Double;
    out.color = in->color;
    out.maxBandBytes = in->max_band_bytes;
    return bytes(in->job_prefix, in->job_prefix_length, out.jobPrefix) &&
           bytes(in->job_suffix, in->job_suffix_length, out.jobSuffix);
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

// The job replaces the held one only on success.
template <class Step>
long Framed(tolvaric_image* image, const tolvaric_image_options* options, const tolvaric_frame_options* frame,
            long* reason, Step step) {
    long spare = 0;
    long& why = reason ? *reason : spare;
    why = TOLVARIC_FRAME_OK;
    if (!image) return TOLVARIC_IMAGE_E_BAD_OPTION;
    return Guard([&] {
        Options o;
        tolvaric::FrameOptions f;
        if (!Convert(options, o)) return static_cast<long>(TOLVARIC_IMAGE_E_BAD_OPTION);
        if (!ConvertFrame(frame, f)) {
            why = TOLVARIC_FRAME_BAD_ARGUMENT;
            return static_cast<long>(TOLVARIC_IMAGE_E_FRAME);
        }
        CString job;
        JobReport report;
        const Error e = step(o, f, job, report);
        if (e == Error::FrameRefused) why = static_cast<long>(report.frame);
        if (e == Error::None) image->job = std::move(job);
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

size_t TOLVARIC_CALL tolvaric_image_bmp(const tolvaric_image* image, void* buffer, size_t capacity) {
    if (!image) return 0;
    const size_t size = image->bmp.size();
    if (buffer && capacity >= size && size) std::copy(image->bmp.begin(), image->bmp.end(), static_cast<std::uint8_t*>(buffer));
    return size;
}

long TOLVARIC_CALL tolvaric_image_job_memory(tolvaric_image* image, const void* data, size_t length,
                                             const tolvaric_image_options* options, const tolvaric_frame_options* frame,
                                             long* reason) {
    return Framed(image, options, frame, reason,
                  [&](const Options& o, const tolvaric::FrameOptions& f, CString& job, JobReport& report) {
                      return PrepareJobMemory(data, length, o, f, job, &report, image->more);
                  });
}

long TOLVARIC_CALL tolvaric_image_job_file(tolvaric_image* image, const char* path_utf8,
                                           const tolvaric_image_options* options, const tolvaric_frame_options* frame,
                                           long* reason) {
    return Framed(image, options, frame, reason,
                  [&](const Options& o, const tolvaric::FrameOptions& f, CString& job, JobReport& report) {
                      return PrepareJobFile(path_utf8, o, f, job, &report, image->more);
                  });
}

void TOLVARIC_CALL tolvaric_image_set_threads(tolvaric_image* image, int threads) {
    if (image) image->more.threads = threads != 0;
}

size_t TOLVARIC_CALL tolvaric_image_job(const tolvaric_image* image, void* buffer, size_t capacity) {
    if (!image) return 0;
    const auto size = static_cast<size_t>(image->job.GetLength());
    if (buffer && capacity >= size && size) std::memcpy(buffer, image->job.GetString(), size);
    return size;
}

long TOLVARIC_CALL tolvaric_image_paper_width(long millimetres, long dpi) { return PaperWidth(millimetres, dpi); }

const char* TOLVARIC_CALL tolvaric_image_error_text(long error) {
    if (error < 0 || error > TOLVARIC_IMAGE_E_FRAME) return "unknown error";
    return ErrorText(static_cast<Error>(error));
}

}  // extern "C"
