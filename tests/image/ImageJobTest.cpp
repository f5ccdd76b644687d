// The streamed job against the road it replaces: prepare, load, frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageTestSupport.h"
#include "platform/Cpu.h"
#include "support/KernelLevels.h"
#include "tolvaric/Framing.h"

namespace {

using namespace tolvaric::image;
using image_test::Make;
using tolvaric::FrameOptions;
using tolvaric::FramePreset;
using tolvaric::FrameStatus;
using testing_support::Rgba;

// The length is passed along because a job holds arbitrary bytes: building the string from the
// pointer alone would stop at the first zero byte and compare only what comes before it.
std::string Bytes(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// Prepare, load and frame.
std::string Reference(const std::vector<std::uint8_t>& bmp, const FrameOptions& f) {
    // The picture goes through the BMP bytes and a loaded bitmap before framing, while PrepareJob
    // is handed the picture itself; equal bytes from both mean that the direct road loses nothing.
    CPtrTransBitmap bitmap;
    image_test::Load(bmp, bitmap);
    CString job;
    // EXPECT and not ASSERT, since a function that returns a value cannot use the ASSERT macros.
    // After a refusal the test is marked failed and the caller still gets whatever the job holds.
    EXPECT_EQ(tolvaric::FrameJob(bitmap, f, job), FrameStatus::Ok);
    return Bytes(job);
}

// Colours, a little transparency and fine detail, so that every step shows.
Picture Sample(std::uint32_t w, std::uint32_t h) {
    // Both sides must be at least 2, as the ramps divide by w - 1 and h - 1. They run over the
    // full 0 to 255: at width 45, column 22 gives 22 * 255 / 44 = 127.
    return Make(w, h, [w, h](std::uint32_t x, std::uint32_t y) {
        const auto r = static_cast<std::uint8_t>(x * 255 / (w - 1));
        const auto g = static_cast<std::uint8_t>(y * 255 / (h - 1));
        const auto b = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
        const auto a = static_cast<std::uint8_t>((x + y) % 5 == 0 ? 90 : 255);
        return Rgba{r, g, b, a};
    });
}

// The order matters: FrameFor picks the plane by whether the index is odd, and the tests name a
// failing case by its index. Entry 0 keeps the defaults.
std::vector<FrameOptions> Presets() {
    std::vector<FrameOptions> presets(6);
    presets[1].rowsPerBand = 7;  // bands that do not divide the strips' usual height
    presets[1].maxBandBytes = 100;
    // The explicit length counts the two bytes ESC and @; the hex escape ends at the @, which is
    // no hex digit.
    presets[1].jobPrefix = CString("\x1b@", 2);
    presets[1].jobSuffix = CString("\n\n", 2);
    presets[2].preset = FramePreset::Column;
    presets[3].preset = FramePreset::Column;
    presets[3].bytesPerColumn = 1;
    // Wide enough for the unscaled and shrunk samples but not for the enlarged ones, so a caller
    // that enlarges has to clear it.
    presets[3].columnCount = 70;
    presets[4].preset = FramePreset::Graphics;
    presets[5].preset = FramePreset::Graphics;
    presets[5].maxBandBytes = 300;
    return presets;
}

// The frame for a picture: with two inks both planes under graphics, one
// plane (black or the ink, by turns) under the others.
FrameOptions FrameFor(FrameOptions f, const Options& o, size_t p) {
    if (!o.twoColour) return f;
    // Graphics takes the ink in addition to its own colour. The other presets take one colour, by
    // index: 0 and 2 frame black, 1 and 3 the ink, so each neighbouring pair covers both planes.
    if (f.preset == FramePreset::Graphics) f.ink = ColourValue(o.ink);
    else f.color = p % 2 ? ColourValue(o.ink) : 0;
    return f;
}

const Dither kDithers[] = {Dither::Threshold,      Dither::Otsu,     Dither::Bayer4, Dither::Bayer8,
                           Dither::FloydSteinberg, Dither::Atkinson, Dither::Auto};

// Returns void so that the ASSERT macros work here. They leave only this function, so a failed
// combination does not stop the loops of the caller from trying the next one.
void ExpectSame(const Picture& picture, const Options& o, const FrameOptions& f, const std::string& what) {
    std::vector<std::uint8_t> bmp;
    ASSERT_EQ(Prepare(picture, o, bmp), Error::None) << what;
    CString job;
    JobReport report;
    // The report is passed so that a refusal prints the framing status and conversion result
    // beside the combination that caused it.
    ASSERT_EQ(PrepareJob(picture, o, f, job, &report), Error::None)
        << what << ": " << tolvaric::FrameStatusText(report.frame) << " " << report.conversionResult;
    EXPECT_EQ(Bytes(job), Reference(bmp, f)) << what;
}

// Every preset, dither, rotation and both ink settings, on odd sizes and on
// each kind of fitting (none, shrinking, enlarging, exact halving).
TEST(ImageJob, StreamedJobEqualsPrepareLoadAndFrame) {
    // 45 by 29 leaves a part-filled last byte in a row whichever way it is turned; 46 by 30 halves
    // exactly, to 23 by 15.
    const Picture odd = Sample(45, 29), even = Sample(46, 30);
    struct Fit {
        const char* name;
        const Picture* picture;
        long width, paper;
        Align align;
    };
    // The first letter of the name selects the sizes set inside the loops, so a new entry needs a
    // first letter of its own; "none" matches no case and leaves the width at 0.
    const Fit fits[] = {{"none", &odd, 0, 0, Align::Centre},
                        {"shrink on wider paper", &odd, 0, 0, Align::Right},  // width set per rotation
                        {"enlarge", &odd, 0, 0, Align::Left},
                        {"halve", &even, 0, 0, Align::Centre}};
    const std::vector<FrameOptions> presets = Presets();
    for (const Fit& fit : fits)
        for (int rotate : {0, 90, 180, 270})
            for (Dither dither : kDithers)
                for (bool two : {false, true})
                    for (size_t p = 0; p < presets.size(); ++p) {
                        Options o;
                        o.rotate = rotate;
                        o.dither = dither;
                        o.twoColour = two;
                        o.ink = {200, 30, 40};
                        // Serpentine here, and the split below, follow the rotation instead of
                        // having loops of their own, which holds the test to 4 * 4 * 7 * 2 * 6 =
                        // 1344 jobs.
                        o.serpentine = rotate == 180;
                        o.gamma = 1.3;
                        o.align = fit.align;
                        // The target width applies to the turned picture, so at 90 and 270 degrees
                        // it is worked out from the height.
                        const long turned = rotate % 180 ? fit.picture->height : fit.picture->width;
                        // For the odd sample upright this is 45 * 2 / 3 = 30 dots on paper of 50;
                        // on its side, 19 dots on paper of 34.
                        if (fit.name[0] == 's') o.width = turned * 2 / 3, o.paperWidth = turned + 5;
                        // Upright this gives 45 * 3 + 1 = 136 dots and on its side 88; the extra
                        // dot keeps the scale from being a whole number.
                        if (fit.name[0] == 'e') o.width = turned * 3 + 1;
                        if (fit.name[0] == 'h') o.width = turned / 2;
                        o.split = rotate == 90 ? TwoColourSplit::Nearest : TwoColourSplit::Family;
                        FrameOptions f = FrameFor(presets[p], o, p);
                        // A column count below the picture's width is refused with BadColumnCount.
                        // The enlarged widths of 136 and 88 exceed the 70 of preset 3, so the
                        // count is dropped for them.
                        if (f.columnCount && f.columnCount < o.width) f.columnCount = 0;
                        ExpectSame(*fit.picture, o, f,
                                   std::string(fit.name) + " rotate " + std::to_string(rotate) + " dither " +
                                       std::to_string(static_cast<int>(dither)) + (two ? " two inks" : "") +
                                       " preset " + std::to_string(p));
                    }
}

// Taller than a strip, so that the diffusion's errors, the ordered
// matrix's rows and the bands cross from one strip into the next; and each
// plane alone; on the scalar path and every vector path.
TEST(ImageJob, TallPicturesCrossStrips) {
    const Picture tall = Sample(37, 901);
    const std::vector<FrameOptions> presets = Presets();
    // It has to be a named local: an unnamed temporary would be destroyed at the end of this
    // statement, before the loops change the level.
    const testing_support::ScopedLevel restore;
    // This list is empty on a processor without vector paths; the scalar level put in front keeps
    // the test running there too.
    std::vector<tolvaric::platform::VectorLevel> levels = testing_support::VectorPaths();
    levels.insert(levels.begin(), tolvaric::platform::VectorLevel::kScalar);
    for (auto level : levels)
    for (Dither dither : kDithers)
        for (bool two : {false, true})
            for (long width : {0L, 23L})
                for (size_t p = 0; p < presets.size(); ++p) {
                    Options o;
                    o.dither = dither;
                    o.twoColour = two;
                    o.width = width;
                    o.serpentine = width != 0;
                    // No column count needs clearing here, as widths of 37 and 23 both fit within
                    // 70.
                    const FrameOptions f = FrameFor(presets[p], o, p);
                    // Set before both roads run, so they are compared with each other on the same
                    // level; one level is not compared with another here.
                    tolvaric::platform::UseVectorLevel(level);
                    const std::string what = std::string(tolvaric::platform::VectorLevelName(level)) + " dither " + std::to_string(static_cast<int>(dither)) +
                                             (two ? " two inks" : "") + " width " + std::to_string(width) +
                                             " preset " + std::to_string(p);
                    ExpectSame(tall, o, f, what);
                }
}

// Otsu's level and the auto dots need every grey level first: a large
// picture is counted in a first pass, not held, and gives the same job and
// the same choice.
TEST(ImageJob, LargePicturesCountTheirGreyFirst) {
    // Blocks of 64 by 512 pixels in just two greys, a third of the pattern dark, against the
    // smooth picture below, where each row runs through all 256 levels four times.
    const Picture fewTones = image_test::Grey(1024, 8300, [](std::uint32_t x, std::uint32_t y) {
        return static_cast<std::uint8_t>((x / 64 + y / 512) % 3 == 0 ? 20 : 240);
    });
    const Picture smooth = image_test::Grey(1024, 8300, [](std::uint32_t x, std::uint32_t y) {
        return static_cast<std::uint8_t>((x + y / 40) % 256);
    });
    for (const Picture* picture : {&fewTones, &smooth})
        for (Dither dither : {Dither::Otsu, Dither::Auto}) {
            Options o;
            o.dither = dither;
            FrameOptions f;
            std::vector<std::uint8_t> bmp;
            Detail detail;
            ASSERT_EQ(Prepare(*picture, o, bmp, &detail), Error::None);
            CString job;
            JobReport report;
            ASSERT_EQ(PrepareJob(*picture, o, f, job, &report), Error::None);
            EXPECT_EQ(Bytes(job), Reference(bmp, f));
            // The choice is compared as well as the bytes, so that a mismatch in the count of
            // greys is reported as such and not only as differing dots.
            EXPECT_EQ(report.detail.chosen, detail.chosen);
        }
}

// Every test picture file, through memory and through its path.
TEST(ImageJob, PictureFilesEqualPreparedOnes) {
    // Each kind of row the decoders give: RGBA, RGB and grey, whole or row by row.
    const char* files[] = {"rgb-8.png",          "rgba-8-interlaced.png",  "grey-2.png",      "grey-16.png",
                           "grey-alpha-8.png",   "palette-8.png",          "palette-2-transparent.png",
                           "rgb-baseline.jpg",   "rgb-progressive.jpg",    "grey.jpg",        "exif-orientation-6.jpg",
                           "transparent.gif",    "two-frames.gif"};
    for (const char* name : files) {
        const std::string path = image_test::PicturePath(name);
        const std::string bytes = image_test::ReadBytes(path);
        // The rotation also picks the preset below: upright pictures are framed as raster, turned
        // ones as columns.
        for (int rotate : {0, 270})
        for (long width : {0L, 5L}) {
            Options o;
            o.rotate = rotate;
            o.width = width;
            o.paperWidth = 17;
            o.gamma = 1.2;
            FrameOptions f;
            f.preset = rotate ? FramePreset::Column : FramePreset::Raster;
            std::vector<std::uint8_t> bmp;
            // An ASSERT in the test body ends the whole test, so the files after a failing one are
            // not tried; the comparisons further down carry on.
            ASSERT_EQ(PrepareMemory(bytes.data(), bytes.size(), o, bmp), Error::None) << name;
            CString fromMemory, fromFile;
            ASSERT_EQ(PrepareJobMemory(bytes.data(), bytes.size(), o, f, fromMemory), Error::None) << name;
            ASSERT_EQ(PrepareJobFile(path.c_str(), o, f, fromFile), Error::None) << name;
            const std::string expected = Reference(bmp, f);
            EXPECT_EQ(Bytes(fromMemory), expected) << name << " rotate " << rotate << " width " << width;
            EXPECT_EQ(Bytes(fromFile), expected) << name << " rotate " << rotate << " width " << width;
        }
    }
}

// Refusals keep the job held, and say why.
TEST(ImageJob, RefusalsLeaveTheJobAndSayWhy) {
    const Picture picture = Sample(45, 29);
    const std::string bytes = image_test::ReadBytes(image_test::PicturePath("rgb-8.png"));
    // One job serves all the calls below and is read only at the end, so a write by any of them
    // shows there, though not which call made it.
    CString job("kept", 4);
    JobReport report;
    Options o;
    FrameOptions f;

    f.maxBandBytes = 8;  // no room for one row
    EXPECT_EQ(PrepareJob(picture, o, f, job, &report), Error::FrameRefused);
    EXPECT_EQ(report.frame, FrameStatus::BufferTooSmall);
    // The report is filled in even on a refusal. The picture's 45 dots appear as 48, the next
    // multiple of eight.
    EXPECT_EQ(report.width, 48);
    f = FrameOptions();
    f.preset = FramePreset::Column;
    f.columnCount = 10;  // narrower than the picture
    EXPECT_EQ(PrepareJobMemory(bytes.data(), bytes.size(), o, f, job, &report), Error::FrameRefused);
    EXPECT_EQ(report.frame, FrameStatus::BadColumnCount);

    // Frame options are reset first, so that the rotation is the only thing left to refuse.
    f = FrameOptions();
    o.rotate = 45;
    EXPECT_EQ(PrepareJob(picture, o, f, job, &report), Error::BadOption);
    o = Options();
    // The picture has 45 * 29 = 1305 pixels, well past this cap. The calls after this one pass
    // fresh Options, or the cap would still apply to them.
    o.pixelCap = 100;
    EXPECT_EQ(PrepareJob(picture, o, f, job, &report), Error::TooLarge);
    // Half a file still begins like a PNG, so it counts as damaged; the next call's bytes match no
    // picture format and get a different error.
    EXPECT_EQ(PrepareJobMemory(bytes.data(), bytes.size() / 2, Options(), f, job, &report), Error::Corrupt);
    EXPECT_EQ(PrepareJobMemory("nothing", 7, Options(), f, job, &report), Error::NotAPicture);
    EXPECT_EQ(PrepareJobMemory(nullptr, 3, Options(), f, job, &report), Error::BadOption);
    EXPECT_EQ(PrepareJobFile(image_test::PicturePath("no-such-file.png").c_str(), Options(), f, job), Error::CannotOpen);
    // A null path is reported as a bad argument, apart from a path that names no file.
    EXPECT_EQ(PrepareJobFile(nullptr, Options(), f, job), Error::BadOption);
    EXPECT_EQ(Bytes(job), "kept");
}

}  // namespace
