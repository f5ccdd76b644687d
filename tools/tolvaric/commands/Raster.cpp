// raster: a BMP into raster bands, rows of dots.
#include <string>

#include <tolvaric/PtrTransBitmap.h>

#include "../Conversion.h"

namespace tool {
namespace {

// Builds the record that describes the raster conversion: its help texts, its options and a set of
// callbacks. ConversionCommand turns that record into the command. The row count in the settings
// is what ties the callbacks together: the --rows option or a frame plan sets it, and the
// conversion, band shape, totals and layout text all read it, so they agree on where bands end.
BandKind RasterKind() {
    BandKind k;
    k.name = "raster";
    k.summary = "convert a picture into raster bands (rows of dots)";
    k.operation = "TransToRaster";
    k.usage = "tolvaric raster PICTURE [--rows N] [options]";
    k.about =
        "Converts PICTURE into raster bands: rows of dots left to right, eight dots a\n"
        "byte with the leftmost dot in bit 7, a set bit printed, top of the picture first.\n";
    k.options = {
        {"--rows", "N",
         "image rows in each band (default 24; the last band has the rest);\nwith --frame the most, as the buffer allows",
         [](ConvertSettings& s, const Args& args, const std::string& v) {
             // The lower bound of 1 keeps an empty band from being asked for. With 24 rows a band,
             // a picture of 100 rows gives four full bands and a last one of 4.
             s.rows = ParseLong(args, v, "--rows", 1, 2147483647);
         }},
    };
    k.placeholders =
        "  {bytes-per-row:B}  bytes in each row of the band\n"
        "\n"
        "Example: --band-prefix '1F 52 {bytes-per-row:16} {rows:16}'\n";
    k.check = nullptr;
    k.convert = [](CPtrTransBitmap& bitmap, const ConvertSettings& s, long colour, CStringArray& bands) {
        return bitmap.TransToRaster(bands, s.rows, colour);
    };
    k.preset = tolvaric::FramePreset::Raster;
    // Overwrites whatever --rows gave, so callbacks run after this see the plan's band height.
    k.applyPlan = [](ConvertSettings& s, const tolvaric::FramePlan& plan) { s.rows = plan.rowsPerBand; };
    k.shape = [](const ConvertSettings& s, long width, long height, long index) {
        return tolvaric::diagnostics::RasterBandShape(width, height, s.rows, index);
    };
    k.totals = [](const ConvertSettings& s, long width, long height) {
        return tolvaric::diagnostics::RasterBandTotals(width, height, s.rows);
    };
    k.draw = [](const CStringArray& bands, const BandShape& first, bool showBands) {
        return DrawRaster(bands, first.bytesPerRow, showBands);
    };
    k.layout = [](const ConvertSettings& s, const BandShape& first) {
        return Counted(first.bytesPerRow, "byte a row", "bytes a row") + ", up to " +
               Counted(s.rows, "row a band", "rows a band");
    };
    return k;
}

}  // namespace

const Command& RasterCommand() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const Command command = ConversionCommand(RasterKind());
    return command;
}

}  // namespace tool
