/*
 * Turns the command line's preparation options into PictureSettings and puts their outcome into
 * words. The setters in the table parse one value at a time and store it in `image`; many also
 * keep the typed text in `texts` under the library's field name. FinishPicture must run after the
 * last of them, because the paper width depends on --dpi and some options need others. It then has
 * the library check the ranges and uses the field name it reports to find both the option and the
 * text to quote. PreparationNote and FailPicture word what came of the preparation itself.
 */
#include "Picture.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Args.h"
#include "Failure.h"

namespace tool {
namespace {

using namespace tolvaric::image;

// The range of a 32-bit int, so the casts to int below lose nothing. The minimum is written as a
// difference because 2147483648 does not fit a 32-bit long.
constexpr long kWholeMin = -2147483647L - 1, kWholeMax = 2147483647L;

// The syntax only: the ranges are the library's.
double ParseNumber(const Args& args, const std::string& text, const char* what) {
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Empty text needs its own test: strtod stops at its end at once and it would pass as 0. The
    // others catch trailing text (1.5x), overflow (1e999), and the words inf and nan, which strtod
    // accepts.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
        args.Usage(std::string(what) + " must be a number, not '" + text + "'");
    return value;
}

long ParseWhole(const Args& args, const std::string& text, const char* what) {
    return ParseLong(args, text, what, kWholeMin, kWholeMax);
}

Rgb ParseRgb(const Args& args, const std::string& text, const char* option) {
    const long value = ParseColour(args, text, option);  // red + 256 green + 65536 blue
    // Red is in the lowest byte: FF8000 arrives as 33023, which splits into 255, 128 and 0.
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
            static_cast<uint8_t>((value >> 16) & 0xFF)};
}

// Splits a level off before the kind is looked up: "threshold:100" stores 100 and goes on as
// "threshold". Without a colon the level set so far stays.
void SetDither(PictureSettings& p, const Args& args, const std::string& value) {
    std::string text = value;
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        // Compares everything before the colon, so "thresh:5" is refused as well as "otsu:5".
        if (text.compare(0, colon, "threshold") != 0) args.Usage("--dither: only threshold takes a :LEVEL");
        // Kept under "threshold", not "dither", so that a refused level is quoted alone.
        p.texts["threshold"] = text.substr(colon + 1);
        p.image.threshold = static_cast<int>(ParseWhole(args, text.substr(colon + 1), "--dither threshold:LEVEL"));
        text.resize(colon);
    }
    // The words accepted are the library's own names for these values; a new kind of dither must
    // be added to this list before the command line takes it.
    for (Dither d : {Dither::Threshold, Dither::Otsu, Dither::Bayer4, Dither::Bayer8, Dither::FloydSteinberg,
                     Dither::Atkinson, Dither::Auto})
        if (text == DitherName(d)) {
            p.image.dither = d;
            return;
        }
    args.Usage("--dither must be auto, threshold[:LEVEL], otsu, bayer4, bayer8, floyd-steinberg or atkinson, not '" +
               text + "'");
}

void SetPaper(PictureSettings& p, const Args& args, const std::string& v) {
    p.paperGiven = true;
    // Cleared so that the last --paper wins: after "58mm", a later "none" or "576dots" would
    // otherwise be overwritten when FinishPicture works out a width from the millimetres.
    p.paperMillimetres = 0;
    p.texts["paperWidth"] = v;
    const auto digits = [](const std::string& t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
    };
    if (v == "none") {
        p.image.paperWidth = 0;
    } else if (v == "58mm" || v == "80mm" || v == "112mm") {
        // atol stops at the unit, so "58mm" gives 58. The dots are not worked out yet, as --dpi
        // may still follow.
        p.paperMillimetres = std::atol(v.c_str());
    } else if (v.size() > 4 && v.compare(v.size() - 4, 4, "dots") == 0 && digits(v.substr(0, v.size() - 4))) {
        // The size test in the condition comes first, so the subtraction cannot wrap and at least
        // one digit is left: "576dots" gives 576.
        p.image.paperWidth = ParseWhole(args, v.substr(0, v.size() - 4), "--paper");
    } else if (digits(v)) {
        // A bare number could mean either unit, so it is refused with both readings offered.
        args.Usage("--paper " + v + " has no unit: " + v + "mm or " + v + "dots?");
    } else {
        args.Usage("--paper must be 58mm, 80mm, 112mm, a width such as 576dots, or none, not '" + v + "'");
    }
}

