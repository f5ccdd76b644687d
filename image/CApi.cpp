// The C entries over the C++ interface: codes only cross, never an exception.
#include "tolvaric/tolvaric_image.h"

#include "tolvaric/tolvaric.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "capi/FrameOptions.h"
#include "tolvaric/Framing.h"
#include "tolvaric/Image.h"

using namespace tolvaric::image;

// Gives C callers a handle that holds the results of the C++ image calls. A prepare or job entry
// checks the handle, converts the C options, runs one C++ call under an exception guard, and
// returns its error code as a long. Prepare entries fill the BMP bytes and job entries fill the
// job, so neither result disturbs the other, while both kinds rewrite the one detail text. The
// reading entries then copy a result out or lend a pointer into the handle, so a result has to be
// made before it is read.
struct tolvaric_image {
    std::vector<std::uint8_t> bmp;
    std::string detail;
    CString job;
    // Kept from call to call, and passed to the job entries but not to the prepare entries.
    JobOptions more;
};

namespace {

// Options as the C++ interface takes them; the field of a value that no
// C++ field can hold (it would be out of range there too), or null.
const char* Convert(const tolvaric_image_options* in, Options& out) {
    // Null options are no error: out keeps the defaults it was constructed with.
    if (!in) return nullptr;
    if (in->background > 0xFFFFFF) return "background: from 0x000000 to 0xFFFFFF";
    if (in->ink > 0xFFFFFF) return "ink: from 0x000000 to 0xFFFFFF";
    // The value is cast to the C++ enum as it stands, so the C constants and the enumerators must
    // keep the same numbers; the same goes for align.
    if (in->dither < TOLVARIC_IMAGE_DITHER_THRESHOLD || in->dither > TOLVARIC_IMAGE_DITHER_AUTO)
        return "dither: a TOLVARIC_IMAGE_DITHER_* value, 0 to 6";
    if (in->align < TOLVARIC_IMAGE_ALIGN_LEFT || in->align > TOLVARIC_IMAGE_ALIGN_RIGHT)
        return "align: a TOLVARIC_IMAGE_ALIGN_* value, 0 to 2";
    // Nothing fails from here on. Fields such as rotate, width and gamma are copied without a
    // range test in this function.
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
    // Any nonzero two_colour turns two colours on, but only the NEAREST value selects Nearest;
    // every other value gives Family.
    out.split = in->two_colour == TOLVARIC_IMAGE_TWO_COLOUR_NEAREST ? TwoColourSplit::Nearest : TwoColourSplit::Family;
    out.ink = RgbOf(in->ink);
    out.pixelCap = in->pixel_cap;
    out.dpi = in->dpi;
    return nullptr;
}

// The first case that matches gives the text, and an error with nothing to add gives an empty
// string.
std::string DetailText(Error e, const Detail& d) {
    if (e == Error::BadOption && d.cOption) return std::string(d.cOption) + ": " + d.range;
    // A pixel count of 0 stands for a number that is not known, and the text then names the cap
    // alone. With 1200 pixels and a cap of 1000 it reads "1200 pixels, more than the pixel_cap
    // 1000".
    if (e == Error::TooLarge && d.cap)
        return d.pixels ? std::to_string(d.pixels) + " pixels, more than the pixel_cap " + std::to_string(d.cap)
                        : "more pixels than the pixel_cap " + std::to_string(d.cap);
    // Success can leave a text too, so a detail that is not empty is no sign of failure; only the
    // returned code tells.
    if (e == Error::None && d.chosen != Dither::Auto) {
        char share[16];
        // fewTones is a fraction, so 0.93 prints as "93%".
        std::snprintf(share, sizeof share, "%.0f%%", d.fewTones * 100);
        return std::string("auto chose ") + DitherName(d.chosen) + ": " + share +
               " of the pixels lie near 4 grey levels (90% or more is few tones)";
    }
    return std::string();
}

// Frame options as the C++ interface takes them; false for a null pointer
// that has a length, an unknown preset or a length past a byte string's.
bool ConvertFrame(const tolvaric_frame_options* in, tolvaric::FrameOptions& out) {
    if (!in) return true;
    // The test must come first, because the conversion below has no way to report a refusal.
    if (!tolvaric::capi::ValidFrameOptions(*in)) return false;
    out = tolvaric::capi::FrameOptionsOf(*in);
    return true;
}

// Runs the body of an entry and turns whatever it throws into a code, since an exception must not
// unwind into a C caller. Work that can throw, such as building the detail text, belongs inside
// run.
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
    // Tested ahead of the guarded body, which uses the handle from its first line and has nowhere
    // to put a detail without one.
    if (!image) return TOLVARIC_IMAGE_E_BAD_OPTION;
    return Guard([&] {
        // Cleared first, so that a call that stops early does not leave the text of the one
        // before.
        image->detail.clear();
        Options o;
        if (const char* bad = Convert(options, o)) {
            image->detail = bad;
            return static_cast<long>(TOLVARIC_IMAGE_E_BAD_OPTION);
        }
        // The step writes into this local vector, so a step that fails halfway cannot touch the
        // held picture. The swap copies no bytes, and the old picture is released with the local.
        std::vector<std::uint8_t> bmp;
        Detail detail;
        const Error e = step(o, bmp, detail);
        if (e == Error::None) image->bmp.swap(bmp);
        image->detail = DetailText(e, detail);
        return static_cast<long>(e);
    });
}

