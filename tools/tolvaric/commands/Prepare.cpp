// prepare: any picture made ready for the printer, written as a BMP that
// raster, column and the library's conversions take, or as a PNG to look at.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include <tolvaric/ByteString.h>

#include "../Command.h"
#include "../Console.h"
#include "../Failure.h"
#include "../Output.h"
#include "../Picture.h"
#include "../Preview.h"
#include "../Source.h"

namespace tool {
namespace {

// Turns one picture into a finished BMP in memory and writes either those bytes or a PNG drawn
// from them. Run settles everything that depends on the command line before it reads the input:
// the output name, the picture options, PNG support and the terminal. Prepare then makes the BMP,
// and DrawPng loads it back and converts it as a print job would be, so the PNG shows the dots of
// the BMP itself. Messages go to standard error, since standard output may be carrying the BMP.
struct PrepareSettings {
    std::string input;
    std::string output = "-";
    PictureSettings picture;
};

bool EndsWith(const std::string& text, const char* end) {
    const std::string e = end;
    if (text.size() < e.size()) return false;
    for (size_t i = 0; i < e.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - e.size() + i])) != e[i]) return false;
    return true;
}

// The prepared picture as a PNG: its dots, read back through the raster
// conversion as the preview draws them, in both inks when there are two.
std::string DrawPng(const std::vector<std::uint8_t>& bmp, const PictureSettings& p, const std::string& name) {
    Bitmap bitmap;
    long extended = 0;
    // The bytes were made by this program, so a failed load is reported as an internal error and
    // not as a refused input.
    if (bitmap.SetBitmap(reinterpret_cast<const char*>(bmp.data()), static_cast<long>(bmp.size()), extended) !=
        OPOS_SUCCESS)
        Fail(kExitInternal, name + ": the prepared picture did not load");
    // Rounds up to whole bytes: 576 dots take 72 bytes, 577 would take 73. Both inks are drawn
    // with this same row length, so their dots line up.
    const long bytesPerRow = (bitmap.GetWidth() + 7) / 8;
    const long rows = 24;
    CStringArray black;
    // With two colours this pass asks for colour 0 and the one below for the ink's value, which
    // keeps the two sets of dots apart; with one ink, -1 is passed instead.
    bitmap.TransToRaster(black, rows, p.image.twoColour ? 0 : -1);
    DotPicture picture = DrawRaster(black, bytesPerRow, false);
    if (p.image.twoColour) {
        CStringArray ink;
        const long colour = tolvaric::image::ColourValue(p.image.ink);
        bitmap.TransToRaster(ink, rows, colour);
        AddInk(picture, ink, bytesPerRow, true, colour);
    }
    std::string png, error;
    if (!EncodePng(picture, png, error)) Fail(kExitOutput, name + ": cannot draw the PNG: " + error);
    return png;
}

int Run(PrepareSettings& s, Args& args) {
    if (s.input.empty()) args.Usage("no input PICTURE given");
    // The ending alone selects the format. A bare - has no ending and therefore means the BMP.
    const bool png = EndsWith(s.output, ".png");
    if (s.output != "-" && !png && !EndsWith(s.output, ".bmp"))
        args.Usage("-o " + s.output + ": the name says what is written: end it in .bmp (to print) or .png (to look at)");
    FinishPicture(args, s.picture);
    if (png && !PngAvailable())
        Fail(kExitUnavailable, "-o " + s.output + ": this build of tolvaric has no PNG support; write a .bmp");
    // Tested before ReadInput, so a refusal does not first wait for a picture on standard input.
    if (s.output == "-" && StdoutIsTerminal()) args.Usage("a BMP is not written to a terminal: give -o OUT.bmp");
    const Input input = ReadInput(s.input);
    std::string note;
    // Starts as the option's value and is passed to Prepare by reference, which leaves in it the
    // dither really used; the summary needs that one, as auto names no method.
    tolvaric::image::Dither chosen = s.picture.image.dither;
    const std::vector<std::uint8_t> bmp = Prepare(input, s.picture, note, chosen);
    // BMP header fields are stored lowest byte first: 40 02 00 00 in hex is 0x240, or 576. Each
    // byte is widened to 32 unsigned bits before its shift, so the top byte cannot overflow an
    // int.
    auto field = [&bmp](size_t at) {
        return static_cast<long>(static_cast<std::uint32_t>(bmp[at]) | static_cast<std::uint32_t>(bmp[at + 1]) << 8 |
                                 static_cast<std::uint32_t>(bmp[at + 2]) << 16 |
                                 static_cast<std::uint32_t>(bmp[at + 3]) << 24);
    };
    const long width = field(18), height = field(22);  // biWidth, biHeight, whole
    // Written before the messages below, so that "written to" is not said ahead of the writing.
    WriteOutputs({{s.output, png ? DrawPng(bmp, s.picture, input.name) : std::string(bmp.begin(), bmp.end())}});
    const char* dots = tolvaric::image::DitherName(chosen);
    if (!note.empty()) std::fprintf(stderr, "tolvaric prepare: note: %s: %s\n", input.name.c_str(), note.c_str());
    // Left out when the BMP goes to standard output, where there is no file to name; the note
    // above is printed in both cases.
    if (s.output != "-")
        std::fprintf(stderr, "%s: %ld x %ld dots, %s, written to %s%s\n", input.name.c_str(), width,
                     height < 0 ? -height : height,
                     s.picture.image.twoColour ? "8-bit, white, black and the ink" : (std::string("1-bit, ") + dots).c_str(),
                     s.output.c_str(), png ? " as a PNG" : "");
    return kExitOk;
}

std::vector<Option<PrepareSettings>> Options() {
    std::vector<Option<PrepareSettings>> options = {
        {"-o, --output", "OUT",
         "OUT.bmp, the BMP to print, or OUT.png, a picture of its dots\n(default: the BMP on standard output, not a terminal)",
         [](PrepareSettings& s, const Args& args, const std::string& v) {
             s.output = v;
             if (s.output.empty()) args.Usage("--output needs a file name");
         }},
    };
    // Appends the shared picture options after -o, so the order of this list also sets the order
    // in which they are added.
    AddPictureOptions(options);
    return options;
}

}  // namespace

const Command& PrepareCommand() {
    static const Command command = MakeCommand<PrepareSettings>({
        "prepare",
        "make any picture (PNG, JPEG, GIF, BMP) a BMP ready to print",
        "tolvaric prepare PICTURE -o OUT.bmp|OUT.png [options]",
        "Writes PICTURE (a file, or - for standard input) as a BMP ready to print: 1-bit\n"
        "with the palette white, black (a set bit prints), or with --two-colour 8-bit with\n"
        "the palette white, black and the ink. The steps run in the order of the options\n"
        "below, each only when asked for but two: the picture is fitted to 80 mm paper\n"
        "(576 dots at 203 dpi) unless --paper or --width says otherwise, and the dots are\n"
        "chosen by the picture (--dither auto); a note on standard error says so. Rows are\n"
        "padded with white to the paper and to whole bytes. OUT.png draws the same dots.\n",
        Options(),
        [](PrepareSettings& s, const Args& args) {
            // A second PICTURE finds the name already taken and is refused, so one run prepares
            // one picture.
            if (!s.input.empty()) args.Unknown();
            s.input = args.Current();
        },
        "",
        {kExitOk, kExitInternal, kExitUsage, kExitNoFile, kExitRefused, kExitOutput, kExitUnavailable},
        Run,
    });
    return command;
}

}  // namespace tool