// The command-line name of each field of Options the library may refuse.
const char* OptionName(const char* field) {
    // The keys are the library's field names, the same ones the setters use in `texts`; a new
    // field needs its entry here or its refusal says "an option".
    static const std::map<std::string, const char*> names = {
        {"rotate", "--rotate"},        {"width", "--width"},         {"paperWidth", "--paper"},
        {"align", "--align"},          {"brightness", "--brightness"}, {"contrast", "--contrast"},
        {"gamma", "--gamma"},          {"dither", "--dither"},       {"threshold", "--dither threshold:LEVEL"},
        {"pixelCap", "--pixel-cap"},   {"dpi", "--dpi"},             {"ink", "--two-colour"},
    };
    // Null is tested first because a std::string must not be made from a null pointer.
    const auto found = field ? names.find(field) : names.end();
    return found == names.end() ? "an option" : found->second;
}

// "--gamma must be from 0.1 to 10": the option the library refused, and its range.
std::string MustBe(const Detail& detail) {
    return std::string(OptionName(detail.option)) + " must be " + (detail.range ? detail.range : "in range");
}

}  // namespace

const std::vector<PictureOption>& PictureOptions() {
    using P = PictureSettings;
    // Built at the first call and shared by the commands that add these options. The lambdas
    // capture nothing, which is what lets them be stored as plain function pointers.
    static const std::vector<PictureOption> options = {
        {"--background", "RRGGBB", "lay transparency over this colour (default FFFFFF, white)",
         [](P& p, const Args& a, const std::string& v) { p.image.background = ParseRgb(a, v, "--background"); }, nullptr},
        {"--rotate", "DEGREES", "turn the picture clockwise by 0, 90, 180 or 270",
         [](P& p, const Args& a, const std::string& v) {
             // The text goes in under the name the library reports for this field, since a range
             // error comes up only in FinishPicture, long after `v` is gone.
             p.texts["rotate"] = v;
             p.image.rotate = static_cast<int>(ParseWhole(a, v, "--rotate"));
         },
         nullptr},
        {"--width", "DOTS",
         "fit to this width, keeping the aspect ratio (shrinking averages,\nenlarging by a whole factor repeats pixels)",
         [](P& p, const Args& a, const std::string& v) {
             p.texts["width"] = v;
             // Also switches off the default paper, so a width given alone is not fitted to 80 mm.
             p.widthGiven = true;
             p.image.width = ParseWhole(a, v, "--width");
         },
         nullptr},
        {"--paper", "PAPER",
         "58mm, 80mm (the default), 112mm, Ndots or none: wider pictures are\nshrunk to it, narrower ones padded; "
         "none keeps the picture's size",
         SetPaper, nullptr},
        {"--dpi", "180|203", "dots per inch, for --paper in mm (default 203: 58mm is 384 dots,\n80mm 576, 112mm 832; at 180: 360, 512 and 736)",
         [](P& p, const Args& a, const std::string& v) {
             // Only stored here; the paper width is worked out from it later, so --dpi may stand
             // before or after --paper.
             p.texts["dpi"] = v;
             p.image.dpi = ParseWhole(a, v, "--dpi");
         },
         nullptr},
        {"--align", "left|centre|right", "where the picture sits on a wider paper (default centre)",
         [](P& p, const Args& a, const std::string& v) {
             // Keeps no text for a later refusal, as a wrong word is turned down on the spot.
             if (v == "left") p.image.align = Align::Left;
             else if (v == "centre" || v == "center") p.image.align = Align::Centre;
             else if (v == "right") p.image.align = Align::Right;
             else a.Usage("--align must be left, centre or right, not '" + v + "'");
         },
         nullptr},
        {"--brightness", "N", "add N (-255 to 255) to every grey level",
         [](P& p, const Args& a, const std::string& v) { p.texts["brightness"] = v, p.image.brightness = ParseNumber(a, v, "--brightness"); },
         nullptr},
        {"--contrast", "F", "multiply the distance from the middle grey by F (0 to 10)",
         [](P& p, const Args& a, const std::string& v) { p.texts["contrast"] = v, p.image.contrast = ParseNumber(a, v, "--contrast"); },
         nullptr},
        {"--gamma", "G", "above 1 lightens (dithered pictures print dark), 0.1 to 10",
         [](P& p, const Args& a, const std::string& v) { p.texts["gamma"] = v, p.image.gamma = ParseNumber(a, v, "--gamma"); },
         nullptr},
        {"--dither", "KIND",
         "auto (the default: otsu for pictures of few tones, logos and text,\nfloyd-steinberg for photos; the note "
         "says which), threshold[:LEVEL]\n(grey below LEVEL is black, default 128), otsu (the level picked from\n"
         "the picture), bayer4, bayer8 (ordered), floyd-steinberg, atkinson",
         SetDither, nullptr},
        {"--serpentine", "", "error diffusion runs every second row right to left",
         [](P& p, const Args&, const std::string&) { p.image.serpentine = true; }, nullptr},
        {"--two-colour", "RRGGBB",
         "two inks, white, black and RRGGBB: each pixel in the ink\nof its colour family (see --split); the planes never\n"
         "overlap",
         [](P& p, const Args& a, const std::string& v) {
             p.texts["ink"] = v;
             // Recorded for FinishPicture as well, which refuses --split without it.
             p.image.twoColour = true;
             p.image.ink = ParseRgb(a, v, "--two-colour");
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
             // Set even for "family", the default, so that a --split without --two-colour is
             // noticed whichever word it has.
             p.splitGiven = true;
         },
         nullptr},
        {"--pixel-cap", "N", "refuse pictures of more than N pixels, before or after fitting\n(default 100000000)",
         [](P& p, const Args& a, const std::string& v) {
             p.texts["pixelCap"] = v;
             // At most 18 digits, so the largest value, 999999999999999999, fits 64 bits and
             // strtoull cannot overflow. Taking digits alone also keeps out "-1", which strtoull
             // would turn into a huge number.
             const bool whole = !v.empty() && v.size() < 19 && v.find_first_not_of("0123456789") == std::string::npos;
             if (!whole) a.Usage("--pixel-cap must be a whole number of pixels, not '" + v + "'");
             p.image.pixelCap = std::strtoull(v.c_str(), nullptr, 10);
         },
         nullptr},
    };
    return options;
}

