#include "Picture.h"

#include <cerrno>
#include <cstdlib>

#include "Args.h"
#include "Bitmap.h"
#include "Failure.h"

namespace tool {
namespace {

using namespace tolvaric::image;

double ParseNumber(const Args& args, const std::string& text, const char* what, double min, double max) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !(value >= min && value <= max))
        args.Usage(std::string(what) + " must be a number from " + std::to_string(min).substr(0, 5) + " to " +
                   std::to_string(max).substr(0, 5) + ", not '" + text + "'");
    return value;
}

Rgb ParseRgb(const Args& args, const std::string& text) {
    const long value = ParseColour(args, text);  // red + 256 green + 65536 blue
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
            static_cast<uint8_t>((value >> 16) & 0xFF)};
}

struct DitherName {
    const char* name;
    Dither dither;
};
const DitherName kDithers[] = {{"threshold", Dither::Threshold},           {"otsu", Dither::Otsu},
                               {"bayer4", Dither::Bayer4},                 {"bayer8", Dither::Bayer8},
                               {"floyd-steinberg", Dither::FloydSteinberg}, {"atkinson", Dither::Atkinson}};

void SetDither(PictureSettings& p, const Args& args, const std::string& value) {
    std::string text = value;
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        if (text.compare(0, colon, "threshold") != 0) args.Usage("only threshold takes a :LEVEL");
        p.image.threshold = static_cast<int>(ParseLong(args, text.substr(colon + 1), "the threshold level", 0, 256));
        text.resize(colon);
    }
    for (const DitherName& d : kDithers)
        if (text == d.name) {
            p.image.dither = d.dither;
            p.ditherName = d.name;
            return;
        }
    args.Usage("--dither must be threshold[:LEVEL], otsu, bayer4, bayer8, floyd-steinberg or atkinson, not '" + text +
               "'");
}

}  // namespace

const std::vector<PictureOption>& PictureOptions() {
    using P = PictureSettings;
    static const std::vector<PictureOption> options = {
        {"--background", "RRGGBB", "lay transparency over this colour (default FFFFFF, white)",
         [](P& p, const Args& a, const std::string& v) { p.image.background = ParseRgb(a, v); }, nullptr},
        {"--rotate", "DEGREES", "turn the picture clockwise by 0, 90, 180 or 270",
         [](P& p, const Args& a, const std::string& v) {
             p.image.rotate = static_cast<int>(ParseLong(a, v, "--rotate", 0, 270));
             if (p.image.rotate % 90 != 0) a.Usage("--rotate must be 0, 90, 180 or 270");
         },
         nullptr},
        {"--width", "DOTS",
         "fit to this width, keeping the aspect ratio (shrinking averages,\nenlarging by a whole factor repeats pixels)",
         [](P& p, const Args& a, const std::string& v) { p.image.width = ParseLong(a, v, "--width", 1, 65535); },
         nullptr},
        {"--paper", "58mm|80mm|DOTS", "the paper: wider pictures are shrunk to it, narrower ones padded",
         [](P& p, const Args& a, const std::string& v) {
             if (v == "58mm" || v == "80mm") p.paperMillimetres = v == "58mm" ? 58 : 80;
             else p.image.paperWidth = ParseLong(a, v, "--paper (58mm, 80mm or a width in dots)", 1, 65535);
         },
         nullptr},
        {"--dpi", "180|203", "dots per inch, for --paper in mm (default 203: 58mm is 384 dots,\n80mm 576; at 180: 360 and 512)",
         [](P& p, const Args& a, const std::string& v) { p.image.dpi = ParseLong(a, v, "--dpi", 1, 10000); }, nullptr},
        {"--align", "left|centre|right", "where the picture sits on a wider paper (default centre)",
         [](P& p, const Args& a, const std::string& v) {
             if (v == "left") p.image.align = Align::Left;
             else if (v == "centre" || v == "center") p.image.align = Align::Centre;
             else if (v == "right") p.image.align = Align::Right;
             else a.Usage("--align must be left, centre or right, not '" + v + "'");
         },
         nullptr},
        {"--brightness", "N", "add N (-255 to 255) to every grey level",
         [](P& p, const Args& a, const std::string& v) { p.image.brightness = ParseNumber(a, v, "--brightness", -255, 255); },
         nullptr},
        {"--contrast", "F", "multiply the distance from the middle grey by F (0 to 10)",
         [](P& p, const Args& a, const std::string& v) { p.image.contrast = ParseNumber(a, v, "--contrast", 0, 10); },
         nullptr},
        {"--gamma", "G", "above 1 lightens (dithered pictures print dark), 0.1 to 10",
         [](P& p, const Args& a, const std::string& v) { p.image.gamma = ParseNumber(a, v, "--gamma", 0.1, 10); },
         nullptr},
        {"--dither", "KIND",
         "threshold[:LEVEL] (grey below LEVEL is black, default 128: text and\nbarcodes), otsu (the level picked from "
         "the picture), bayer4, bayer8\n(ordered), floyd-steinberg (the default), atkinson",
         SetDither, nullptr},
        {"--serpentine", "", "error diffusion runs every second row right to left",
         [](P& p, const Args&, const std::string&) { p.image.serpentine = true; }, nullptr},
        {"--two-colour", "RRGGBB",
         "two inks, white, black and RRGGBB: each pixel in the ink\nof its colour family (see --split); the planes never\n"
         "overlap",
         [](P& p, const Args& a, const std::string& v) {
             p.image.twoColour = true;
             p.image.ink = ParseRgb(a, v);
             const Rgb& i = p.image.ink;
             if ((i.r == 255 && i.g == 255 && i.b == 255) || (i.r == 0 && i.g == 0 && i.b == 0))
                 a.Usage("--two-colour needs an ink other than white and black");
         },
         "--two-color"},
        {"--split", "HOW",
         "with --two-colour, how a pixel picks its ink: family\n(the default: near the ink's hue, the ink, else black;\n"
         "its lightness dithered in that ink alone, so a flat\ncolour prints solid) or nearest (the nearest of the\n"
         "three colours, the error spread over all three)",
         [](P& p, const Args& a, const std::string& v) {
             if (v == "family") p.image.split = tolvaric::image::TwoColourSplit::Family;
             else if (v == "nearest") p.image.split = tolvaric::image::TwoColourSplit::Nearest;
             else a.Usage("--split takes family or nearest, not '" + v + "'");
             p.splitGiven = true;
         },
         nullptr},
        {"--pixel-cap", "N", "refuse pictures of more than N pixels, before or after fitting\n(default 100000000)",
         [](P& p, const Args& a, const std::string& v) {
             p.image.pixelCap = static_cast<uint64_t>(ParseLong(a, v, "--pixel-cap", 1, 2000000000));
         },
         nullptr},
    };
    return options;
}

