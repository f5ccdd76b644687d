// ppd: a CUPS printer description for a receipt printer, from the one table
// that the filter reads its options back with (tools/cups/Options.h).
#include <cstdio>
#include <string>
#include <vector>

#include "../../cups/Options.h"
#include "../Command.h"
#include "../Output.h"

namespace tool {
namespace {

// Writes a PPD as text, line by line, for one roll width and head resolution looked up together in
// the table of papers. Run finds the paper, Ppd builds the complete text in memory, and
// WriteOutputs sends it to the file or standard output. Page sizes come first, then resolution and
// colour model, then a menu for each entry of the options table, whose choices become page device
// settings. Since the filter reads its options from that same table, an option added there appears
// here without a change, unless it needs a new kind of field.
struct PpdSettings {
    std::string paper = "80mm";
    long dpi = 203;
    std::string frame;   // the default Frame choice; empty for the table's
    std::string output = "-";
};

// PPD sizes are in points, 1/72 inch, and two decimals keep the rounding within 0.005 point.
std::string Points(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// The format must hold exactly one conversion for a double, as the %.0f and %.2f passed below do;
// the compiler cannot check it through this parameter.
std::string Format(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string Ppd(const cupsopt::Paper& paper, const std::string& frame) {
    const std::string dpi = std::to_string(paper.dpi);
    const std::string mm = std::to_string(paper.millimetres);
    // Sizes from dots, so the rasteriser makes the head's width exactly.
    const std::string width = Points(cupsopt::DotsToPoints(paper.headDots, paper.dpi));
    // An inch is 25.4 mm or 72 points, so a length of 100 mm becomes 283.46.
    auto height = [](long millimetres) { return Points(static_cast<double>(millimetres) * 72.0 / 25.4); };
    // This name is the key that ties a size together: PageSize, PageRegion, ImageableArea and
    // PaperDimension must all spell it alike, for instance 80x200mm. The text from sizeText is
    // just what the user reads after the slash.
    auto sizeName = [&](long length) { return mm + "x" + std::to_string(length) + "mm"; };
    auto sizeText = [&](long length) { return mm + " mm roll, " + std::to_string(length) + " mm"; };
    // The default length has to be one of RollLengths, or the Default lines would name a size that
    // is not listed.
    const std::string defaultSize = sizeName(cupsopt::kDefaultLength);
    const std::string model = "Tolvaric receipt " + mm + "mm " + dpi + "dpi";

    std::string p;
    auto line = [&p](const std::string& text) { p += text + "\n"; };
    line("*PPD-Adobe: \"4.3\"");
    line("*% A receipt printer on a " + mm + " mm roll at " + dpi + " dpi, " + std::to_string(paper.headDots) +
         " dots across. Made by tolvaric ppd.");
    line("*FormatVersion: \"4.3\"");
    line("*FileVersion: \"1.0.0\"");
    line("*LanguageVersion: English");
    line("*LanguageEncoding: ISOLatin1");
    // The name keeps to the old limit of eight characters before the extension: a 112 mm roll at
    // 203 dpi gives TV112203.PPD, which fills it exactly.
    line("*PCFileName: \"TV" + mm + dpi + ".PPD\"");
    line("*Manufacturer: \"Tolvaric\"");
    line("*Product: \"(Tolvaric receipt " + mm + "mm)\"");
    line("*ModelName: \"" + model + "\"");
    line("*ShortNickName: \"Tolvaric " + mm + "mm " + dpi + "dpi\"");
    line("*NickName: \"" + model + "\"");
    line("*PSVersion: \"(3010.000) 0\"");
    line("*LanguageLevel: \"3\"");
    line("*ColorDevice: False");
    line("*DefaultColorSpace: Gray");
    line("*FileSystem: False");
    line("*Throughput: \"1\"");
    line("*LandscapeOrientation: Plus90");
    line("*TTRasterizer: Type42");
    line("*cupsVersion: 2.4");
    line("*cupsModelNumber: 0");
    // The filter makes the copies itself.
    line("*cupsManualCopies: False");
    // The fields are the type the filter accepts, its relative cost and the program's name, so the
    // filter must be installed under this very name.
    line("*cupsFilter: \"application/vnd.cups-raster 0 rastertotolvaric\"");
    line("*TolvaricHeadDots: \"" + std::to_string(paper.headDots) + "\"");
    line("");

    // The page size and the page region offer the same rolls.
    for (const std::string key : {"PageSize", "PageRegion"}) {
        line("*OpenUI *" + key + "/Media Size: PickOne");
        line("*OrderDependency: 10 AnySetup *" + key);
        line("*Default" + key + ": " + defaultSize);
        for (long length : cupsopt::RollLengths())
            line("*" + key + " " + sizeName(length) + "/" + sizeText(length) + ": \"<</PageSize[" + width + " " +
                 height(length) + "]/ImagingBBox null>>setpagedevice\"");
        line("*CloseUI: *" + key);
        line("");
    }
    // No hardware margins: the whole width is the head's.
    line("*DefaultImageableArea: " + defaultSize);
    // Runs over the same lengths as the page sizes, so that each size gets its area. The rectangle
    // starts at 0 0 and ends at the full width and height, which agrees with the zero HWMargins
    // below.
    for (long length : cupsopt::RollLengths())
        line("*ImageableArea " + sizeName(length) + "/" + sizeText(length) + ": \"0 0 " + width + " " +
             height(length) + "\"");
    line("*DefaultPaperDimension: " + defaultSize);
    for (long length : cupsopt::RollLengths())
        line("*PaperDimension " + sizeName(length) + "/" + sizeText(length) + ": \"" + width + " " + height(length) +
             "\"");
    line("");
    line("*HWMargins: 0 0 0 0");
    line("*VariablePaperSize: True");
    line("*MaxMediaWidth: \"" + width + "\"");
    line("*MaxMediaHeight: \"" + height(cupsopt::kMaxCustomLength) + "\"");
    // The five parameters are pushed in the order numbered below: width, height, two offsets,
    // orientation. The three pops drop the last three. After << /PageSize [ the stack holds five
    // items with width and height at the bottom, and 5 -2 roll brings those two to the top, inside
    // the array. Renumbering the parameters would break this.
    line("*CustomPageSize True: \"pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice\"");
    // Custom sizes start at 36 points, half an inch, and the width stops at the head's width, so a
    // custom page cannot be wider than the printer prints.
    line("*ParamCustomPageSize Width: 1 points 36 " + width);
    line("*ParamCustomPageSize Height: 2 points 36 " + height(cupsopt::kMaxCustomLength));
    line("*ParamCustomPageSize WidthOffset: 3 points 0 0");
    line("*ParamCustomPageSize HeightOffset: 4 points 0 0");
    line("*ParamCustomPageSize Orientation: 5 int 0 0");
    line("");

    line("*OpenUI *Resolution/Resolution: PickOne");
    line("*OrderDependency: 10 AnySetup *Resolution");
    line("*DefaultResolution: " + dpi + "dpi");
    // Only the paper's own resolution is offered, because the page width in points was worked out
    // from dots at that resolution.
    line("*Resolution " + dpi + "dpi/" + dpi + " dpi: \"<</HWResolution[" + dpi + " " + dpi + "]>>setpagedevice\"");
    line("*CloseUI: *Resolution");
    line("");
    line("*OpenUI *ColorModel/Colour: PickOne");
    line("*OrderDependency: 10 AnySetup *ColorModel");
    line("*DefaultColorModel: Gray");
    // The two models differ in who makes the dots: with Gray the filter receives 8 bits a pixel
    // and dithers them, with Black it receives 1-bit pixels already decided.
    line("*ColorModel Gray/Grey, dithered by the driver: \"<</cupsColorSpace 18/cupsBitsPerColor 8/cupsBitsPerPixel "
         "8/cupsColorOrder 0/cupsCompression 0>>setpagedevice\"");
    line("*ColorModel Black/Black and white: \"<</cupsColorSpace 3/cupsBitsPerColor 1/cupsBitsPerPixel 1/"
         "cupsColorOrder 0/cupsCompression 0>>setpagedevice\"");
    line("*CloseUI: *ColorModel");

    for (const cupsopt::Option& o : cupsopt::Options()) {
        const std::string name = o.name;
        // --frame changes the default of the Frame option alone; other options, and Frame when no
        // choice was given, keep the table's default.
        const std::string def = name == "Frame" && !frame.empty() ? frame : o.defaultChoice;
        line("");
        line("*OpenUI *" + name + "/" + o.text + ": PickOne");
        // Order 20 places these settings after the size, resolution and colour model, which use
        // 10.
        line("*OrderDependency: 20 AnySetup *" + name);
        line("*Default" + name + ": " + def);
        for (const cupsopt::Choice& c : o.choices) {
            std::string code;
            // The field decides the page device key, and the index is appended to it: an Integer
            // option with index 2 and value 1 gives cupsInteger2 1, a Real one with value 1.8
            // gives cupsReal2 1.80. Integers and cuts are printed without decimals. There is no
            // default case, so a new kind of field needs its own, or its choices would carry empty
            // code.
            switch (o.field) {
            case cupsopt::Field::Integer:
                code = "cupsInteger" + std::to_string(o.index) + " " + Format("%.0f", c.value);
                break;
            case cupsopt::Field::Real: code = "cupsReal" + std::to_string(o.index) + " " + Format("%.2f", c.value); break;
            case cupsopt::Field::CutMedia: code = "CutMedia " + Format("%.0f", c.value); break;
            }
            line("*" + name + " " + c.name + "/" + c.text + ": \"<</" + code + ">>setpagedevice\"");
        }
        line("*CloseUI: *" + name);
    }
    return p;
}

int Run(PpdSettings& s, Args& args) {
    // Width and resolution must match one table entry as a pair, so each can be valid alone and
    // still be refused together. The pointer is used right after the test, which relies on Usage
    // not returning.
    const cupsopt::Paper* paper = cupsopt::FindPaper(s.paper, s.dpi);
    if (!paper) args.Usage("no printer of a " + s.paper + " roll at " + std::to_string(s.dpi) + " dpi is known");
    WriteOutputs({{s.output, Ppd(*paper, s.frame)}});
    return kExitOk;
}

// The presets by the tool's names; the values index the Frame choices.
std::vector<Named> FrameChoices() { return {{"raster", 0}, {"column", 1}, {"graphics", 2}}; }

}  // namespace

const Command& PpdCommand() {
    using S = PpdSettings;
    static const Command command = MakeCommand<S>({
        "ppd",
        "write a CUPS printer description (PPD) for a receipt printer",
        "tolvaric ppd [--paper 58mm|80mm|112mm] [--dpi 180|203] [--frame " + NameList(FrameChoices()) +
            "] [-o FILE.ppd]",
        "Writes the PPD of a receipt printer for CUPS: the roll's width (its printable\n"
        "width exact in dots, no margins) with common lengths and a custom length, and\n"
        "the options of the rastertotolvaric filter (dither, gamma, brightness,\n"
        "threshold, image command, buffer size, bottom margin, cut) with their defaults.\n",
        {
            {"--paper", "WIDTH", "the roll: 58mm, 80mm or 112mm (default 80mm)",
             [](S& s, const Args&, const std::string& v) { s.paper = v; }},
            {"--dpi", "DPI", "the head's dots per inch: 180 or 203 (default 203)",
             [](S& s, const Args& args, const std::string& v) { s.dpi = ParseLong(args, v, "--dpi", 1, 10000); }},
            {"--frame", "PRESET", "the default image command: raster (default), column\nor graphics",
             [](S& s, const Args& args, const std::string& v) {
                 const long index = ParseNamed(args, v, "--frame", FrameChoices());
                 // The parsed value is used directly as a position among the Frame choices, so
                 // column picks choices[1]. FrameChoices must keep the table's order, and
                 // reordering either one alone would silently select another command.
                 s.frame = cupsopt::FindOption("Frame")->choices[static_cast<size_t>(index)].name;
             }},
            {"-o, --output", "FILE", "write the PPD to FILE (default: standard output)",
             [](S& s, const Args& args, const std::string& v) {
                 if (v.empty()) args.Usage("--output needs a file name");
                 s.output = v;
             }},
        },
        nullptr,
        "Install it with: lpadmin -p receipt -E -v socket://PRINTER:9100 -P FILE.ppd\n",
        {kExitOk, kExitUsage, kExitOutput},
        Run,
    });
    return command;
}

}  // namespace tool