void FinishPicture(const Args& args, PictureSettings& p) {
    // A prepared picture is fitted to the common paper unless told otherwise.
    p.defaultPaper = !p.paperGiven && !p.widthGiven;
    if (p.defaultPaper) p.paperMillimetres = 80;
    if (p.paperMillimetres) {
        // Worked out here, when the dpi is final: 80 mm at 203 dpi is 576 dots, at 180 dpi 512. A
        // result of 0 means no width is known for this dpi.
        p.image.paperWidth = PaperWidth(p.paperMillimetres, p.image.dpi);
        // An unknown width is treated by who asked for it: the default paper is dropped and the
        // picture left unfitted, but a paper the user named is a usage error.
        if (p.image.paperWidth == 0 && p.defaultPaper) {
            p.defaultPaper = false;  // no roll at this dpi: none, and the note says so
            p.noDefaultRoll = true;
        } else if (p.image.paperWidth == 0) {
            args.Usage("--paper " + std::to_string(p.paperMillimetres) + "mm needs --dpi 180 or 203, not " +
                       std::to_string(p.image.dpi) + " (or give the width as Ndots)");
        }
    }
    // Goes by the kind as given, so auto is refused too, although it might later choose
    // floyd-steinberg.
    if (p.image.serpentine && p.image.dither != Dither::FloydSteinberg && p.image.dither != Dither::Atkinson)
        args.Usage("--serpentine goes with --dither floyd-steinberg or atkinson");
    if (p.splitGiven && !p.image.twoColour) args.Usage("--split goes with --two-colour");
    Detail detail;
    if (CheckOptions(p.image, &detail) == Error::None) return;
    // Finds what the user typed, since `image` holds only parsed values. An option without a
    // stored text is refused without the quotation.
    const auto text = p.texts.find(detail.option ? detail.option : "");
    std::string why = MustBe(detail);
    // With gamma given as 12 this makes "--gamma must be from 0.1 to 10, not '12'".
    if (text != p.texts.end()) why += ", not '" + text->second + "'";
    // Names the paper's dots too, as the width may come into conflict with a paper the user did
    // not give.
    if (detail.option && std::string(detail.option) == "width" && p.image.paperWidth)
        why += " (the paper is " + std::to_string(p.image.paperWidth) + " dots)";
    args.Usage(why);
}

