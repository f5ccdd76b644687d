/*
 * Turns a picture into raster or column bands, or into a whole framed print job, and writes the
 * result to files or sends it to a printer. ConversionCommand builds a command from a BandKind,
 * whose functions supply what differs between the two kinds of band. Its run step enters Convert,
 * which checks the settings and then goes through source, scale, plan, convert, wrap and deliver
 * in that order. Planning may change the band size in the settings, and the later stages rely on
 * it. A framed picture that needs preparing can skip the middle stages through Streamed.
 */
#include "Conversion.h"

#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <tolvaric/Image.h>
#include <tolvaric/PtrTransBitmap.h>

#include "Args.h"
#include "BandFormat.h"
#include "Bitmap.h"
#include "Source.h"
#include "Console.h"
#include "Failure.h"
#include "Output.h"
#include "PrintStream.h"
#include "Send.h"

namespace tool {
namespace {

namespace diag = tolvaric::diagnostics;

// "1 raster band", "2 raster bands".
std::string Bands(unsigned long long count, const std::string& kind) {
    return std::to_string(count) + " " + kind + (count == 1 ? " band" : " bands");
}

// Scaling goes no further than this: the scaled image is held in memory.
constexpr unsigned long long kMaxScaledBytes = 1ull << 28;

// The options every conversion takes.
std::vector<Option<ConvertSettings>> SharedOptions() {
    using S = ConvertSettings;
    // Each entry checks only its own value, because options may come in any order; the rules
    // between options wait for CheckSettings, when all of them have been read.
    return {
        {"--color", "RRGGBB",
         "only the dots of the palette colour RRGGBB (4- and 8-bit images);\nthe default prints every dark dot",
         [](S& s, const Args& args, const std::string& v) {
             // Kept apart from the colour itself: PlanesOf, the blank-band note and the preview's
             // ink all ask whether a colour was requested.
             s.colourGiven = true;
             s.colour = ParseColour(args, v);
         },
         "--colour"},
        {"--stretch", "WxH", "scale the image to W x H pixels first",
         [](S& s, const Args& args, const std::string& v) {
             s.stretch = true;
             ParseSize(args, v, "--stretch", 65535, s.stretchWidth, s.stretchHeight);
         }},
        {"--smooth", "", "with --stretch: average the pixels instead of keeping dark ones",
         [](S& s, const Args&, const std::string&) { s.smooth = true; }},
        {"-o, --output", "OUT", "write the bands to OUT (default: standard output, not a terminal)",
         [](S& s, const Args& args, const std::string& v) {
             s.output = v;
             // Tells an explicit "-o -" from the default, so that --to can refuse the first and
             // accept the second.
             s.outputGiven = true;
             if (s.output.empty()) args.Usage("--output needs a file name");
         }},
        {"--hex", "", "write each band as one line of hex digits instead of raw bytes",
         [](S& s, const Args&, const std::string&) { s.hex = true; }},
        {"--band-prefix", "TPL", "bytes written before each band",
         [](S& s, const Args&, const std::string& v) {
             s.prefixGiven = true;
             s.prefixText = v;
         }},
        {"--band-suffix", "TPL", "bytes written after each band",
         [](S& s, const Args&, const std::string& v) {
             s.suffixGiven = true;
             s.suffixText = v;
         }},
        {"--preview", "FILE.png", "also draw the dots the bands hold into the picture FILE.png",
         [](S& s, const Args& args, const std::string& v) {
             s.preview = v;
             // "-" would mean standard output, which the preview does not support: it has to go to
             // a named file.
             if (s.preview.empty() || s.preview == "-") args.Usage("--preview needs a file name");
             const size_t n = v.size();
             // The length test comes first because n is unsigned: for a name of 3 characters n - 4
             // would wrap to a huge position. Only ".png" and ".PNG" are accepted, not a mixture
             // of cases.
             if (n < 4 || (v.compare(n - 4, 4, ".png") != 0 && v.compare(n - 4, 4, ".PNG") != 0))
                 args.Usage("--preview " + v + ": a preview is a PNG; give a name that ends in .png");
         }},
        {"--show-bands", "", "in the preview, tint the paper of every second band",
         [](S& s, const Args&, const std::string&) { s.showBands = true; }},
        {"--max-output", "SIZE",
         "refuse an image whose outputs would pass SIZE bytes (default 256M;\nK, M and G count 1024s); "
         "a preview counts a byte a dot",
         [](S& s, const Args& args, const std::string& v) { s.maxOutput = ParseByteCount(args, v, "--max-output"); }},
        {"--frame", "PRESET",
         "write a whole print job: each band behind a header that\ngives its size, in bands that fit the printer's buffer;\nPRESET is the command's own, raster or column, or on raster\ngraphics, which prints both inks of a two-colour picture\n(see below)",
         [](S& s, const Args&, const std::string& v) { s.frame = v; }},
        {"--max-band-bytes", "N",
         "with --frame: the most bytes of one band with its header\n(default 4096; 0 for no limit)",
         [](S& s, const Args& args, const std::string& v) {
             // 0 is a valid value meaning no limit, so a negative maxBandBytes is what stands for
             // an option not given.
             s.maxBandBytes = ParseLong(args, v, "--max-band-bytes", 0, 2147483647);
         }},
        {"--job-prefix", "HEX", "bytes before the whole output, as 1B 40 to initialise",
         [](S& s, const Args& args, const std::string& v) { s.jobPrefix = HexBytes(args, "--job-prefix", v); }},
        {"--job-suffix", "HEX", "bytes after the whole output, as a feed and a cut",
         [](S& s, const Args& args, const std::string& v) { s.jobSuffix = HexBytes(args, "--job-suffix", v); }},
        {"--to", "PRINTER",
         "send to a printer instead of writing: a device such as\n/dev/usb/lp0 (opened, never created), or\ntcp://HOST[:PORT], a network printer's raw port (9100)",
         [](S& s, const Args& args, const std::string& v) {
             s.to = v;
             if (s.to.empty()) args.Usage("--to needs a device or tcp://HOST[:PORT]");
         }},
        {"--band-pause", "MS", "with --to: wait MS milliseconds between bands, 0 to 60000",
         [](S& s, const Args& args, const std::string& v) {
             // As with the band size limit, 0 counts as given and a negative value as not given,
             // which is how CheckSettings notices a pause without --to.
             s.bandPause = ParseLong(args, v, "--band-pause", 0, 60000);
         }},
    };
}

const char kFrameHelp[] =
    "\n"
    "With --frame the output is a whole job (bytes in hex, numbers little-endian):\n"
    "  raster  each band: 1D 76 30 00 xL xH yL yH, then the band\n"
    "          (x bytes a row, y rows of that band)\n"
    "  column  1B 33 n (line spacing n = band height, 8 or 24 dots), then each band:\n"
    "          1B 2A m nL nH, the band, 0A (m 21 for 24-dot bands, 01 for 8-dot ones,\n"
    "          20 and 00 with --single-density; n columns), then 1B 32\n"
    "  graphics each band: every plane stored, black first, then printed once:\n"
    "          1D 28 4C pL pH 30 70 30 01 01 c xL xH yL yH, the plane's rows\n"
    "          (c 31 black, 32 the ink; x dots across, y rows; p = 10 + its bytes),\n"
    "          then 1D 28 4C 02 00 30 32, so both inks land on the same paper\n"
    "Two inks print only with --frame graphics: raster and column cannot choose\n"
    "an ink. Without --frame, a two-colour picture gives two band sets, black first.\n"
    "--job-prefix comes first and --job-suffix last. 'tolvaric render' draws a job.\n"
    "A network printer gets 10 s to answer and 30 s to take each part of the job;\n"
    "bytes are sent once the printer has taken them, not when they are queued here;\n"
    "a failure says how many bytes were sent, and nothing is ever sent twice.\n";

const char kPictureNotes[] =
    "\n"
    "A 1-, 4- or 8-bit BMP converts as it stands. Any other picture (PNG, JPEG, GIF, a BMP\n"
    "of another form), or any picture with one of the options from --background on, is\n"
    "prepared first as 'tolvaric prepare' does: fitted to 80 mm paper (576 dots at 203\n"
    "dpi) unless --paper or --width says otherwise, dots chosen by the picture (auto),\n"
    "and a note on standard error says so. A two-colour picture gives both planes, black\n"
    "first, then the ink. PICTURE - reads standard input.\n";

const char kTemplateHelp[] =
    "A template TPL is hex bytes with optional spaces and placeholders {NAME:BITS},\n"
    "written as 8-, 16- or 32-bit little-endian numbers:\n"
    "  {length:B}  bytes in the band     {rows:B}  image rows in the band\n";

// The settings alone, before any file is read.
void CheckSettings(ConvertSettings& s, const Args& args) {
    // The checks run from the input through the framing to the destination, and each one ends the
    // command, so the user sees the first conflict only. None of them needs the picture, so a
    // wrong combination costs no reading or converting.
    if (s.input.empty()) args.Usage("no input PICTURE given");
    FinishPicture(args, s.picture);
    if (s.smooth && !s.stretch) args.Usage("--smooth goes with --stretch");
    if (s.showBands && s.preview.empty()) args.Usage("--show-bands goes with --preview");
    if (!s.preview.empty() && s.preview == s.output) args.Usage("--preview and --output name the same file");
    // Applies only when raw bytes would really reach standard output: a file name, --hex or --to
    // each lift it.
    if (s.output == "-" && !s.hex && s.to.empty() && StdoutIsTerminal())
        args.Usage("raw band bytes are not written to a terminal: give -o FILE, or --hex");
    const bool framing = !s.frame.empty();
    if (framing && s.frame != "raster" && s.frame != "column" && s.frame != "graphics")
        args.Usage("--frame takes raster or graphics (for raster bands) or column (for column bands), not '" +
                   s.frame + "'");
    // The graphics preset is built from raster bands, so it counts as raster when compared with
    // the command's name. With the column command, "--frame graphics" gives "raster" against
    // "column" and is refused.
    const std::string bands = s.frame == "graphics" ? "raster" : s.frame;
    if (framing && bands != args.Command())
        args.Usage("--frame " + s.frame + " frames " + bands + " bands; the " + args.Command() + " command takes --frame " +
                   args.Command() + (args.Command() == "raster" ? " or graphics" : ""));
    if (!framing && s.maxBandBytes >= 0) args.Usage("--max-band-bytes goes with --frame");
    if (!framing && s.singleDensity) args.Usage("--single-density goes with --frame column");
    // The given flags are tested and not the texts, so an empty template beside --frame is refused
    // as well.
    if (framing && (s.prefixGiven || s.suffixGiven))
        args.Usage("--frame writes each band's header itself; leave out --band-prefix and --band-suffix");
    if (!s.to.empty() && s.outputGiven) args.Usage("--to sends the output, -o writes it: give one of them");
    if (!s.to.empty() && s.hex) args.Usage("--hex is text for reading; --to sends the bytes themselves");
    if (s.to.empty() && s.bandPause >= 0) args.Usage("--band-pause goes with --to");
    // Parsed here only to refuse a bad destination early; the result is dropped, and DeliverStage
    // parses the same text again when it sends.
    Destination to;
    std::string error;
    if (!s.to.empty() && !ParseDestination(s.to, to, error)) args.Usage(error);
    // Asked before converting, so that a long conversion does not end without the preview it was
    // meant to make.
    if (!s.preview.empty() && !PngAvailable())
        Fail(kExitUnavailable, "--preview: this build of tolvaric has no PNG support (it was built without "
                               "libpng); convert without --preview");
}

// Sizes held at the largest value rather than wrapping.
unsigned long long Plus(unsigned long long a, unsigned long long b) { return a > ~0ull - b ? ~0ull : a + b; }
unsigned long long Times(unsigned long long a, unsigned long long b) {
    // The division tests for overflow without causing it, and b = 0 is let through first to avoid
    // dividing by zero. A size held at the largest value is above any --max-output, which ends at
    // 2^62, so an overflow turns into a refusal.
    return b != 0 && a > ~0ull / b ? ~0ull : a * b;
}

// What the outputs would hold, worked out before converting: the bands as
// written (wrapped, and in hex when asked), and the preview as the picture
// it draws before compressing it, a byte a dot.
struct OutputSize {
    unsigned long long bands = 0;
    unsigned long long preview = 0;
    unsigned long long Total() const { return Plus(bands, preview); }
};

// `planes` sets of bands are written (two for a two-ink picture) and one preview drawn.
OutputSize EstimateOutput(const ConvertSettings& s, const diag::BandTotals& totals, size_t wrapping, size_t planes) {
    OutputSize size;
    // The wrapping is added once for each band of each plane. For one plane of 10 bands with 7200
    // bytes in all and 8 bytes of wrapping, the bands come to 7200 + 80 = 7280 bytes.
    const unsigned long long count = Times(totals.count, planes);
    size.bands = Plus(Times(totals.bytes, planes), Times(count, wrapping));
    // Continuing that example, hex gives 7280 * 2 + 10 line ends = 14570 bytes.
    if (s.hex) size.bands = Plus(Times(size.bands, 2), count);  // two digits a byte, a line a band
    // A band byte holds eight dots, so 7200 bytes count as 57600. The number of planes plays no
    // part, since both inks are drawn into the same picture.
    if (!s.preview.empty()) size.preview = Times(totals.bytes, 8);
    return size;
}

// Outputs past --max-output are not made.
void CheckMaxOutput(const ConvertSettings& s, const OutputSize& size) {
    // Bands and preview share one limit, so either can pass alone and still be refused together;
    // the message gives both parts.
    if (size.Total() > s.maxOutput)
        Fail(kExitRefused, s.input + ": the outputs would hold " + std::to_string(size.Total()) + " bytes (" +
                               std::to_string(size.bands) + " of bands" +
                               (s.preview.empty() ? std::string() : ", " + std::to_string(size.preview) +
                                                                        " of preview dots") +
                               "), more than --max-output " + std::to_string(s.maxOutput) +
                               "; give a larger --max-output to make them");
}

// The bands are worked out before anything is made: a picture that claims
// far more than its data holds is refused as the library would refuse it,
// and outputs past --max-output are not made.
void CheckOutputSize(const BandKind& kind, const ConvertSettings& s, Bitmap& bitmap, size_t wrapping, size_t planes) {
    const long width = bitmap.GetWidth(), height = bitmap.GetHeight();
    const diag::BandTotals totals = kind.totals(s, width, height);
    // This is the length of the bit data really held, not a figure worked out from the header.
    // Comparing the two finds a small file that claims huge dimensions before memory is spent on
    // its bands.
    const long data = bitmap.Layout().bitDataLength;
    if (!diag::WithinConversionBound(totals, data))
        Fail(kExitRefused, s.input + ": cannot be converted: it claims " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels, which would make " + Bands(totals.count, kind.name) +
                               " of " + std::to_string(totals.bytes) +
                               " bytes in all, far more than its " + std::to_string(data) +
                               " bytes of bit data allow; " + kind.operation + " refuses it");
    // Comes second, so that a picture with impossible dimensions is told so and not advised to
    // raise --max-output.
    CheckMaxOutput(s, EstimateOutput(s, totals, wrapping, planes));
}

std::string ColourText(long colour) {
    char text[8];
    // The reverse of ParseColour, with red in the lowest byte: 33023 is written as FF8000. Each
    // part is masked to two digits, so six digits and the closing NUL fit in the buffer.
    std::snprintf(text, sizeof text, "%02lX%02lX%02lX", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
}

// Why a conversion gave no bands.
std::string WhyNoBands(Bitmap& bitmap, const ConvertSettings& s) {
    const long depth = bitmap.GetBitCount();
    const long height = bitmap.GetHeight();
    // The causes are tried in order and the first that holds is named. Colour comes first because
    // a 1-bit image converts without --color but not with it.
    if (s.colourGiven && !diag::Converts(depth, s.colour))
        return "colour planes come only from 4- and 8-bit palette images; this one has " + std::to_string(depth) +
               " bits per pixel";
    // Passing -1 asks about the depth alone, without a colour plane.
    if (!diag::Converts(depth, -1))
        return std::to_string(depth) + "-bit images are not converted; only 1-, 4- and 8-bit palette images print";
    if (height < 1)
        return height < 0 ? "the image stores its rows top first (height " + std::to_string(height) +
                                "), which the conversions do not print"
                          : "the image has no rows (height 0)";
    // Left for the case where colour, depth and height all look right and there are still no
    // bands.
    return "the conversion gave no bands";
}

// A plan or a job that framing refuses: a usage error where the options
// ask for what cannot be, a refusal where the image is what does not fit.
[[noreturn]] void RefuseFrame(tolvaric::FrameStatus status, const ConvertSettings& s, const Args& args, long width,
                              long maxBandBytes) {
    using tolvaric::FrameStatus;
    const std::string why = tolvaric::FrameStatusText(status);
    // The choice settles the exit status: the first two groups blame the picture and end as
    // refusals, the last two blame the options and end as usage failures.
    switch (status) {
    case FrameStatus::TwoInksNeedGraphics:
        Fail(kExitRefused, s.input + ": two inks cannot be framed with --frame " + s.frame + ": the " + s.frame +
                               " preset cannot choose an ink, so the ink plane would print in black below the other; "
                               "print both inks with 'tolvaric raster --frame graphics', or one plane with --color");
    case FrameStatus::TooWide:
    case FrameStatus::NoDots:
    case FrameStatus::JobTooLarge:
        Fail(kExitRefused, s.input + ": cannot be framed: " + why + " (the image is " + std::to_string(width) +
                               " dots wide)");
    case FrameStatus::BufferTooSmall:
        // A negative setting means that the user gave no limit, so the message marks the number as
        // the default; otherwise it would quote an option nobody typed.
        args.Usage("--max-band-bytes " + std::to_string(maxBandBytes) + (s.maxBandBytes < 0 ? " (the default)" : "") +
                   ": " + why);
    default:
        args.Usage("--frame " + s.frame + ": " + why);
    }
}

// The job's framing: the preset --frame names, and for a two-ink picture
// its ink plane, which only the graphics preset takes.
tolvaric::FrameOptions FrameOptionsOf(const BandKind& kind, const ConvertSettings& s, const std::vector<long>& planes) {
    tolvaric::FrameOptions frame;
    // Only graphics overrides the kind's own preset; CheckSettings has already made sure that
    // raster and column match the command.
    frame.preset = s.frame == "graphics" ? tolvaric::FramePreset::Graphics : kind.preset;
    frame.rowsPerBand = s.rows;
    frame.bytesPerColumn = s.bytesPerColumn;
    frame.columnCount = s.columns;
    frame.density = s.singleDensity ? tolvaric::ColumnDensity::Single : tolvaric::ColumnDensity::Double;
    // The list has one or two entries: the first is the plane that is converted in any case, and a
    // second is the ink. Without a second, -1 stands for no ink.
    frame.color = planes[0];
    frame.ink = planes.size() == 2 ? planes[1] : -1;
    frame.maxBandBytes = s.maxBandBytes >= 0 ? s.maxBandBytes : kDefaultMaxBandBytes;
    // Both job strings are passed with their lengths, because printer commands may contain zero
    // bytes and a plain C string would end at the first.
    frame.jobPrefix = CString(s.jobPrefix.data(), static_cast<int>(s.jobPrefix.size()));
    frame.jobSuffix = CString(s.jobSuffix.data(), static_cast<int>(s.jobSuffix.size()));
    return frame;
}

// "(both inks on the same paper; 72 bytes a row, ..., framed as graphics)".
std::string WrittenAs(const BandKind& kind, const ConvertSettings& s, const BandShape& first, size_t planes) {
    const bool framing = !s.frame.empty();
    std::string what = "(";
    // Unframed planes follow one another in the output, while the graphics preset prints them
    // together; the wording keeps the two apart.
    if (planes == 2) what += framing ? "both inks on the same paper; " : "black, then the ink; ";
    what += kind.layout(s, first);
    if (framing) what += s.frame == "graphics" ? ", framed as graphics" : ", framed";
    return what + ")";
}

// The stages of a conversion, in their order; Convert runs them.

// The planes a picture gives: a prepared two-ink picture both, black
// first, unless one is asked for.
std::vector<long> PlanesOf(const ConvertSettings& s, bool prepared) {
    // Colour 0 is black and comes first. An explicit --color wins over the two inks and leaves one
    // plane, and a BMP taken as it stands also gives only s.colour.
    if (prepared && s.picture.image.twoColour && !s.colourGiven)
        return {0, tolvaric::image::ColourValue(s.picture.image.ink)};
    return {s.colour};
}

// source: the BMP as it stands or the picture prepared, and its planes.
std::vector<long> SourceStage(ConvertSettings& s, Args& args, const Input& input, Bitmap& bitmap) {
    // The loader answers whether the picture was prepared, which decides between one plane and
    // two. The planes are settled before scaling and stay the same through the later stages.
    return PlanesOf(s, LoadForConversion(input, s.picture, args.Command(), bitmap));
}

// scale: --stretch.
void ScaleStage(const ConvertSettings& s, const Args& args, Bitmap& bitmap) {
    if (!s.stretch) return;
    // The limit is 2^28 bytes, 256 MiB. ParseSize accepts sides up to 65535, and at 8 bits a pixel
    // that size would need about 4 GiB. The depth enters the sum, so the same size may pass for a
    // 1-bit image and fail for an 8-bit one.
    if (diag::ScaledBitDataBytes(s.stretchWidth, s.stretchHeight, bitmap.GetBitCount()) > kMaxScaledBytes)
        args.Usage("--stretch " + std::to_string(s.stretchWidth) + "x" + std::to_string(s.stretchHeight) +
                   " makes an image of more than 256 MiB");
    long result = OPOS_SUCCESS;
    // Memory can run out even below the limit; it is then reported as a refusal that names the
    // picture and the size asked for.
    try {
        result = bitmap.StretchData(s.stretchWidth, s.stretchHeight, s.smooth ? 1 : 0);
    } catch (const std::bad_alloc&) {
        Fail(kExitRefused, s.input + ": cannot be scaled to " + std::to_string(s.stretchWidth) + "x" +
                               std::to_string(s.stretchHeight) + ": not enough memory for the scaled image");
    }
    if (result != OPOS_SUCCESS)
        Fail(kExitRefused, s.input + ": cannot be scaled to " + std::to_string(s.stretchWidth) + "x" +
                               std::to_string(s.stretchHeight) + " " + DescribeOutcome(result, 0));
}

// What planning hands on to wrapping. The frame options and the plan carry meaning only when
// framing is true.
struct Plan {
    bool framing = false;
    tolvaric::FrameOptions frame;
    tolvaric::FramePlan plan;
};

// The band size framing chooses from the buffer, which the kind's settings
// then follow; refused as framing refuses it.
tolvaric::FramePlan PlanFramed(const BandKind& kind, ConvertSettings& s, const Args& args, long width, long height,
                               const tolvaric::FrameOptions& frame) {
    tolvaric::FramePlan plan;
    const tolvaric::FrameStatus planned = tolvaric::PlanFrame(width, height, frame, plan);
    // Passes on the limit actually used, default included, so the message can quote it.
    if (planned != tolvaric::FrameStatus::Ok) RefuseFrame(planned, s, args, width, frame.maxBandBytes);
    // Writes the chosen band size back into the settings. Totals, band shapes, the conversion and
    // the final message all read it from there, so this has to happen before any of them.
    kind.applyPlan(s, plan);
    return plan;
}

// plan: the band size (framing chooses it from the buffer) and the sizes
// of the outputs, all before converting.
Plan PlanStage(const BandKind& kind, ConvertSettings& s, const Args& args, Bitmap& bitmap,
               const std::vector<long>& planes, size_t wrapping) {
    // Taken after scaling, so the plan fits the image that is converted and not the one that was
    // loaded.
    const long width = bitmap.GetWidth(), height = bitmap.GetHeight();
    // A kind may leave its check unset, and calling an empty std::function would throw.
    if (kind.check) kind.check(s, args, width);
    Plan p;
    p.framing = !s.frame.empty();
    if (p.framing) {
        p.frame = FrameOptionsOf(kind, s, planes);
        p.plan = PlanFramed(kind, s, args, width, height, p.frame);
    }
    // A framed band is wrapped in its header and an unframed one in its templates. CheckSettings
    // refuses the two together, so only one size ever counts.
    CheckOutputSize(kind, s, bitmap, p.framing ? static_cast<size_t>(p.plan.headerBytes) : wrapping, planes.size());
    return p;
}

// convert: the bands of every plane, refused with the reason when there are none.
std::vector<CStringArray> ConvertStage(const BandKind& kind, const ConvertSettings& s, const Args& args,
                                       Bitmap& bitmap, const std::vector<long>& planes) {
    // One array for each plane, in the same order as planes; the wrap and deliver stages rely on
    // index 0 being the first plane and index 1 the ink.
    std::vector<CStringArray> planeBands(planes.size());
    long result = OPOS_SUCCESS;
    // The loop stops at the first plane that fails, and result keeps that plane's code for the
    // message below.
    for (size_t p = 0; p < planes.size() && result == OPOS_SUCCESS; ++p)
        result = kind.convert(bitmap, s, planes[p], planeBands[p]);
    if (result != OPOS_SUCCESS) Fail(kExitRefused, s.input + ": cannot be converted " + DescribeOutcome(result, 0));
    // The library can report success and still return no bands, so success alone is not enough.
    // WhyNoBands then works out the reason from the bitmap.
    if (planeBands[0].GetSize() == 0)
        Fail(kExitRefused, s.input + ": no bands: " + WhyNoBands(bitmap, s) + " (" + kind.operation + " gave " +
                               ResultName(result) + " and no bands)");
    // An image without width can give bands that exist but are empty, which the test above does
    // not notice.
    if (bitmap.GetWidth() < 1)
        Fail(kExitRefused, s.input + ": no dots: the image is " + std::to_string(bitmap.GetWidth()) +
                               " pixels wide (" + kind.operation + " gave " + ResultName(result) + " and empty bands)");
    // Only a note: the blank bands are still written, since a colour missing from the palette is a
    // valid request.
    if (s.colourGiven && !bitmap.HasPlaneColour(s.colour))
        std::fprintf(stderr, "tolvaric %s: note: no palette entry of %s has the colour %s; every band is blank\n",
                     args.Command().c_str(), s.input.c_str(), ColourText(s.colour).c_str());
    return planeBands;
}

struct Wrapped {
    std::string out;
    // Offsets in out, rising, the last one at its end. A 2-byte job prefix and two wrapped bands
    // of 100 bytes give 2, 102 and 202.
    std::vector<size_t> pieces;  // where each piece of the output ends: sent, or shown in hex, whole
    int bands = 0;               // bands of every plane
};

// A framed job as the output, cut into the pieces its commands make.
void TakeJob(Wrapped& w, const CString& job, const ConvertSettings& s) {
    w.out.assign(job.GetString(), static_cast<size_t>(job.GetLength()));
    // A framed job arrives as one block, so the ends are found again from its bytes. The lengths
    // of the job prefix and suffix tell which bytes are not the framing's own.
    w.pieces = PieceEnds(w.out, s.jobPrefix.size(), s.jobSuffix.size());
}

// --hex: each piece one line of hex digits.
void HexLines(Wrapped& w) {
    std::string lines;
    // Each piece runs from the previous end to its own: ends 2 and 102 give one line of 4 digits
    // and one of 200.
    for (size_t i = 0, start = 0; i < w.pieces.size(); start = w.pieces[i++])
        lines += Hex(w.out.substr(start, w.pieces[i] - start)) + "\n";
    // From here on the piece ends no longer match out, as they count the raw bytes. Only sending
    // uses them afterwards, and CheckSettings refuses --hex with --to.
    w.out = std::move(lines);
}

// wrap: a framed job, or the bands behind their templates between the job
// prefix and suffix; in hex when asked.
Wrapped WrapStage(const BandKind& kind, const ConvertSettings& s, const Args& args, Plan& p,
                  const std::vector<CStringArray>& planeBands, const BandTemplate& prefix, const BandTemplate& suffix,
                  long width, long height) {
    Wrapped w;
    if (p.framing) {
        // Only the graphics preset takes an ink plane: both planes of a band
        // are stored, then printed together.
        w.bands = planeBands[0].GetSize() * static_cast<int>(planeBands.size());
        CString job;
        // With a single plane an empty array stands for the ink, in keeping with the ink of -1 in
        // the frame options.
        const tolvaric::FrameStatus framed = tolvaric::FrameBands(
            planeBands[0], planeBands.size() == 2 ? planeBands[1] : CStringArray(), p.frame, p.plan, job);
        // Framing can still refuse here although the plan was accepted, since only now is the job
        // itself put together.
        if (framed != tolvaric::FrameStatus::Ok) RefuseFrame(framed, s, args, width, p.frame.maxBandBytes);
        TakeJob(w, job, s);
    } else {
        // The job prefix and suffix are pieces of their own, so each is sent by itself or shown on
        // its own hex line. An empty one adds no piece.
        if (!s.jobPrefix.empty()) {
            w.out += s.jobPrefix;
            w.pieces.push_back(w.out.size());
        }
        for (const CStringArray& plane : planeBands)
            for (int b = 0; b < plane.GetSize(); ++b, ++w.bands) {
                const CString& band = plane[b];
                // b starts again at 0 for each plane, while w.bands runs on across them. In a
                // picture with two planes of 5 bands, the ink's first band takes the shape of band
                // 0 but is band 5 to the templates.
                const BandShape shape = kind.shape(s, width, height, b);
                BandNumbers n;
                // The length is that of the band alone, without prefix or suffix, and is the value
                // a {length:BITS} placeholder writes.
                n.length = static_cast<unsigned long>(band.GetLength());
                n.rows = static_cast<unsigned long>(shape.rows);
                n.bytesPerRow = static_cast<unsigned long>(shape.bytesPerRow);
                n.columns = static_cast<unsigned long>(shape.columns);
                n.bytesPerColumn = static_cast<unsigned long>(shape.bytesPerColumn);
                prefix.AppendTo(w.out, n, w.bands);
                w.out.append(band.GetString(), static_cast<size_t>(band.GetLength()));
                suffix.AppendTo(w.out, n, w.bands);
                // Recorded after the suffix, so that prefix, band and suffix stay together as one
                // piece.
                w.pieces.push_back(w.out.size());
            }
        if (!s.jobSuffix.empty()) {
            w.out += s.jobSuffix;
            w.pieces.push_back(w.out.size());
        }
    }
    // Done last, because the pieces are cut by their positions in the raw bytes.
    if (s.hex) HexLines(w);
    return w;
}

// deliver: the outputs written whole (the bands and the preview), or the
// job sent, and what went where on standard error.
void DeliverStage(const BandKind& kind, const ConvertSettings& s, const Args& args, Wrapped& w,
                  const std::vector<CStringArray>& planeBands, const std::vector<long>& planes, long width,
                  long height) {
    // The first band stands for all of them in the preview and in the message.
    const BandShape first = kind.shape(s, width, height, 0);
    std::vector<PendingFile> files;
    // Taken before the next line moves the bytes away; the closing message needs the size after
    // out has been given up.
    const size_t jobBytes = w.out.size();
    if (s.to.empty()) files.push_back({s.output, std::move(w.out)});  // only --to sends it afterwards
    if (!s.preview.empty()) {
        DotPicture picture = kind.draw(planeBands[0], first, s.showBands);
        if (s.colourGiven) SetInk(picture, s.colour);
        if (planes.size() == 2) {
            // Raster bands have a row width and column bands do not, so a nonzero value tells the
            // kinds apart and picks the matching dimension for the ink.
            const bool raster = first.bytesPerRow != 0;
            AddInk(picture, planeBands[1], raster ? first.bytesPerRow : first.columns, raster, planes[1]);
        }
        std::string png, error;
        // The preview is encoded before anything is written, so a drawing that fails leaves
        // neither the band file nor the picture behind.
        if (!EncodePng(picture, png, error)) Fail(kExitOutput, s.preview + ": cannot draw the preview: " + error);
        files.push_back({s.preview, std::move(png)});
    }
    // Files come before sending: if the preview cannot be written, nothing has reached the printer
    // yet. With --to and no preview the list is empty.
    WriteOutputs(files);

    const std::string what =
        Bands(w.bands, kind.name) + " " + WrittenAs(kind, s, first, planes.size());
    if (!s.to.empty()) {
        Destination to;
        std::string error;
        if (!ParseDestination(s.to, to, error)) args.Usage(error);
        // A pause that was not given is negative and becomes 0 here.
        const SendReport sent = Send(to, w.out, w.pieces, s.bandPause > 0 ? s.bandPause : 0,
                                     SystemSendPlatform(SendTimeouts()));
        if (!sent.ok) {
            // A HOST:PORT given as it stands names no device here.
            const bool noDevice = !to.network && sent.message.find(SendFailureText(SendFailure::NoSuchDevice)) !=
                                                     std::string::npos;
            Fail(kExitOutput, sent.message + (noDevice ? "; for a network printer give --to tcp://HOST:PORT" : ""));
        }
        // The wording depends on confirmed: "sent to" is claimed only when the sender reports it
        // so, otherwise the bytes were just handed to the system.
        std::fprintf(stderr, "%s: %s %s %s: %llu bytes%s%s\n", s.input.c_str(), what.c_str(),
                     sent.confirmed ? "sent to" : "handed to the system for", s.to.c_str(),
                     static_cast<unsigned long long>(sent.sent), s.preview.empty() ? "" : ", preview in ",
                     s.preview.c_str());
    } else if (s.output != "-") {
        // With the bands on standard output this report is left out. It gives the size taken
        // above, hex digits included.
        std::fprintf(stderr, "%s: %s written to %s: %zu bytes%s%s\n", s.input.c_str(), what.c_str(),
                     s.output.c_str(), jobBytes, s.preview.empty() ? "" : ", preview in ", s.preview.c_str());
    }
}

// The stages after a job made straight from the picture: the plan's
// checks and refusals as for a converted one, then wrap and deliver.
int Streamed(const BandKind& kind, ConvertSettings& s, const Args& args, const StreamedJob& job,
             const tolvaric::FrameOptions& frame, const std::vector<long>& planes) {
    // No bitmap was loaded on this path, so the dimensions come from the job's report.
    const long width = job.report.width, height = job.report.height;
    if (job.error == tolvaric::image::Error::FrameRefused) {
        // The kind's own check goes first, so a wrong option is explained in the command's terms
        // before framing's reason is given. It is skipped when the report holds no width to check
        // against.
        if (kind.check && width > 0) kind.check(s, args, width);
        // This status means that the conversion inside the job failed, so its own result code is
        // shown and not a framing text.
        if (job.report.frame == tolvaric::FrameStatus::ConversionFailed)
            Fail(kExitRefused, s.input + ": cannot be converted " + DescribeOutcome(job.report.conversionResult, 0));
        RefuseFrame(job.report.frame, s, args, width, frame.maxBandBytes);
    }
    if (kind.check) kind.check(s, args, width);
    // The job already exists; planning again brings the chosen band size into the settings, which
    // the totals and the closing message read.
    const tolvaric::FramePlan plan = PlanFramed(kind, s, args, width, height, frame);
    // Here the limit is tested after the job was made but before any of it is written or sent.
    CheckMaxOutput(s, EstimateOutput(s, kind.totals(s, width, height), static_cast<size_t>(plan.headerBytes),
                                     planes.size()));
    Wrapped w;
    // Keeps the division below from dividing by zero.
    const long perBand = plan.rowsPerBand > 0 ? plan.rowsPerBand : 1;
    // Rounds up, so that a last band with fewer rows is counted: 100 rows in bands of 24 give (100
    // + 23) / 24 = 5, and two planes give 10.
    w.bands = static_cast<int>(planes.size() * static_cast<size_t>((height + perBand - 1) / perBand));
    TakeJob(w, job.bytes, s);
    if (s.hex) HexLines(w);
    // The list of bands is empty because none were kept. DeliverStage looks into it only for a
    // preview, and Convert takes this path only without one.
    DeliverStage(kind, s, args, w, {}, planes, width, height);
    return kExitOk;
}

int Convert(const BandKind& kind, ConvertSettings& s, Args& args) {
    CheckSettings(s, args);
    // Templates are checked before the image is read.
    BandTemplate prefix, suffix;
    if (s.prefixGiven) prefix = BandTemplate(args, "--band-prefix", s.prefixText, kind.name);
    if (s.suffixGiven) suffix = BandTemplate(args, "--band-suffix", s.suffixText, kind.name);

    // Read once and passed on to both paths, so the second one still has the picture's bytes when
    // the first declines, even from standard input.
    const Input input = ReadInput(s.input);
    s.input = input.name;  // every message names standard input as the note does
    // A framed picture that is prepared goes straight to its job, unless its
    // bands are wanted for themselves (a preview) or scaled first.
    if (!s.frame.empty() && !s.stretch && s.preview.empty()) {
        // Assumes that the picture will be prepared, as only then is a job streamed. If it is not,
        // the planes are worked out afresh by SourceStage.
        const std::vector<long> planes = PlanesOf(s, true);
        const tolvaric::FrameOptions frame = FrameOptionsOf(kind, s, planes);
        StreamedJob job;
        // False means that the picture was not turned into a job here; the settings are unchanged
        // so far, and the ordinary stages below take over.
        if (StreamForConversion(input, s.picture, args.Command(), frame, job))
            return Streamed(kind, s, args, job, frame, planes);
    }
    Bitmap bitmap;
    const std::vector<long> planes = SourceStage(s, args, input, bitmap);
    ScaleStage(s, args, bitmap);
    // Has to come before ConvertStage: it sets the band size for a framed job and refuses outputs
    // that are too large before any band is made.
    Plan plan = PlanStage(kind, s, args, bitmap, planes, prefix.Size() + suffix.Size());
    const std::vector<CStringArray> bands = ConvertStage(kind, s, args, bitmap, planes);
    // Read after scaling, so the band shapes and messages describe the image that was converted.
    const long width = bitmap.GetWidth(), height = bitmap.GetHeight();
    Wrapped wrapped = WrapStage(kind, s, args, plan, bands, prefix, suffix, width, height);
    DeliverStage(kind, s, args, wrapped, bands, planes, width, height);
    return kExitOk;
}

}  // namespace

Command ConversionCommand(const BandKind& kind) {
    CommandPlan<ConvertSettings> plan;
    plan.name = kind.name;
    plan.summary = kind.summary;
    plan.usage = kind.usage;
    plan.about = kind.about;
    plan.options = kind.options;
    // The order of adding is the order in the help: the kind's own options, then the shared ones,
    // then those for preparing pictures. The strings can be moved out because the returned list
    // lives until the loop ends.
    for (Option<ConvertSettings>& o : SharedOptions()) plan.options.push_back(std::move(o));
    AddPictureOptions(plan.options);
    plan.positional = [](ConvertSettings& s, const Args& args) {
        // One picture is taken; a second positional argument is reported as unexpected and does
        // not replace the first.
        if (!s.input.empty()) args.Unknown();
        s.input = args.Current();
    };
    plan.notes = std::string(kTemplateHelp) + kind.placeholders + kFrameHelp + kPictureNotes;
    plan.statuses = {kExitOk, kExitUsage, kExitNoFile, kExitRefused, kExitOutput, kExitUnavailable};
    // The kind is captured by value, because the command is run after this function has returned
    // and the caller's object may be gone by then.
    plan.run = [kind](ConvertSettings& s, Args& args) { return Convert(kind, s, args); };
    return MakeCommand(std::move(plan));
}

}  // namespace tool
