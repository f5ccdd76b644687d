// column: a BMP into column bands, columns of 8 x N dots.
#include <string>

#include <tolvaric/PtrTransBitmap.h>

#include "../Conversion.h"

namespace tool {
namespace {

// Fills a BandKind, the table of texts and callbacks from which ConversionCommand makes a whole
// command, so this code holds just what is particular to columns. The option callbacks write into
// a ConvertSettings, check compares it with the image width, and convert, shape and totals hand
// the same bytes per column, column count and last-band flag to the library. Those three must go
// on passing the same values, or the described bands no longer match the converted ones. The draw
// and layout callbacks work from the shape of the first band.
BandKind ColumnKind() {
    BandKind k;
    k.name = "column";
    k.summary = "convert a picture into column bands (columns of dots)";
    k.operation = "TransToColumn";
    k.usage = "tolvaric column PICTURE [--bytes-per-column N] [--columns C] [--full-last-band] [options]";
    k.about =
        "Converts PICTURE into column bands: for each dot column, N bytes of dots top\n"
        "to bottom with the topmost dot in bit 7, a set bit printed; bands of 8 x N rows,\n"
        "top of the picture first.\n";
    k.options = {
        {"--bytes-per-column", "N",
         "bytes in each dot column, 1 to 255 (default 3); with --frame 3\n(24-dot bands, or 8-dot ones when the buffer needs) or 1",
         [](ConvertSettings& s, const Args& args, const std::string& v) {
             s.bytesPerColumn = ParseLong(args, v, "--bytes-per-column", 1, 255);
         }},
        {"--columns", "C", "dot columns in each band, 0 (the image width, the default)\nor at least the image width",
         [](ConvertSettings& s, const Args& args, const std::string& v) {
             s.columns = ParseLong(args, v, "--columns", 0, 65535);
         }},
        {"--full-last-band", "", "give the last band N bytes a column too (always with --frame)",
         [](ConvertSettings& s, const Args&, const std::string&) { s.fullLastBand = true; }},
        {"--single-density", "", "with --frame: images of single density, each column printed\ntwo dots wide",
         [](ConvertSettings& s, const Args&, const std::string&) { s.singleDensity = true; }},
    };
    k.placeholders =
        "  {columns:B}  dot columns in the band   {bytes-per-column:B}  bytes in each column\n"
        "\n"
        "Example: --band-prefix '1F 43 {bytes-per-column:8} {columns:16}' --band-suffix '0A'\n";
    // Zero stands for the image width and passes unchecked; another value must reach that width.
    // For a picture 576 dots wide, --columns 500 is refused while 576 and 600 pass.
    k.check = [](const ConvertSettings& s, const Args& args, long width) {
        if (s.columns != 0 && s.columns < width)
            args.Usage("--columns " + std::to_string(s.columns) + " is narrower than the image (" +
                       std::to_string(width) + " dots wide); give 0 or at least " + std::to_string(width));
    };
    // The library takes the last-band flag as a long, hence the 1 or 0, and its return value goes
    // back to the caller untouched.
    k.convert = [](CPtrTransBitmap& bitmap, const ConvertSettings& s, long colour, CStringArray& bands) {
        return bitmap.TransToColumn(bands, s.bytesPerColumn, s.columns, s.fullLastBand ? 1 : 0, colour);
    };
    k.preset = tolvaric::FramePreset::Column;
    // The command takes whole bands only.
    k.applyPlan = [](ConvertSettings& s, const tolvaric::FramePlan& plan) {
        // The plan's figure replaces whatever --bytes-per-column gave, so a plan of 1 turns 24-dot
        // bands into 8-dot ones. Code that reads the settings after this sees the plan's value.
        s.bytesPerColumn = plan.bytesPerColumn;
        s.fullLastBand = true;
    };
    k.shape = [](const ConvertSettings& s, long width, long height, long index) {
        return tolvaric::diagnostics::ColumnBandShape(width, height, s.bytesPerColumn, s.columns,
                                                      s.fullLastBand ? 1 : 0, index);
    };
    k.totals = [](const ConvertSettings& s, long width, long height) {
        return tolvaric::diagnostics::ColumnBandTotals(width, height, s.bytesPerColumn, s.columns,
                                                       s.fullLastBand ? 1 : 0);
    };
    k.draw = [](const CStringArray& bands, const BandShape& first, bool showBands) {
        return DrawColumns(bands, first.columns, showBands);
    };
    // The width comes from the band's shape and not from s.columns, which may still be 0 for the
    // image width.
    k.layout = [](const ConvertSettings& s, const BandShape& first) {
        return Counted(first.columns, "column", "columns") + ", " +
               Counted(s.bytesPerColumn, "byte a column", "bytes a column");
    };
    return k;
}

}  // namespace

const Command& ColumnCommand() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const Command command = ConversionCommand(ColumnKind());
    return command;
}

}  // namespace tool
