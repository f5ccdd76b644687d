// What the picture library's fuzz targets do with one input, shared with
// the unit test that replays kept inputs (testdata/regressions/image-*/).
// A failed check calls the reporter, as in FuzzExercise.h.
#ifndef TOLVARIC_TESTS_IMAGEEXERCISE_H
#define TOLVARIC_TESTS_IMAGEEXERCISE_H

#include <cstdint>
#include <vector>

#include "image/Sniff.h"
#include "support/FuzzExercise.h"
#include "tolvaric/Framing.h"
#include "tolvaric/Image.h"
#include "tolvaric/PtrTransBitmap.h"

namespace testing_support {

// Pictures above this many pixels are refused by the cap, so that no input
// takes long under the sanitizers.
constexpr std::uint64_t kImageFuzzCap = std::uint64_t{1} << 18;

// Decodes the input when it is a picture of `kind`: a success gives a
// picture of the size and bytes it claims, a refusal a known code and the
// picture untouched.
inline void ExerciseDecoder(tolvaric::image::Kind kind, const std::uint8_t* data, std::size_t size,
                            const ExerciseOptions& o) {
    using namespace tolvaric::image;
    const Sniffed s = Sniff(data, size);
    if (s.error != Error::None || s.kind != kind) return;
    Picture p;
    p.width = 3;
    const Error e = Decode(data, size, p, kImageFuzzCap);
    if (e == Error::None) {
        TOLVARIC_FX_CHECK(o, p.width > 0 && p.height > 0);
        TOLVARIC_FX_CHECK(o, static_cast<std::uint64_t>(p.width) * p.height <= kImageFuzzCap);
        TOLVARIC_FX_CHECK(o, p.rgba.size() == static_cast<std::size_t>(p.width) * p.height * 4);
    } else {
        TOLVARIC_FX_CHECK(o, e == Error::Corrupt || e == Error::Unsupported || e == Error::TooLarge);
        TOLVARIC_FX_CHECK(o, p.width == 3 && p.rgba.empty());
    }

    // Row by row (and at a reduced scale, when fitting allows it) to a job:
    // prepare, load and frame, byte for byte, or the same refusal.
    Options opt;
    opt.pixelCap = kImageFuzzCap;
    if (size & 1) opt.width = 1 + static_cast<long>(s.width % 65535) / 3;
    std::vector<std::uint8_t> bmp;
    const Error prepared = PrepareMemory(data, size, opt, bmp);
    CString job;
    const Error streamed = PrepareJobMemory(data, size, opt, tolvaric::FrameOptions(), job);
    if (prepared != Error::None) {
        TOLVARIC_FX_CHECK(o, streamed == prepared);
        return;
    }
    CPtrTransBitmap bitmap;
    long extended = 0;
    CString framed;
    TOLVARIC_FX_CHECK(o, bitmap.SetBitmap(reinterpret_cast<const char*>(bmp.data()), static_cast<long>(bmp.size()),
                                          extended) == OPOS_SUCCESS);
    const bool frames = tolvaric::FrameJob(bitmap, tolvaric::FrameOptions(), framed) == tolvaric::FrameStatus::Ok;
    TOLVARIC_FX_CHECK(o, frames ? streamed == Error::None && job == framed : streamed == Error::FrameRefused);
}

// The options, from the last 16 bytes of an input; the picture from the
// rest: a width and a height byte (1 to 64), then RGBA pixels, repeated to
// fill the picture.
constexpr std::size_t kPrepareArgBytes = 16;

// The picture and the options an input gives; false when it is too short.
inline bool ReadPrepareInput(const std::uint8_t* data, std::size_t size, tolvaric::image::Picture& p,
                             tolvaric::image::Options& opt) {
    using namespace tolvaric::image;
    if (size < kPrepareArgBytes + 3) return false;
    const std::uint8_t* a = data + size - kPrepareArgBytes;
    const std::uint8_t* pixels = data + 2;
    const std::size_t pixelBytes = size - kPrepareArgBytes - 2;
    p.width = 1u + data[0] % 64;
    p.height = 1u + data[1] % 64;
    p.rgba.resize(static_cast<std::size_t>(p.width) * p.height * 4);
    for (std::size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = pixels[i % pixelBytes];

    opt.rotate = 90 * (a[0] & 3);
    opt.width = a[1] < 200 ? 0 : (a[1] - 199) * 4;  // 0, or 4 to 224 dots
    opt.paperWidth = a[2] < 128 ? 0 : a[2] * 2 - 200;
    opt.align = static_cast<Align>(a[3] % 4);   // 3 is out of range
    opt.brightness = (a[4] - 128) * 2.5;        // up to 317: past the range too
    opt.contrast = a[5] / 20.0;
    opt.gamma = a[6] / 20.0;
    opt.dither = static_cast<Dither>(a[7] % 7);  // 6 is out of range
    opt.threshold = a[8] + (a[9] & 1);
    opt.serpentine = a[9] & 2;
    opt.twoColour = a[9] & 4;
    opt.ink = {a[10], a[11], a[12]};
    opt.background = {a[13], a[14], a[12]};
    opt.pixelCap = 1 + static_cast<std::uint64_t>(a[15]) * 256;
    return true;
}

inline void ExercisePrepare(const std::uint8_t* data, std::size_t size, const ExerciseOptions& o) {
    using namespace tolvaric::image;
    Picture p;
    Options opt;
    if (!ReadPrepareInput(data, size, p, opt)) return;

    std::vector<std::uint8_t> bmp{7};
    const Error e = Prepare(p, opt, bmp);
    // The streamed job: refused alike, or prepare, load and frame, byte for byte.
    tolvaric::FrameOptions frame;
    frame.rowsPerBand = 1 + data[0] % 40;
    frame.preset = data[1] & 1 ? tolvaric::FramePreset::Column : tolvaric::FramePreset::Raster;
    if (opt.twoColour) frame.color = data[0] & 1 ? 0 : ColourValue(opt.ink);
    CString job("kept", 4);
    const Error streamed = PrepareJob(p, opt, frame, job);
    // The same pixels held by the caller, and, where they are read as grey
    // levels, those levels handed over instead: the same outcome and BMP.
    std::vector<std::uint8_t> held{7};
    TOLVARIC_FX_CHECK(o, PreparePixels(p.rgba.data(), p.rgba.size(), 4, p.width, p.height, p.width * 4, opt, held) == e);
    TOLVARIC_FX_CHECK(o, held == bmp);
    if (ReadsAsGrey(p.width, opt)) {
        std::vector<std::uint8_t> levels(static_cast<std::size_t>(p.width) * p.height), fromGrey{7};
        TOLVARIC_FX_CHECK(o, GreyLevels(p.rgba.data(), p.rgba.size(), 4, p.width, p.height, p.width * 4, opt.background,
                                        levels.data(), levels.size()) == Error::None);
        TOLVARIC_FX_CHECK(o, PreparePixels(levels.data(), levels.size(), 1, p.width, p.height, p.width, opt, fromGrey) == e);
        TOLVARIC_FX_CHECK(o, fromGrey == bmp);
    }
    if (e != Error::None) {
        TOLVARIC_FX_CHECK(o, e == Error::BadOption || e == Error::TooLarge);
        TOLVARIC_FX_CHECK(o, bmp.size() == 1 && bmp[0] == 7);
        TOLVARIC_FX_CHECK(o, streamed == e && job == CString("kept", 4));
        return;
    }
    CPtrTransBitmap bitmap;
    long extended = 0;
    TOLVARIC_FX_CHECK(o, bitmap.SetBitmap(reinterpret_cast<const char*>(bmp.data()), static_cast<long>(bmp.size()),
                                          extended) == OPOS_SUCCESS);
    TOLVARIC_FX_CHECK(o, bitmap.GetWidth() % 8 == 0 && bitmap.GetWidth() >= opt.paperWidth);
    TOLVARIC_FX_CHECK(o, bitmap.GetBitCount() == (opt.twoColour ? 8 : 1));
    TOLVARIC_FX_CHECK(o, bitmap.GetHeight() >= 1);
    CString framed;
    const bool frames = tolvaric::FrameJob(bitmap, frame, framed) == tolvaric::FrameStatus::Ok;
    TOLVARIC_FX_CHECK(o, frames ? streamed == Error::None && job == framed : streamed == Error::FrameRefused);
    if (opt.twoColour) {
        // No dot in both planes.
        CStringArray black, ink;
        bitmap.TransToRaster(black, 64, 0);
        bitmap.TransToRaster(ink, 64, ColourValue(opt.ink));
        TOLVARIC_FX_CHECK(o, black.GetSize() == ink.GetSize());
        for (int b = 0; b < black.GetSize() && b < ink.GetSize(); ++b)
            for (int i = 0; i < black[b].GetLength(); ++i) TOLVARIC_FX_CHECK(o, (black[b][i] & ink[b][i]) == 0);
    }
}

}  // namespace testing_support

#endif
