// The browser module's entries: a picture (pixels, or a file's bytes) to a
// whole job, its bands, its dots as RGBA, or the prepared BMP, with the
// steps and choices of the command-line tool's raster and column commands,
// so that the same pixels and options give the same bytes. One result is
// held at a time, until the next call; the JavaScript side copies it out.
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "tolvaric/Diagnostics.h"
#include "tolvaric/Framing.h"
#include "tolvaric/Image.h"
#include "tolvaric/PtrMisc.h"
#include "tolvaric/PtrTransBitmap.h"
#include "tolvaric/tolvaric.h"
#include "tolvaric/tolvaric_image.h"

namespace {

// Positions in the options array the JavaScript side fills (web/src/index.js).
enum Field {
    kPrepare,  // 1: prepare the input (pixels always are; a BMP when a picture option was given)
    kBackground,
    kRotate,
    kWidth,
    kPaperWidth,
    kAlign,
    kBrightness,
    kContrast,
    kGamma,
    kDither,
    kThreshold,
    kSerpentine,
    kTwoColour,
    kInk,
    kPixelCap,
    kDpi,
    kKind,      // 0 raster, 1 column, 2 graphics (raster bands)
    kFramed,    // 1: a whole job
    kRows,
    kBytesPerColumn,
    kColumns,
    kSingleDensity,
    kMaxBandBytes,
    kColour,    // -1, or one plane's colour, 0xRRGGBB
    kFullLastBand,
    kSplit,     // two inks: 0 by family, 1 nearest
    kFields
};

enum Mode { kJob = 0, kBands = 1, kPreview = 2, kPrepared = 3 };

// Where a failure comes from, so that the caller can name it.
enum Source { kNone = 0, kImage = 1, kFrame = 2, kConversion = 3, kInput = 4 };

struct Result {
    std::vector<std::uint8_t> bytes;
    CString job;  // a whole job, held as framing made it: no copy into bytes
    std::vector<std::uint32_t> bandSizes;  // bands: each band's length, every plane's in turn
    std::uint32_t planes = 0;
    std::int32_t width = 0, height = 0;
    int source = kNone;
    long code = 0;
    std::string text;
};

Result g_result;

int Fail(int source, long code, const std::string& text) {
    g_result.source = source;
    g_result.code = code;
    g_result.text = text;
    return source;
}

int FailImage(long code) { return Fail(kImage, code, tolvaric_image_error_text(code)); }

int FailFrame(tolvaric::FrameStatus status) {
    return Fail(kFrame, static_cast<long>(status), tolvaric::FrameStatusText(status));
}

unsigned long Rgb(double value) { return static_cast<unsigned long>(value) & 0xFFFFFF; }

tolvaric_image_options PictureOptions(const double* o) {
    tolvaric_image_options p;
    tolvaric_image_options_init(&p);
    p.background = Rgb(o[kBackground]);
    p.rotate = static_cast<int>(o[kRotate]);
    p.width = static_cast<long>(o[kWidth]);
    p.paper_width = static_cast<long>(o[kPaperWidth]);
    p.align = static_cast<int>(o[kAlign]);
    p.brightness = o[kBrightness];
    p.contrast = o[kContrast];
    p.gamma = o[kGamma];
    p.dither = static_cast<int>(o[kDither]);
    p.threshold = static_cast<int>(o[kThreshold]);
    p.serpentine = o[kSerpentine] != 0;
    p.two_colour = o[kTwoColour] == 0 ? 0 : o[kSplit] != 0 ? TOLVARIC_IMAGE_TWO_COLOUR_NEAREST : TOLVARIC_IMAGE_TWO_COLOUR_FAMILY;
    p.ink = Rgb(o[kInk]);
    p.pixel_cap = static_cast<unsigned long>(o[kPixelCap]);
    p.dpi = static_cast<long>(o[kDpi]);
    return p;
}

// 0xRRGGBB to the colour value the plane conversions compare (red + 256
// green + 65536 blue).
long PlaneColour(unsigned long rgb) {
    return static_cast<long>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

bool Load(CPtrTransBitmap& bitmap, const unsigned char* bmp, size_t size) {
    long extended = 0;
    return bitmap.SetBitmap(reinterpret_cast<const char*>(bmp), static_cast<long>(size), extended) == OPOS_SUCCESS;
}

// Prepares (or, a BMP the conversions take as it stands, loads) the input
// into `bitmap`, and, when `keep`, its BMP's bytes into `bmp`; false after
// Fail.
bool Picture(const unsigned char* input, size_t a, size_t b, size_t stride, int format, const double* o,
             CPtrTransBitmap& bitmap, bool& prepared, bool keep, std::vector<std::uint8_t>& bmp) {
    const tolvaric_image_options options = PictureOptions(o);
    struct Free {
        void operator()(tolvaric_image* image) const { tolvaric_image_free(image); }
    };
    const std::unique_ptr<tolvaric_image, Free> image(tolvaric_image_new());
    if (!image) return FailImage(TOLVARIC_IMAGE_E_OUT_OF_MEMORY), false;
    long e = TOLVARIC_IMAGE_OK;
    prepared = true;
    if (format != 0) {
        // The JavaScript side holds whole rows: stride x height bytes.
        e = tolvaric_image_prepare_pixels(image.get(), input, stride * b, format, static_cast<unsigned long>(a),
                                          static_cast<unsigned long>(b), stride, &options);
    } else {
        // A file's bytes: a 1-, 4- or 8-bit BMP that stores its rows bottom
        // first converts as it stands unless a picture option asks for more.
        if (o[kPrepare] == 0 && Load(bitmap, input, a) && tolvaric::diagnostics::Converts(bitmap.GetBitCount(), -1) &&
            bitmap.GetHeight() > 0) {
            prepared = false;
            if (keep) bmp.assign(input, input + a);
            return true;
        }
        e = tolvaric_image_prepare_memory(image.get(), input, a, &options);
    }
    if (e != TOLVARIC_IMAGE_OK) {
        // The library's words, and what it adds: the option out of range, or the pixels against the cap.
        std::string text = tolvaric_image_error_text(e);
        const std::string detail = tolvaric_image_detail(image.get());
        if (!detail.empty()) text += ": " + detail;
        return Fail(kImage, e, text), false;
    }
    // Loaded from where the library holds it: no copy unless asked for.
    size_t size = 0;
    const unsigned char* held = tolvaric_image_bmp_data(image.get(), &size);
    if (keep) bmp.assign(held, held + size);
    if (!Load(bitmap, held, size))
        return Fail(kImage, TOLVARIC_IMAGE_E_CORRUPT, "the prepared picture did not load"), false;
    return true;
}

void Append(std::vector<std::uint8_t>& out, const CString& s) {
    out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(s.GetString()),
               reinterpret_cast<const std::uint8_t*>(s.GetString()) + s.GetLength());
}

// RGBA dots as the raster bands hold them: white paper, black, the ink over it.
void Draw(const std::vector<CStringArray>& planes, long bytesPerRow, const std::vector<unsigned long>& inks) {
    const size_t width = static_cast<size_t>(bytesPerRow) * 8;
    size_t height = 0;
    for (int b = 0; b < planes[0].GetSize(); ++b) height += static_cast<size_t>(planes[0][b].GetLength() / bytesPerRow);
    g_result.bytes.assign(width * height * 4, 255);
    g_result.width = static_cast<std::int32_t>(width);
    g_result.height = static_cast<std::int32_t>(height);
    for (size_t p = 0; p < planes.size(); ++p) {
        const unsigned long ink = inks[p];
        size_t row = 0;
        for (int b = 0; b < planes[p].GetSize(); ++b) {
            const CString& band = planes[p][b];
            const size_t rows = static_cast<size_t>(band.GetLength() / bytesPerRow);
            const auto* bits = reinterpret_cast<const std::uint8_t*>(band.GetString());
            for (size_t r = 0; r < rows && row < height; ++r, ++row)
                for (size_t x = 0; x < width; ++x)
                    if ((bits[r * static_cast<size_t>(bytesPerRow) + x / 8] >> (7 - x % 8)) & 1) {
                        std::uint8_t* px = &g_result.bytes[(row * width + x) * 4];
                        px[0] = static_cast<std::uint8_t>(ink >> 16);
                        px[1] = static_cast<std::uint8_t>(ink >> 8);
                        px[2] = static_cast<std::uint8_t>(ink);
                    }
        }
    }
}

int Run(int mode, const unsigned char* input, size_t a, size_t b, size_t stride, int format, const double* o,
        const unsigned char* prefix, size_t prefixLength, const unsigned char* suffix, size_t suffixLength) {
    CPtrTransBitmap bitmap;
    bool prepared = false;
    std::vector<std::uint8_t> bmp;
    if (!Picture(input, a, b, stride, format, o, bitmap, prepared, mode == kPrepared, bmp)) return g_result.source;
    g_result.width = bitmap.GetWidth();
    g_result.height = bitmap.GetHeight();
    if (mode == kPrepared) {
        g_result.bytes.swap(bmp);
        return kNone;
    }

    // A two-ink picture gives both planes, black first, unless one is asked for.
    const bool onePlane = o[kColour] != -1;
    const bool two = prepared && o[kTwoColour] != 0 && !onePlane;
    std::vector<long> planes{onePlane ? PlaneColour(Rgb(o[kColour])) : -1};
    std::vector<unsigned long> inks{onePlane ? Rgb(o[kColour]) : 0};
    if (two) {
        planes = {0, PlaneColour(Rgb(o[kInk]))};
        inks = {0, Rgb(o[kInk])};
    }

    const bool preview = mode == kPreview;
    const bool column = !preview && o[kKind] == 1;
    if (column && o[kColumns] != 0 && o[kColumns] < bitmap.GetWidth())
        return FailFrame(tolvaric::FrameStatus::BadColumnCount);
    g_result.planes = static_cast<std::uint32_t>(planes.size());
    if (mode == kJob) {
        tolvaric::FrameOptions frame;
        frame.preset = column ? tolvaric::FramePreset::Column
                       : o[kKind] == 2 ? tolvaric::FramePreset::Graphics
                                       : tolvaric::FramePreset::Raster;
        frame.rowsPerBand = static_cast<long>(o[kRows]);
        frame.bytesPerColumn = static_cast<long>(o[kBytesPerColumn]);
        frame.columnCount = static_cast<long>(o[kColumns]);
        frame.density = o[kSingleDensity] != 0 ? tolvaric::ColumnDensity::Single : tolvaric::ColumnDensity::Double;
        // A two-ink picture's ink plane, which only the graphics preset takes.
        frame.color = planes[0];
        frame.ink = planes.size() == 2 ? planes[1] : -1;
        frame.maxBandBytes = static_cast<long>(o[kMaxBandBytes]);
        frame.jobPrefix = CString(reinterpret_cast<const char*>(prefix), static_cast<int>(prefixLength));
        frame.jobSuffix = CString(reinterpret_cast<const char*>(suffix), static_cast<int>(suffixLength));
        long result = OPOS_SUCCESS;
        const tolvaric::FrameStatus status = tolvaric::FrameJob(bitmap, frame, g_result.job, nullptr, &result);
        if (status == tolvaric::FrameStatus::ConversionFailed)
            return Fail(kConversion, result, tolvaric_result_text(result));
        return status == tolvaric::FrameStatus::Ok ? kNone : FailFrame(status);
    }

    // The preview's dots are the same whichever bands carry them.
    const long rows = preview ? 24 : static_cast<long>(o[kRows]);
    std::vector<CStringArray> bands(planes.size());
    for (size_t p = 0; p < planes.size(); ++p) {
        const long result =
            column ? bitmap.TransToColumn(bands[p], static_cast<long>(o[kBytesPerColumn]), static_cast<long>(o[kColumns]),
                                          o[kFullLastBand] != 0 ? 1 : 0, planes[p])
                   : bitmap.TransToRaster(bands[p], rows, planes[p]);
        if (result != OPOS_SUCCESS) return Fail(kConversion, result, tolvaric_result_text(result));
    }
    if (bands[0].GetSize() == 0) return FailFrame(tolvaric::FrameStatus::NoBands);
    if (bitmap.GetWidth() < 1) return FailFrame(tolvaric::FrameStatus::NoDots);
    if (preview) {
        Draw(bands, (bitmap.GetWidth() + 7) / 8, inks);
        return kNone;
    }
    for (const CStringArray& plane : bands)
        for (int i = 0; i < plane.GetSize(); ++i) {
            Append(g_result.bytes, plane[i]);
            g_result.bandSizes.push_back(static_cast<std::uint32_t>(plane[i].GetLength()));
        }
    return kNone;
}

}  // namespace

