// info, raster and column: load a BMP, optionally scale it, convert it into
// bands, and write the bands and a picture of their dots.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <tolvaric/PtrTransBitmap.h>

#include "Args.h"
#include "BandFormat.h"
#include "Commands.h"
#include "Console.h"
#include "Diagnose.h"
#include "Failure.h"
#include "Output.h"
#include "Preview.h"

namespace tool {
namespace {

// Opens up the colour-table members, which the library keeps for classes
// built on it.
class Bitmap : public CPtrTransBitmap {
public:
    using CPtrTransBitmap::GetColorTable;
    using CPtrTransBitmap::GetRGBStructSize;

    // Reads the first four bytes of the info block, where the header states its own size. RunInfo
    // takes 12 as a core header and anything else as an info header.
    uint32_t HeaderSize() { return InfoU32(0); }
    // Reads a little-endian 32-bit number `at` bytes into the info block, so 28 00 00 00 gives 40.
    // The answer is 0 when there is no info block or it ends before the fourth byte, so a caller
    // cannot tell that case from a stored 0.
    uint32_t InfoU32(size_t at) {
        const auto* p = reinterpret_cast<const unsigned char*>(GetInfo());
        // The length is tested before the pointer moves, so the four reads below stay inside the
        // block.
        if (!p || m_strInfo.GetLength() < static_cast<int>(at + 4)) return 0;
        p += at;
        // Put together byte by byte, so the result depends neither on the alignment of `p` nor on
        // the byte order of the machine. Each byte is widened before its shift, which keeps the
        // top one from landing in a sign bit.
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    // Counts the bytes of pixel data; RunInfo divides it by the height to get the row stride.
    long BitDataLength() const { return m_strBitData.GetLength(); }

    // Colour values (red + 256 green + 65536 blue) of the palette entries.
    std::vector<long> Palette() {
        // Works in two calls: GetColorTable with null gives the size in bytes, and the second call
        // fills a buffer of that size. Without a table the list is empty, and Convert then finds
        // no match for the colour.
        std::vector<long> values;
        const long size = GetColorTable(nullptr);
        const long entry = GetRGBStructSize();
        // A positive entry size is also what makes the loop below move on; with 0 it would never
        // end.
        if (size <= 0 || entry <= 0) return values;
        std::string table(static_cast<size_t>(size), '\0');
        GetColorTable(&table[0]);
        // Only three bytes of an entry are read, so `at + 3` is the bound, whatever the entry
        // size. A table of 8 bytes with entries of 4 is read at 0 and 4 and gives two colours.
        for (long at = 0; at + 3 <= size; at += entry) {
            const auto* e = reinterpret_cast<const unsigned char*>(table.data()) + at;
            // The table stores blue first and red third, while the values used here keep red in
            // the low byte. Bytes 00 00 FF thus become 255, which is the value ColourText shows as
            // FF0000.
            values.push_back(static_cast<long>(e[2]) | (static_cast<long>(e[1]) << 8) | (static_cast<long>(e[0]) << 16));
        }
        return values;
    }
};

// Returns only when the bitmap is loaded; every other result ends in Fail. A file that cannot be
// opened and one that is no usable bitmap get different exit statuses, and the message carries the
// library's codes in both cases.
void Load(Bitmap& bitmap, const std::string& path) {
    long extended = 0;
    const long result = bitmap.SetBitmap(path.c_str(), extended);
    if (result == OPOS_SUCCESS) return;
    const std::string outcome = DescribeOutcome(result, extended);
    if (result == OPOS_E_NOEXIST) {
        // The lookup only picks the wording. The error_code form does not throw when the lookup
        // itself fails, and the general wording then stays.
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        std::string what = "cannot be opened for reading";
        if (status.type() == std::filesystem::file_type::not_found) what = "no such file";
        else if (status.type() == std::filesystem::file_type::directory) what = "is a directory, not a bitmap file";
        Fail(kExitNoFile, path + ": " + what + " " + outcome);
    }
    // The file is read again here just to find the reason. If that read fails, or WhyRefused finds
    // nothing to say, the general text below keeps the message from having an empty reason.
    std::string why;
    std::string bytes;
    if (ReadWholeFile(path, bytes)) why = WhyRefused(bytes);
    if (why.empty()) why = "not a bitmap that can be loaded";
    Fail(kExitRefused, path + ": refused: " + why + " " + outcome);
}

// Writes a colour value as RRGGBB. Red sits in the low byte, so 255 gives FF0000 and 65536 gives
// 000001.
std::string ColourText(long colour) {
    // Six digits and the terminator need seven characters; the masks below hold each part to two
    // digits.
    char text[8];
    std::snprintf(text, sizeof text, "%02lX%02lX%02lX", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
}

// What the command line asks for, for both commands. ParseConvert accepts the raster fields only
// for raster and the column fields only for column, so the other kind's fields keep their
// defaults.
struct ConvertOptions {
    BandKind kind = BandKind::Raster;
    std::string input;
    bool colourGiven = false;
    // With no --color this -1 is passed to the conversion as it stands, which asks for every dark
    // dot rather than one colour plane.
    long colour = -1;
    bool stretch = false;
    long stretchWidth = 0, stretchHeight = 0;
    bool smooth = false;
    std::string output = "-";
    std::string preview;
    bool showBands = false;
    bool hex = false;
    std::string prefixText, suffixText;
    bool prefixGiven = false, suffixGiven = false;
    long rows = 24;             // raster
    long bytesPerColumn = 3;    // column
    // 0 stands for the image width, which is not known until the file is loaded; Convert puts the
    // width in its place.
    long columns = 0;
    bool fullLastBand = false;
};

// Ends with the list of placeholders both commands have, so ShowHelp must print the command's own
// placeholders straight after it.
const char kCommonHelp[] =
    "  --color RRGGBB        only the dots of the palette colour RRGGBB (4- and 8-bit images);\n"
    "                        the default prints every dark dot\n"
    "  --stretch WxH         scale the image to W x H pixels first\n"
    "  --smooth              with --stretch: average the pixels instead of keeping dark ones\n"
    "  -o, --output OUT      write the bands to OUT (default: standard output, not a terminal)\n"
    "  --hex                 write each band as one line of hex digits instead of raw bytes\n"
    "  --band-prefix TPL     bytes written before each band\n"
    "  --band-suffix TPL     bytes written after each band\n"
    "  --preview PNG         also draw the dots the bands hold into the picture PNG\n"
    "  --show-bands          in the preview, tint the paper of every second band\n"
    "\n"
    "A template TPL is hex bytes with optional spaces and placeholders {NAME:BITS},\n"
    "written as 8-, 16- or 32-bit little-endian numbers:\n"
    "  {length:B}  bytes in the band     {rows:B}  image rows in the band\n";

const char kRasterHelp[] =
    "usage: tolvaric raster FILE.bmp [--rows N] [options]\n"
    "\n"
    "Converts FILE.bmp into raster bands: rows of dots left to right, eight dots a\n"
    "byte with the leftmost dot in bit 7, a set bit printed, top of the picture first.\n"
    "\n"
    "  --rows N              image rows in each band (default 24; the last band has the rest)\n";
const char kRasterPlaceholders[] =
    "  {bytes-per-row:B}  bytes in each row of the band\n"
    "\n"
    "Example: --band-prefix '1F 52 {bytes-per-row:16} {rows:16}'\n";

const char kColumnHelp[] =
    "usage: tolvaric column FILE.bmp [--bytes-per-column N] [--columns C] [--full-last-band] [options]\n"
    "\n"
    "Converts FILE.bmp into column bands: for each dot column, N bytes of dots top\n"
    "to bottom with the topmost dot in bit 7, a set bit printed; bands of 8 x N rows,\n"
    "top of the picture first.\n"
    "\n"
    "  --bytes-per-column N  bytes in each dot column, 1 to 255 (default 3)\n"
    "  --columns C           dot columns in each band, 0 (the image width, the default)\n"
    "                        or at least the image width\n"
    "  --full-last-band      give the last band N bytes a column too\n";
const char kColumnPlaceholders[] =
    "  {columns:B}  dot columns in the band   {bytes-per-column:B}  bytes in each column\n"
    "\n"
    "Example: --band-prefix '1F 43 {bytes-per-column:8} {columns:16}' --band-suffix '0A'\n";

// The numbers are written out in the text, so a change to the kExit constants has to be repeated
// here and in kInfoHelp.
const char kExitHelp[] =
    "\n"
    "Exit status: 0 done, 2 usage error, 3 input file missing, 4 image refused,\n"
    "5 output not written, 6 not available in this build.\n";

// The order matters: the options in kCommonHelp continue the list that the command's own help
// begins, and the placeholders continue the list that kCommonHelp ends with.
void ShowHelp(BandKind kind) {
    const bool raster = kind == BandKind::Raster;
    std::fputs(raster ? kRasterHelp : kColumnHelp, stdout);
    std::fputs(kCommonHelp, stdout);
    std::fputs(raster ? kRasterPlaceholders : kColumnPlaceholders, stdout);
    std::fputs(kExitHelp, stdout);
}

// Reads the arguments in order, so an option given twice keeps its last value. Rules that join two
// options wait until the loop is done, which lets the options come in either order.
ConvertOptions ParseConvert(Args& args, BandKind kind) {
    ConvertOptions o;
    o.kind = kind;
    const bool raster = kind == BandKind::Raster;
    while (args.Next()) {
        if (args.IsFlag("--help") || args.IsFlag("-h")) {
            ShowHelp(kind);
            // Help leaves by the same way as a failure, with the success status and no message, so
            // Convert goes no further.
            throw Failure{kExitOk, {}};
        } else if (args.IsPositional()) {
            // One input only: a second positional argument is refused instead of replacing the
            // first.
            if (!o.input.empty()) args.Unknown();
            o.input = args.Current();
        } else if (args.Is("--color") || args.Is("--colour")) {
            o.colourGiven = true;
            o.colour = ParseColour(args, args.Value());
        } else if (args.Is("--stretch")) {
            o.stretch = true;
            ParseSize(args, args.Value(), "--stretch", 65535, o.stretchWidth, o.stretchHeight);
        } else if (args.IsFlag("--smooth")) {
            o.smooth = true;
        } else if (args.Is("-o") || args.Is("--output")) {
            o.output = args.Value();
            if (o.output.empty()) args.Usage("--output needs a file name");
        } else if (args.Is("--preview")) {
            o.preview = args.Value();
            // The picture needs a file of its own, because standard output is where the bands go
            // by default.
            if (o.preview.empty() || o.preview == "-") args.Usage("--preview needs a file name");
        } else if (args.IsFlag("--show-bands")) {
            o.showBands = true;
        } else if (args.IsFlag("--hex")) {
            o.hex = true;
        } else if (args.Is("--band-prefix")) {
            o.prefixGiven = true;
            o.prefixText = args.Value();
        } else if (args.Is("--band-suffix")) {
            o.suffixGiven = true;
            o.suffixText = args.Value();
        } else if (raster && args.Is("--rows")) {
            // The test on `raster` in front makes this option unknown to the column command, and
            // the three after it unknown to raster.
            o.rows = ParseLong(args, args.Value(), "--rows", 1, 2147483647);
        } else if (!raster && args.Is("--bytes-per-column")) {
            o.bytesPerColumn = ParseLong(args, args.Value(), "--bytes-per-column", 1, 255);
        } else if (!raster && args.Is("--columns")) {
            o.columns = ParseLong(args, args.Value(), "--columns", 0, 65535);
        } else if (!raster && args.IsFlag("--full-last-band")) {
            o.fullLastBand = true;
        } else {
            args.Unknown();
        }
    }
    if (o.input.empty()) args.Usage("no input FILE.bmp given");
    if (o.smooth && !o.stretch) args.Usage("--smooth goes with --stretch");
    if (o.showBands && o.preview.empty()) args.Usage("--show-bands goes with --preview");
    // Both outputs go into one WriteOutputs call, and a shared name would give them one place to
    // land.
    if (!o.preview.empty() && o.preview == o.output) args.Usage("--preview and --output name the same file");
    // Hex lines are text, so they may go to a terminal; raw bands may not.
    if (o.output == "-" && !o.hex && StdoutIsTerminal())
        args.Usage("raw band bytes are not written to a terminal: give -o FILE, or --hex");
    // Checked here, before the image is loaded, so that a conversion is not carried out only to
    // fail at its preview.
    if (!o.preview.empty() && !PngAvailable())
        Fail(kExitUnavailable, "--preview: this build of tolvaric has no PNG support (it was built without "
                               "libpng); convert without --preview");
    return o;
}

// Why a conversion gave no bands, or bands without a byte.
std::string WhyNoBands(Bitmap& bitmap, const ConvertOptions& o) {
    // The colour test comes first because a 1-bit image passes the depth test after it: with
    // --color it gets the message about planes, while a 24-bit image without --color gets the one
    // about depth.
    const long depth = bitmap.GetBitCount();
    const long height = bitmap.GetHeight();
    if (o.colourGiven && depth != 4 && depth != 8)
        return "colour planes come only from 4- and 8-bit palette images; this one has " + std::to_string(depth) +
               " bits per pixel";
    if (depth != 1 && depth != 4 && depth != 8)
        return std::to_string(depth) + "-bit images are not converted; only 1-, 4- and 8-bit palette images print";
    if (height < 1)
        return height < 0 ? "the image stores its rows top first (height " + std::to_string(height) +
                                "), which the conversions do not print"
                          : "the image has no rows (height 0)";
    return "the conversion gave no bands";
}

// Runs the whole conversion: arguments, templates, load, scaling, bands, wrapping, preview, then
// output. Failures leave by Fail or Usage, so the only value returned is kExitOk. Bands and
// preview are complete in memory before WriteOutputs is called.
int Convert(Args& args, BandKind kind) {
    const ConvertOptions o = ParseConvert(args, kind);
    const bool raster = kind == BandKind::Raster;
    // Templates are checked before the image is read.
    BandTemplate prefix, suffix;
    // The given flag, not the text, decides, so a template that was given empty is still handed to
    // BandTemplate.
    if (o.prefixGiven) prefix = BandTemplate(args, "--band-prefix", o.prefixText, kind);
    if (o.suffixGiven) suffix = BandTemplate(args, "--band-suffix", o.suffixText, kind);

    Bitmap bitmap;
    Load(bitmap, o.input);

    if (o.stretch) {
        const long depth = bitmap.GetBitCount();
        // BMP rows are padded to whole groups of 32 bits: 100 dots at 1 bit make (100 + 31) / 32 =
        // 4 groups, or 16 bytes. The product needs 64 bits, since 65535 x 65535 at 8 bits comes to
        // 4294901760 bytes.
        const long long rowBytes = ((static_cast<long long>(o.stretchWidth) * depth + 31) / 32) * 4;
        if (rowBytes * o.stretchHeight > (1ll << 28))
            args.Usage("--stretch " + std::to_string(o.stretchWidth) + "x" + std::to_string(o.stretchHeight) +
                       " makes an image of more than 256 MiB");
        // Scales the bitmap in place, so what is read from it below describes the scaled image.
        const long result = bitmap.StretchData(o.stretchWidth, o.stretchHeight, o.smooth ? 1 : 0);
        if (result != OPOS_SUCCESS)
            Fail(kExitRefused, o.input + ": cannot be scaled to " + std::to_string(o.stretchWidth) + "x" +
                                   std::to_string(o.stretchHeight) + " " + DescribeOutcome(result, 0));
    }

    // Read after the scaling, because the bands are made from the scaled image.
    const long width = bitmap.GetWidth();
    const long height = bitmap.GetHeight();
    // This check has to wait for the width, and so cannot stand with the others in ParseConvert.
    if (!raster && o.columns != 0 && o.columns < width)
        args.Usage("--columns " + std::to_string(o.columns) + " is narrower than the image (" + std::to_string(width) +
                   " dots wide); give 0 or at least " + std::to_string(width));

    CStringArray bands;
    const long result = raster ? bitmap.TransToRaster(bands, o.rows, o.colour)
                               : bitmap.TransToColumn(bands, o.bytesPerColumn, o.columns, o.fullLastBand ? 1 : 0,
                                                      o.colour);
    const char* operation = raster ? "TransToRaster" : "TransToColumn";
    if (result != OPOS_SUCCESS)
        Fail(kExitRefused, o.input + ": cannot be converted " + DescribeOutcome(result, 0));
    // A conversion can report success and still give nothing, so the count is tested apart from
    // the result.
    if (bands.GetSize() == 0)
        Fail(kExitRefused, o.input + ": no bands: " + WhyNoBands(bitmap, o) + " (" + operation + " gave " +
                               ResultName(result) + " and no bands)");
    // Must stay ahead of the divisions below: a width of 0 would make bytesPerRow 0, and the
    // column count too when --columns is not set.
    if (width < 1)
        Fail(kExitRefused, o.input + ": no dots: the image is " + std::to_string(width) + " pixels wide (" +
                               operation + " gave " + ResultName(result) + " and empty bands)");

    // A colour missing from the palette is no failure: the blank bands are still written. The note
    // goes to standard error, away from the bands.
    if (o.colourGiven) {
        bool found = false;
        for (long value : bitmap.Palette()) found = found || value == o.colour;
        if (!found)
            std::fprintf(stderr, "tolvaric %s: note: no palette entry of %s has the colour %s; every band is blank\n",
                         args.Command().c_str(), o.input.c_str(), ColourText(o.colour).c_str());
    }

    // Rows are rounded up to whole bytes, so 10 dots take 2.
    const long bytesPerRow = (width + 7) / 8;
    const long columns = o.columns != 0 ? o.columns : width;
    std::string out;
    for (int b = 0; b < bands.GetSize(); ++b) {
        const CString& band = bands[b];
        BandNumbers n;
        n.length = static_cast<unsigned long>(band.GetLength());
        if (raster) {
            n.bytesPerRow = static_cast<unsigned long>(bytesPerRow);
            // Taken from the band's own length, so a short last band gets its true count: 8 bytes
            // at 2 a row are 4 rows, whatever --rows says.
            n.rows = n.length / n.bytesPerRow;
        } else {
            const long long bandRows = 8ll * o.bytesPerColumn;
            // Image rows not yet covered by earlier bands. With 50 rows and 3 bytes a column,
            // bands 0 and 1 have 24 rows and band 2 has 50 - 48 = 2.
            const long long left = height - bandRows * b;
            n.rows = static_cast<unsigned long>(left < bandRows ? left : bandRows);
            n.columns = static_cast<unsigned long>(columns);
            // Also taken from the length, so a last band with fewer bytes a column reports its own
            // number: 100 bytes over 100 columns give 1, even where --bytes-per-column is 3.
            n.bytesPerColumn = n.length / n.columns;
        }
        std::string wrapped;
        prefix.AppendTo(wrapped, n, b);
        // The length is passed because a band may hold zero bytes, which would end a plain C
        // string early.
        wrapped.append(band.GetString(), static_cast<size_t>(band.GetLength()));
        suffix.AppendTo(wrapped, n, b);
        // The hex line covers the prefix, the band and the suffix together.
        if (o.hex) out += Hex(wrapped) + "\n";
        else out += wrapped;
    }

    // `out` is moved away here; from now on only `files` holds the bands.
    std::vector<PendingFile> files{{o.output, std::move(out)}};
    if (!o.preview.empty()) {
        // Drawn from the bare bands, without their prefixes and suffixes, so the picture shows the
        // converted dots and not the source image.
        DotPicture picture = raster ? DrawRaster(bands, bytesPerRow, o.showBands)
                                    : DrawColumns(bands, columns, o.showBands);
        if (o.colourGiven) SetInk(picture, o.colour);
        std::string png, error;
        if (!EncodePng(picture, png, error)) Fail(kExitOutput, o.preview + ": cannot draw the preview: " + error);
        files.push_back({o.preview, std::move(png)});
    }
    WriteOutputs(files);

    // The summary is given only when the bands went to a file. The strings built inside the call
    // live until it returns, so their c_str pointers hold for the printing.
    if (o.output != "-") {
        std::fprintf(stderr, "%s: %d %s bands (%s) written to %s%s%s\n", o.input.c_str(), bands.GetSize(),
                     raster ? "raster" : "column",
                     raster ? (std::to_string(bytesPerRow) + " bytes a row, up to " + std::to_string(o.rows) +
                               " rows a band").c_str()
                            : (std::to_string(columns) + " columns, " + std::to_string(o.bytesPerColumn) +
                               " bytes a column").c_str(),
                     o.output.c_str(), o.preview.empty() ? "" : ", preview in ", o.preview.c_str());
    }
    return kExitOk;
}

const char kInfoHelp[] =
    "usage: tolvaric info FILE.bmp\n"
    "\n"
    "Loads FILE.bmp and prints the load result and the header fields.\n"
    "\n"
    "Exit status: 0 loaded, 2 usage error, 3 file missing, 4 image refused.\n";

}  // namespace

// Collects the report in `text` and writes it in one go at the end, so a file that fails to load
// prints no part of it.
int RunInfo(Args& args) {
    std::string input;
    while (args.Next()) {
        if (args.IsFlag("--help") || args.IsFlag("-h")) {
            std::fputs(kInfoHelp, stdout);
            return kExitOk;
        }
        // Refuses options other than help as well as a second file name.
        if (!args.IsPositional() || !input.empty()) args.Unknown();
        input = args.Current();
    }
    if (input.empty()) args.Usage("no input FILE.bmp given");
    Bitmap bitmap;
    Load(bitmap, input);

    const uint32_t headerSize = bitmap.HeaderSize();
    const long height = bitmap.GetHeight();
    const long entry = bitmap.GetRGBStructSize();
    const long table = bitmap.GetColorTable(nullptr);
    std::string text;
    auto line = [&text](const char* key, const std::string& value) { text += std::string(key) + ": " + value + "\n"; };
    line("file", input);
    // Load returns on success alone, so the result here is known.
    line("result", ResultName(OPOS_SUCCESS));
    line("width", std::to_string(bitmap.GetWidth()));
    line("height", std::to_string(height) + (height < 0 ? " (rows stored top first)" : ""));
    line("bit count", std::to_string(bitmap.GetBitCount()));
    line("header", std::string(headerSize == 12 ? "core" : "info") + ", " + std::to_string(headerSize) + " bytes");
    line("colour entry size", std::to_string(entry) + " bytes");
    // An entry size of 0 would divide by zero and is shown as 0 entries. A table of 1024 bytes
    // with 4-byte entries gives 256.
    line("colour table", std::to_string(table) + " bytes, " + std::to_string(entry ? table / entry : 0) + " entries");
    line("bit data", std::to_string(bitmap.BitDataLength()) + " bytes");
    // Worked out from the data held, not from the width: 1600 bytes over 100 rows give 16. The
    // division needs a positive height.
    line("row stride", height > 0 ? std::to_string(bitmap.BitDataLength() / height) + " bytes" : "none (no rows)");
    WriteOutputs({{"-", text}});
    return kExitOk;
}

int RunRaster(Args& args) { return Convert(args, BandKind::Raster); }
int RunColumn(Args& args) { return Convert(args, BandKind::Column); }

}  // namespace tool
