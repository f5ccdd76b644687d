// JPEG through libjpeg(-turbo): baseline, progressive and arithmetic-coded,
// grey, YCbCr and CMYK, to 8-bit RGBA. Errors come back by longjmp, so the
// frame that calls setjmp holds nothing with a destructor.
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <vector>

#include "platform/portable/image/Codecs.h"

namespace tolvaric {
namespace platform {
namespace {

// A progressive file can hold thousands of scans of a few bytes each, every
// one a pass over the whole picture; no real file needs more than this.
constexpr int kMaxScans = 1000;

struct Failure {
    jpeg_error_mgr manager;
    jmp_buf jump;
    bool outOfMemory;
};

[[noreturn]] void OnError(j_common_ptr info) {
    auto* f = reinterpret_cast<Failure*>(info->err);
    f->outOfMemory = f->manager.msg_code == JERR_OUT_OF_MEMORY;
    std::longjmp(f->jump, 1);
}

// libjpeg decodes past damaged scan data with a warning, filling grey or
// garbage: a file that ends early, or whose data is noise, is a corrupt file
// all the same. Warnings about metadata alone are let pass.
bool DataIsCorrupt(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_TOO_MUCH_DATA: return true;
    default: return false;
    }
}

void OnMessage(j_common_ptr info, int level) {
    if (level < 0 && DataIsCorrupt(info->err->msg_code)) OnError(info);
}

void OnProgress(j_common_ptr info) {
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->is_decompressor && d->input_scan_number > kMaxScans) {
        info->err->msg_code = JERR_BAD_PROGRESSION;
        std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1);
    }
}

image::Error Run(jpeg_decompress_struct& d, Failure& failure, const std::uint8_t* data, std::size_t length,
                 std::uint32_t width, std::uint32_t height, std::uint8_t* rgba, JSAMPLE* cmykRow,
                 jpeg_progress_mgr* progress) {
    if (setjmp(failure.jump)) return failure.outOfMemory ? image::Error::OutOfMemory : image::Error::Corrupt;
    jpeg_create_decompress(&d);
    d.progress = progress;  // after the create, which clears the struct
    jpeg_mem_src(&d, data, static_cast<unsigned long>(length));
    jpeg_read_header(&d, TRUE);
    if (d.image_width != width || d.image_height != height) return image::Error::Corrupt;
    const bool cmyk = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
    d.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        std::uint8_t* out = rgba + static_cast<std::size_t>(d.output_scanline) * width * 4;
        JSAMPROW row = cmyk ? cmykRow : out;
        if (jpeg_read_scanlines(&d, &row, 1) != 1) return image::Error::Corrupt;
        if (cmyk) {
            // Adobe's files store the inks inverted, which every CMYK JPEG in use follows.
            for (std::uint32_t x = 0; x < width; ++x) {
                const unsigned c = cmykRow[4 * x], m = cmykRow[4 * x + 1], y = cmykRow[4 * x + 2];
                const unsigned k = cmykRow[4 * x + 3];
                out[4 * x] = static_cast<std::uint8_t>((c * k + 127) / 255);
                out[4 * x + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
                out[4 * x + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
                out[4 * x + 3] = 0xFF;
            }
        }
    }
    jpeg_finish_decompress(&d);
    return image::Error::None;
}

}  // namespace

image::Error DecodeJpeg(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                        std::uint8_t* rgba) {
    std::vector<JSAMPLE> cmykRow(static_cast<std::size_t>(width) * 4);
    jpeg_decompress_struct d{};
    Failure failure{};
    d.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = OnError;
    failure.manager.emit_message = OnMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnProgress;
    const image::Error result = Run(d, failure, data, length, width, height, rgba, cmykRow.data(), &progress);
    jpeg_destroy_decompress(&d);
    return result;
}

}  // namespace platform
}  // namespace tolvaric