extern "C" {

// Runs one call; 0 on success, else the source of the failure (tvw_code and
// tvw_text say more). `format` 0: `input` holds a file's `a` bytes; else
// `a` x `b` pixels of `format` bytes each, rows `stride` apart.
int tvw_run(int mode, const unsigned char* input, size_t a, size_t b, size_t stride, int format, const double* options,
            size_t optionCount, const unsigned char* prefix, size_t prefixLength, const unsigned char* suffix,
            size_t suffixLength) {
    g_result = Result();
    if (optionCount != kFields) return Fail(kInput, 0, "the module and its JavaScript do not match");
    if (!input) return FailImage(TOLVARIC_IMAGE_E_BAD_OPTION);
    try {
        return Run(mode, input, a, b, stride, format, options, prefix, prefixLength, suffix, suffixLength);
    } catch (const std::bad_alloc&) {
        g_result = Result();
        return FailImage(TOLVARIC_IMAGE_E_OUT_OF_MEMORY);
    }
}

// Lets go of the held result.
void tvw_release() { g_result = Result(); }

const unsigned char* tvw_bytes() {
    return g_result.job.IsEmpty() ? g_result.bytes.data() : reinterpret_cast<const unsigned char*>(g_result.job.GetString());
}
size_t tvw_size() {
    return g_result.job.IsEmpty() ? g_result.bytes.size() : static_cast<size_t>(g_result.job.GetLength());
}
const std::uint32_t* tvw_band_sizes() { return g_result.bandSizes.data(); }
size_t tvw_band_count() { return g_result.bandSizes.size(); }
std::uint32_t tvw_planes() { return g_result.planes; }
std::int32_t tvw_width() { return g_result.width; }
std::int32_t tvw_height() { return g_result.height; }
long tvw_code() { return g_result.code; }
const char* tvw_text() { return g_result.text.c_str(); }
int tvw_fields() { return kFields; }

// Bytes the allocator has handed out and not had back: for the leak test.
size_t tvw_heap_in_use() { return static_cast<size_t>(mallinfo().uordblks); }

long tvw_paper_width(long millimetres, long dpi) { return tolvaric_image_paper_width(millimetres, dpi); }

// 1 when pixels `width` wide may be handed over as their grey levels
// (tvw_grey_levels, a strip of rows at a time, then tvw_run as grey):
// the same result, with no copy of the whole picture in the module.
int tvw_reads_as_grey(unsigned long width, const double* options, size_t optionCount) {
    if (optionCount != kFields) return 0;
    const tolvaric_image_options o = PictureOptions(options);
    return tolvaric_image_reads_as_grey(width, &o);
}

// The grey levels of `rows` rows of pixels, laid over the options' background.
long tvw_grey_levels(const unsigned char* pixels, size_t length, int channels, unsigned long width, unsigned long rows,
                     size_t stride, const double* options, unsigned char* grey, size_t greyLength) {
    return tolvaric_image_grey_levels(pixels, length, channels, width, rows, stride, Rgb(options[kBackground]), grey,
                                      greyLength);
}

}  // extern "C"