std::string PreparationNote(const PictureSettings& p, const Detail& detail) {
    std::string note;
    // This note and the next exclude each other, because FinishPicture clears defaultPaper when it
    // sets noDefaultRoll; plain assignment therefore loses nothing.
    if (p.defaultPaper)
        note = "fitted to 80 mm paper, " + std::to_string(p.image.paperWidth) + " dots at " +
               std::to_string(p.image.dpi) + " dpi (--paper to change it, --paper none keeps the size)";
    if (p.noDefaultRoll)
        note = "not fitted: 80 mm paper is known at 180 and 203 dpi, not " + std::to_string(p.image.dpi) +
               " (--paper Ndots gives its width)";
    // `chosen` is still Auto when no choice was made, and then there is nothing to tell.
    if (p.image.dither == Dither::Auto && detail.chosen != Dither::Auto) {
        char share[8];
        // fewTones is a share of 1, so 0.934 shows as "93%"; the longest result, "100%", fits with
        // room to spare.
        std::snprintf(share, sizeof share, "%.0f%%", detail.fewTones * 100);
        note += std::string(note.empty() ? "" : "; ") + DitherName(detail.chosen) + " dots, chosen by --dither auto: " +
                share + " of the pixels lie near 4 grey levels, " +
                (detail.chosen == Dither::Otsu ? "few tones, as in logos and text (90% or more)"
                                               : "many tones, as in photos (below 90%)");
    }
    return note;
}

void FailPicture(const std::string& name, Error e, const Detail& d) {
    // The cases need no break because Fail does not return. Errors not named here count as a
    // refused input.
    switch (e) {
    case Error::CannotOpen: Fail(kExitNoFile, name + ": " + ErrorText(e));
    case Error::OutOfMemory: Fail(kExitInternal, name + ": " + ErrorText(e));
    case Error::BadOption:
        // Gives the option and its range but not the typed text, which is not passed in.
        Fail(kExitUsage, name + ": " + MustBe(d));
    case Error::TooLarge:
        // A count of 0 stands for a number that is not known, and the message then says "more
        // pixels".
        Fail(kExitRefused, name + ": refused: the picture has " +
                               (d.pixels ? std::to_string(d.pixels) + " pixels" : std::string("more pixels")) +
                               ", more than --pixel-cap " + std::to_string(d.cap) +
                               " allows (counted as read, fitted and padded to the paper); give a larger --pixel-cap "
                               "to take it");
    default: Fail(kExitRefused, name + ": refused: " + ErrorText(e));
    }
}

}  // namespace tool