void FinishPicture(const Args& args, PictureSettings& p) {
    if (p.paperMillimetres) {
        p.image.paperWidth = PaperWidth(p.paperMillimetres, p.image.dpi);
        if (p.image.paperWidth == 0)
            args.Usage("--paper " + std::to_string(p.paperMillimetres) + "mm needs --dpi 180 or 203, not " +
                       std::to_string(p.image.dpi));
    }
    if (p.image.width && p.image.paperWidth && p.image.width > p.image.paperWidth)
        args.Usage("--width " + std::to_string(p.image.width) + " is wider than the paper (" +
                   std::to_string(p.image.paperWidth) + " dots)");
    if (p.image.serpentine && p.image.dither != Dither::FloydSteinberg && p.image.dither != Dither::Atkinson)
        args.Usage("--serpentine goes with --dither floyd-steinberg or atkinson");
    if (p.splitGiven && !p.image.twoColour) args.Usage("--split goes with --two-colour");
}

void FailPicture(const std::string& path, Error e) {
    switch (e) {
    case Error::CannotOpen: Fail(kExitNoFile, path + ": " + ErrorText(e));
    case Error::OutOfMemory: Fail(kExitInternal, path + ": " + ErrorText(e));
    case Error::BadOption: Fail(kExitUsage, path + ": " + ErrorText(e));
    default: Fail(kExitRefused, path + ": refused: " + ErrorText(e));
    }
}

std::vector<std::uint8_t> PreparePicture(const std::string& path, const PictureSettings& p) {
    // Read as the tool reads every input, with the name as the command line
    // gives it (on Windows in the system's code page, which PrepareFile,
    // taking UTF-8, would not open).
    Bitmap reader;
    CString bytes;
    long extended = 0;
    if (reader.ReadFile(path.c_str(), bytes, extended) != OPOS_SUCCESS) FailPicture(path, Error::CannotOpen);
    std::vector<std::uint8_t> bmp;
    const Error e = PrepareMemory(bytes.GetString(), static_cast<std::size_t>(bytes.GetLength()), p.image, bmp);
    if (e != Error::None) FailPicture(path, e);
    return bmp;
}

}  // namespace tool
