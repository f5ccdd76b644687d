// The one table of the CUPS filter's printers and options: `tolvaric ppd`
// writes PPDs from it and rastertotolvaric reads the same choices back out
// of the raster page header, so the two cannot drift apart.
//
// A choice reaches the filter as one field of the page header, set by the
// PPD's code for it. Every field reads 0 when no code ran (a raster stream
// made without the PPD), and 0 always means the option's default.
#ifndef TOLVARIC_CUPS_OPTIONS_H
#define TOLVARIC_CUPS_OPTIONS_H

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <tolvaric/Image.h>

namespace cupsopt {

struct Paper {
    const char* name;   // as `--paper` takes it
    long millimetres;   // the roll
    long dpi;
    long headDots;      // printable dots across
};

// The common rolls and heads, their printable widths from the picture library's paper helper.
inline const std::vector<Paper>& Papers() {
    static const std::vector<Paper> papers = [] {
        std::vector<Paper> list;
        const std::pair<const char*, long> rolls[] = {{"58mm", 58}, {"80mm", 80}, {"112mm", 112}};
        for (const auto& roll : rolls)
            for (long dpi : {180L, 203L})
                list.push_back({roll.first, roll.second, dpi, tolvaric::image::PaperWidth(roll.second, dpi)});
        return list;
    }();
    return papers;
}

inline const Paper* FindPaper(const std::string& name, long dpi) {
    for (const Paper& p : Papers())
        if (name == p.name && dpi == p.dpi) return &p;
    return nullptr;
}

// Roll lengths offered as page sizes, in millimetres; any other through the custom size.
inline const std::vector<long>& RollLengths() {
    static const std::vector<long> lengths = {50, 100, 150, 200, 297, 500, 1000};
    return lengths;
}
constexpr long kDefaultLength = 200;
constexpr long kMaxCustomLength = 3000;  // mm

// Whose header field carries an option.
enum class Field { Integer, Real, CutMedia };

struct Choice {
    const char* name;   // the PPD choice keyword, as `lp -o Name=choice` takes it
    const char* text;   // what a print dialog shows
    double value;       // what the header field holds for it
};

struct Option {
    const char* name;
    const char* text;
    Field field;
    int index;               // cupsInteger or cupsReal index
    const char* defaultChoice;
    std::vector<Choice> choices;
};

// Dither values: 0 is the default.
enum DitherValue { kDitherDefault = 0, kThreshold, kOtsu, kBayer4, kBayer8, kFloydSteinberg, kAtkinson };
enum FrameValue { kFrameDefault = 0, kFrameRaster, kFrameColumn, kFrameGraphics };
// CutMedia values of the raster header.
enum CutValue { kCutNone = 0, kCutJob = 2, kCutPage = 4 };

inline const std::vector<Option>& Options() {
    static const std::vector<Option> options = {
        {"Dither", "Dither", Field::Integer, 0, "FloydSteinberg",
         {{"FloydSteinberg", "Error diffusion (photos)", kFloydSteinberg},
          {"Atkinson", "Error diffusion, lighter", kAtkinson},
          {"Bayer4", "Ordered 4x4", kBayer4},
          {"Bayer8", "Ordered 8x8", kBayer8},
          {"Threshold", "Threshold (text, barcodes)", kThreshold},
          {"Otsu", "Threshold from the page", kOtsu}}},
        {"Gamma", "Gamma", Field::Real, 0, "1.0",
         {{"0.6", "0.6 (darker)", 0.6}, {"0.8", "0.8", 0.8}, {"1.0", "1.0", 1.0}, {"1.2", "1.2", 1.2},
          {"1.4", "1.4", 1.4}, {"1.6", "1.6", 1.6}, {"1.8", "1.8", 1.8}, {"2.2", "2.2 (lighter)", 2.2}}},
        // Offset by 1000 so that 0 stays the default.
        {"Brightness", "Brightness", Field::Integer, 1, "0",
         {{"-64", "-64 (darker)", 936}, {"-32", "-32", 968}, {"-16", "-16", 984}, {"0", "0", 1000},
          {"16", "16", 1016}, {"32", "32", 1032}, {"64", "64 (lighter)", 1064}}},
        {"Threshold", "Threshold (grey below it prints)", Field::Integer, 2, "128",
         {{"64", "64", 64}, {"96", "96", 96}, {"128", "128", 128}, {"160", "160", 160}, {"192", "192", 192}}},
        {"Frame", "Image command", Field::Integer, 3, "Raster",
         {{"Raster", "Raster rows", kFrameRaster}, {"Column", "Dot columns", kFrameColumn},
          {"Graphics", "Graphics buffer", kFrameGraphics}}},
        {"BufferSize", "Printer buffer (bytes a band)", Field::Integer, 4, "4096",
         {{"1024", "1024", 1024}, {"2048", "2048", 2048}, {"4096", "4096", 4096}, {"8192", "8192", 8192},
          {"16384", "16384", 16384}, {"65535", "65535", 65535}}},
        // Tenths of a millimetre plus 1, so that 0 stays the default.
        {"BottomMargin", "Blank paper kept after the print", Field::Integer, 5, "3mm",
         {{"0mm", "0 mm", 1}, {"1mm", "1 mm", 11}, {"3mm", "3 mm", 31}, {"5mm", "5 mm", 51},
          {"10mm", "10 mm", 101}, {"20mm", "20 mm", 201}}},
        {"CutMedia", "Cut", Field::CutMedia, 0, "Job",
         {{"Job", "After the job", kCutJob}, {"Page", "After each page", kCutPage}, {"None", "Never", kCutNone}}},
    };
    return options;
}

inline const Option* FindOption(const std::string& name) {
    for (const Option& o : Options())
        if (name == o.name) return &o;
    return nullptr;
}

inline const Choice* FindChoice(const Option& option, const std::string& name) {
    for (const Choice& c : option.choices)
        if (name == c.name) return &c;
    return nullptr;
}

// Dots of `millimetres` at `dpi`, to the nearest.
inline long MmToDots(double millimetres, long dpi) { return std::lround(millimetres * static_cast<double>(dpi) / 25.4); }

// Points for `dots` at `dpi`, rounded up to the hundredth, so that a
// rasteriser that truncates still makes exactly `dots`.
inline double DotsToPoints(long dots, long dpi) {
    return std::ceil(static_cast<double>(dots) * 7200.0 / static_cast<double>(dpi)) / 100.0;
}

}  // namespace cupsopt

#endif
