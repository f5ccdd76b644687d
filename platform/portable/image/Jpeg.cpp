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

constexpr std::uint32_t kStripRows = 16;

// Into `rgba` whole (sink null), or through `strip` (kStripRows rows of the
// scaled width) to the sink.
image::Error Run(jpeg_decompress_struct& d, Failure& failure, const std::uint8_t* data, std::size_t length,
                 std::uint32_t width, std::uint32_t height, std::uint8_t* rgba, JSAMPLE* cmykRow,
                 jpeg_progress_mgr* progress, int scale, platform::RowSink* sink) {
    if (setjmp(failure.jump)) return failure.outOfMemory ? image::Error::OutOfMemory : image::Error::Corrupt;
    jpeg_create_decompress(&d);
    d.progress = progress;  // after the create, which clears the struct
    jpeg_mem_src(&d, data, static_cast<unsigned long>(length));
    jpeg_read_header(&d, TRUE);
    if (d.image_width != width || d.image_height != height) return image::Error::Corrupt;
    const bool cmyk = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
    // Every JPEG is opaque: a sink that takes fewer channels gets grey or RGB.
    const bool fewer = sink && sink->TakesFewerChannels();
    const int channels = !fewer ? 4 : d.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
    d.out_color_space = cmyk ? JCS_CMYK : channels == 4 ? JCS_EXT_RGBA : channels == 3 ? JCS_EXT_RGB : JCS_GRAYSCALE;
    d.scale_num = 1;
    d.scale_denom = static_cast<unsigned>(scale);
    jpeg_start_decompress(&d);
    const std::uint32_t outWidth = d.output_width, outHeight = d.output_height;
    if (outWidth > width || outHeight > height) return image::Error::Corrupt;
    if (sink && !sink->Start(outWidth, outHeight, channels)) return image::Error::Corrupt;
    const std::size_t rowBytes = static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(channels);
    while (d.output_scanline < outHeight) {
        const std::uint32_t y = d.output_scanline;
        std::uint8_t* out = rgba + (sink ? y % kStripRows : y) * rowBytes;
        JSAMPROW row = cmyk ? cmykRow : out;
        if (jpeg_read_scanlines(&d, &row, 1) != 1) return image::Error::Corrupt;
        if (cmyk) {
            // Adobe's files store the inks inverted, which every CMYK JPEG in use follows.
            for (std::uint32_t x = 0; x < outWidth; ++x, out += channels) {
                const unsigned c = cmykRow[4 * x], m = cmykRow[4 * x + 1], yl = cmykRow[4 * x + 2];
                const unsigned k = cmykRow[4 * x + 3];
                out[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
                out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
                out[2] = static_cast<std::uint8_t>((yl * k + 127) / 255);
                if (channels == 4) out[3] = 0xFF;
            }
        }
        const std::uint32_t done = y + 1;
        if (sink && (done % kStripRows == 0 || done == outHeight)) {
            const std::uint32_t n = done % kStripRows ? done % kStripRows : kStripRows;
            if (!sink->Rows(rgba, n)) return image::Error::Corrupt;
        }
    }
    jpeg_finish_decompress(&d);
    return image::Error::None;
}

image::Error Decode(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                    std::uint8_t* rgba, int scale, platform::RowSink* sink) {
    std::vector<JSAMPLE> cmykRow(static_cast<std::size_t>(width) * 4);
    jpeg_decompress_struct d{};
    Failure failure{};
    d.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = OnError;
    failure.manager.emit_message = OnMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnProgress;
    const image::Error result =
        Run(d, failure, data, length, width, height, rgba, cmykRow.data(), &progress, scale, sink);
    jpeg_destroy_decompress(&d);
    return result;
}

}  // namespace

image::Error DecodeJpeg(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                        std::uint8_t* rgba) {
    return Decode(data, length, width, height, rgba, 1, nullptr);
}

image::Error DecodeJpegRows(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                            int scale, RowSink& sink) {
    if (scale != 1 && scale != 2 && scale != 4 && scale != 8) return image::Error::BadOption;
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(width) * 4 * kStripRows);
    return Decode(data, length, width, height, strip.data(), scale, &sink);
}

}  // namespace platform
}  // namespace tolvaric
