// prepare: any picture made ready for the printer, written as a BMP that
// raster, column and the library's conversions take.
#include <cstdio>
#include <string>
#include <vector>

#include "../Command.h"
#include "../Console.h"
#include "../Output.h"
#include "../Picture.h"

namespace tool {
namespace {

// An empty input means no PICTURE was given. The output starts as "-", standard output, so -o may
// be left out when the BMP goes into a pipe or a file.
struct PrepareSettings {
    std::string input;
    std::string output = "-";
    PictureSettings picture;
};

// Relies on args.Usage not returning, as nothing after a failed check guards against it.
int Run(PrepareSettings& s, Args& args) {
    if (s.input.empty()) args.Usage("no input PICTURE given");
    FinishPicture(args, s.picture);
    // Checked before PreparePicture, so no picture is converted only to be turned away.
    if (s.output == "-" && StdoutIsTerminal()) args.Usage("a BMP is not written to a terminal: give -o OUT.bmp");
    const std::vector<std::uint8_t> bmp = PreparePicture(s.input, s.picture);
    // Reads a little-endian number from three bytes: 40 02 00 gives 0x40 + 0x02 * 256 = 576. The
    // fourth byte of the BMP field is left out, so values up to 16777215 come out right.
    auto field = [&bmp](size_t at) {
        return static_cast<unsigned long>(bmp[at]) | static_cast<unsigned long>(bmp[at + 1]) << 8 |
               static_cast<unsigned long>(bmp[at + 2]) << 16;
    };
    // The offsets count from the start of the file: 14 bytes of file header, then 4 of biSize, put
    // biWidth at 18. The BMP must have at least 25 bytes, since bmp[24] is read without a check.
    const unsigned long width = field(18), height = field(22);  // biWidth, biHeight
    WriteOutputs({{s.output, std::string(bmp.begin(), bmp.end())}});
    if (s.output != "-")
        std::fprintf(stderr, "%s: %lu x %lu dots, %s, written to %s\n", s.input.c_str(), width, height,
                     s.picture.image.twoColour ? "8-bit, white, black and the ink"
                                               : ("1-bit, " + s.picture.ditherName).c_str(),
                     s.output.c_str());
    return kExitOk;
}

std::vector<Option<PrepareSettings>> Options() {
    std::vector<Option<PrepareSettings>> options = {
        {"-o, --output", "OUT.bmp", "the BMP (default: standard output, not a terminal)",
         [](PrepareSettings& s, const Args& args, const std::string& v) {
             s.output = v;
             // An empty name would get past the terminal check in Run, which looks for "-" alone.
             if (s.output.empty()) args.Usage("--output needs a file name");
         }},
    };
    AddPictureOptions(options);
    return options;
}

}  // namespace

const Command& PrepareCommand() {
    static const Command command = MakeCommand<PrepareSettings>({
        "prepare",
        "make any picture (PNG, JPEG, GIF, BMP) a BMP ready to print",
        "tolvaric prepare PICTURE -o OUT.bmp [options]",
        "Writes PICTURE as a BMP ready to print: 1-bit with the palette white, black (a set\n"
        "bit prints), or with --two-colour 8-bit with the palette white, black and the ink.\n"
        "The steps run in the order of the options below, each only when asked for but the\n"
        "dots (Floyd-Steinberg by default); rows are padded with white to the paper and to\n"
        "whole bytes.\n",
        Options(),
        [](PrepareSettings& s, const Args& args) {
            // Takes one PICTURE: in "prepare a.png b.png" the first name fills the input and the
            // second ends here.
            if (!s.input.empty()) args.Unknown();
            s.input = args.Current();
        },
        "",
        {kExitOk, kExitInternal, kExitUsage, kExitNoFile, kExitRefused, kExitOutput},
        Run,
    });
    return command;
}

}  // namespace tool