// The job replaces the held one only on success.
template <class Step>
long Framed(tolvaric_image* image, const tolvaric_image_options* options, const tolvaric_frame_options* frame,
            long* reason, Step step) {
    // The caller may pass a null reason; why then refers to this local, and later writes need no
    // test.
    long spare = 0;
    long& why = reason ? *reason : spare;
    // Set before the handle is tested, so the caller's reason is written on every path.
    why = TOLVARIC_FRAME_OK;
    if (!image) return TOLVARIC_IMAGE_E_BAD_OPTION;
    return Guard([&] {
        image->detail.clear();
        Options o;
        tolvaric::FrameOptions f;
        if (const char* bad = Convert(options, o)) {
            image->detail = bad;
            return static_cast<long>(TOLVARIC_IMAGE_E_BAD_OPTION);
        }
        if (!ConvertFrame(frame, f)) {
            // The detail stays empty here; the reason alone says what was wrong.
            why = TOLVARIC_FRAME_BAD_ARGUMENT;
            return static_cast<long>(TOLVARIC_IMAGE_E_FRAME);
        }
        // Two inks and every dark dot: both planes, which the graphics preset
        // prints (the others refuse an ink).
        if (o.twoColour && f.color == -1) f.ink = ColourValue(o.ink);
        CString job;
        JobReport report;
        const Error e = step(o, f, job, report);
        // For other errors the reason stays TOLVARIC_FRAME_OK, so it means something only together
        // with TOLVARIC_IMAGE_E_FRAME.
        if (e == Error::FrameRefused) why = static_cast<long>(report.frame);
        if (e == Error::None) image->job = std::move(job);
        image->detail = DetailText(e, report.detail);
        return static_cast<long>(e);
    });
}

}  // namespace

extern "C" {

// Most values come from a default-constructed Options, so a change of those defaults reaches C
// callers as well. The colours, align, dither and the two flags are written out here and must be
// changed by hand.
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
    options->dither = TOLVARIC_IMAGE_DITHER_AUTO;
    options->threshold = d.threshold;
    options->serpentine = 0;
    options->two_colour = 0;
    options->ink = 0xFF0000;
    options->pixel_cap = static_cast<unsigned long>(d.pixelCap);
    options->dpi = d.dpi;
}

// Returns null when memory runs out. The entries that take a handle accept null, so a caller that
// misses this gets an error code or an empty result.
tolvaric_image* TOLVARIC_CALL tolvaric_image_new(void) { return new (std::nothrow) tolvaric_image(); }

void TOLVARIC_CALL tolvaric_image_free(tolvaric_image* image) { delete image; }

long TOLVARIC_CALL tolvaric_image_prepare_memory(tolvaric_image* image, const void* data, size_t length,
                                                       const tolvaric_image_options* options) {
    return Prepared(image, options, [&](const Options& o, std::vector<std::uint8_t>& bmp, Detail& d) {
        return PrepareMemory(data, length, o, bmp, &d);
    });
}

long TOLVARIC_CALL tolvaric_image_prepare_file(tolvaric_image* image, const char* path_utf8,
                                                     const tolvaric_image_options* options) {
    return Prepared(image, options, [&](const Options& o, std::vector<std::uint8_t>& bmp, Detail& d) {
        return PrepareFile(path_utf8, o, bmp, &d);
    });
}

long TOLVARIC_CALL tolvaric_image_prepare_pixels(tolvaric_image* image, const void* pixels, size_t length,
                                                       int channels, unsigned long width, unsigned long height,
                                                       size_t stride, const tolvaric_image_options* options) {
    return Prepared(image, options, [&](const Options& o, std::vector<std::uint8_t>& bmp, Detail& d) {
        // unsigned long has 64 bits on some platforms. Without this test a width of 0x100000001
        // would be cut to 1 by the cast below.
        if (static_cast<unsigned long long>(width) > 0xFFFFFFFFull || static_cast<unsigned long long>(height) > 0xFFFFFFFFull)
            return Error::TooLarge;
        return PreparePixels(pixels, length, channels, static_cast<std::uint32_t>(width),
                             static_cast<std::uint32_t>(height), stride, o, bmp, &d);
    });
}

// Bad options also give 0, so the answer does not tell them from a plain no.
int TOLVARIC_CALL tolvaric_image_reads_as_grey(unsigned long width, const tolvaric_image_options* options) {
    Options o;
    if (Convert(options, o) || static_cast<unsigned long long>(width) > 0xFFFFFFFFull) return 0;
    return ReadsAsGrey(static_cast<std::uint32_t>(width), o) ? 1 : 0;
}

long TOLVARIC_CALL tolvaric_image_grey_levels(const void* pixels, size_t length, int channels, unsigned long width,
                                              unsigned long rows, size_t stride, unsigned long background,
                                              unsigned char* grey, size_t grey_length) {
    // There is no handle here to hold a detail, and a size past 32 bits gives the same code as a
    // bad background.
    if (background > 0xFFFFFF || static_cast<unsigned long long>(width) > 0xFFFFFFFFull ||
        static_cast<unsigned long long>(rows) > 0xFFFFFFFFull)
        return TOLVARIC_IMAGE_E_BAD_OPTION;
    return Guard([&] {
        return static_cast<long>(GreyLevels(pixels, length, channels, static_cast<std::uint32_t>(width),
                                            static_cast<std::uint32_t>(rows), stride, RgbOf(background), grey,
                                            grey_length));
    });
}

// The pointer belongs to the handle and holds until the next prepare or job call on it, or until
// it is freed. It is never null.
const char* TOLVARIC_CALL tolvaric_image_detail(const tolvaric_image* image) {
    return image ? image->detail.c_str() : "";
}

// Call once with a null buffer for the size, then again with room for it. A buffer that is too
// small is left untouched: with 1000 bytes held and a capacity of 512, nothing is copied and 1000
// is returned.
size_t TOLVARIC_CALL tolvaric_image_bmp(const tolvaric_image* image, void* buffer, size_t capacity) {
    if (!image) return 0;
    const size_t size = image->bmp.size();
    if (buffer && capacity >= size && size) std::copy(image->bmp.begin(), image->bmp.end(), static_cast<std::uint8_t*>(buffer));
    return size;
}

// Lends the held bytes without a copy. The pointer goes stale with the next successful prepare or
// when the handle is freed; a job call leaves it valid.
const unsigned char* TOLVARIC_CALL tolvaric_image_bmp_data(const tolvaric_image* image, size_t* size) {
    const bool held = image && !image->bmp.empty();
    if (size) *size = held ? image->bmp.size() : 0;
    return held ? image->bmp.data() : nullptr;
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

// Takes effect from the next job call and stays set until changed.
void TOLVARIC_CALL tolvaric_image_set_threads(tolvaric_image* image, int threads) {
    if (image) image->more.threads = threads != 0;
}

// Follows the same size and capacity rule as tolvaric_image_bmp. The copy goes by length, so a
// zero byte inside the job does not end it, and no terminating zero is added.
size_t TOLVARIC_CALL tolvaric_image_job(const tolvaric_image* image, void* buffer, size_t capacity) {
    if (!image) return 0;
    const auto size = static_cast<size_t>(image->job.GetLength());
    if (buffer && capacity >= size && size) std::memcpy(buffer, image->job.GetString(), size);
    return size;
}

long TOLVARIC_CALL tolvaric_image_paper_width(long millimetres, long dpi) { return PaperWidth(millimetres, dpi); }

const char* TOLVARIC_CALL tolvaric_image_error_text(long error) {
    // The range is tested before the cast to Error. TOLVARIC_IMAGE_E_FRAME must stay the highest
    // code, or a later one would read as unknown.
    if (error < 0 || error > TOLVARIC_IMAGE_E_FRAME) return "unknown error";
    return ErrorText(static_cast<Error>(error));
}

}  // extern "C"
