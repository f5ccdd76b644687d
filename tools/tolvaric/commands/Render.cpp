// render: a picture of what a printer would print from a byte stream, to
// check a stream before it is sent.
#include <cstdio>
#include <string>
#include <utility>

#include "../Args.h"
#include "../BandFormat.h"
#include "../Command.h"
#include "../Console.h"
#include "../Output.h"
#include "../Preview.h"
#include "../PrintStream.h"

namespace tool {
namespace {

// Draws the paper that a printer command stream would produce and writes it as a PNG, reporting on
// standard error what was skipped, clipped or never printed. The option handlers fill one settings
// record, which Run then checks before it reads the whole stream into memory. RenderStream turns
// those bytes into a picture plus lists of offsets, and the messages use the offsets to quote the
// stream again. Only then is the second ink's colour set, the picture encoded and the output
// written, so a refusal or an encoding failure leaves the output untouched.
struct RenderSettings {
    std::string input;
    std::string output;
    // Width and line spacing start from the defaults of RenderOptions, while the help below quotes
    // them as 576 and 30; change both together.
    RenderOptions paper;
    // 2 to the power 28 is 268435456 bytes, the 256M quoted in the help for --max-input.
    unsigned long long maxInput = 1ull << 28;  // bytes of stream read, at most
    // Red sits in the low byte here, so this is the same colour as FF0000 in the RRGGBB form that
    // --ink takes.
    long ink = 0x0000FF;  // the second ink's colour value: red
};

// Caps the skipped runs and the unprinted planes separately, so a stream of noise cannot flood
// standard error.
constexpr size_t kListedRuns = 50;
constexpr size_t kShownBytes = 16;

// Gives the start of a run as hex pairs parted by spaces. A run of 20 bytes shows its first 16 and
// then " ..."; one of exactly 16 shows them all without the dots. The run must lie inside the
// bytes, since substr throws for an offset past their end.
std::string Shown(const std::string& bytes, size_t offset, size_t count) {
    const size_t n = count < kShownBytes ? count : kShownBytes;
    std::string hex;
    for (size_t i = 0; i < n; ++i) hex += (i ? " " : "") + Hex(bytes.substr(offset + i, 1));
    return count > n ? hex + " ..." : hex;
}

// Checks what can be known without the stream first, so a missing argument or a build without PNG
// support is told before any input is read.
int Run(RenderSettings& s, Args& args) {
    if (s.input.empty()) args.Usage("no input STREAM given");
    if (s.output.empty()) args.Usage("-o PICTURE.png is needed");
    if (s.output == "-" && StdoutIsTerminal()) args.Usage("a picture is not written to a terminal: give -o FILE");
    if (!PngAvailable())
        Fail(kExitUnavailable, "this build of tolvaric has no PNG support (it was built without libpng)");

    std::string stream;
    const std::string name = s.input == "-" ? "standard input" : s.input;
    // Neither failing case ends in a break: the switch relies on Fail not returning, or an
    // unreadable input would run on into the message about size.
    switch (ReadInputUpTo(s.input, s.maxInput, stream)) {
    case InputRead::kRead: break;
    case InputRead::kCannotRead: Fail(kExitNoFile, name + ": cannot be read");
    case InputRead::kTooLarge:
        Fail(kExitRefused, name + ": more than --max-input " + std::to_string(s.maxInput) +
                               " bytes; give a larger --max-input to draw it");
    }

    // The result refers to the stream by offset, so the stream has to stay unchanged until the
    // skipped runs have been listed.
    Rendered r = RenderStream(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), s.paper);
    for (size_t i = 0; i < r.skipped.size() && i < kListedRuns; ++i) {
        const Skipped& k = r.skipped[i];
        // A count of needed bytes marks a known command that the stream ends or breaks off too
        // early; zero marks bytes that match no command.
        const std::string what = k.needed ? "a command cut short (it needs " + std::to_string(k.needed) +
                                                " bytes), skipped: "
                                          : "not understood, skipped: ";
        std::fprintf(stderr, "tolvaric render: %s: offset %zu: %zu byte%s %s%s\n", name.c_str(), k.offset, k.count,
                     k.count == 1 ? "" : "s", what.c_str(), Shown(stream, k.offset, k.count).c_str());
    }
    // Works from the total of runs, not from the length of the list. With 53 runs, 50 are listed
    // and this line tells of 3 more. The test also keeps the unsigned subtraction from wrapping
    // round.
    if (r.skippedRuns > kListedRuns)
        std::fprintf(stderr, "tolvaric render: %s: and %zu more runs of bytes not understood\n", name.c_str(),
                     r.skippedRuns - kListedRuns);
    if (r.clippedDots)
        std::fprintf(stderr, "tolvaric render: %s: note: %lld dots lie beyond the paper's %ld and are not drawn\n",
                     name.c_str(), static_cast<long long>(r.clippedDots), s.paper.width);
    if (r.paperEnded)
        std::fprintf(stderr, "tolvaric render: %s: note: the picture stops after %ld dots of paper, the most drawn\n",
                     name.c_str(), r.picture.height);
    // Bands written without --frame have no commands around them.
    const std::string hint = r.images == 0 && r.skippedBytes
                                 ? "no image command: raw bands carry no headers; make a whole job with 'tolvaric "
                                   "raster --frame raster' (or column --frame column)"
                                 : "";
    // Stored graphics print only when a print command follows them.
    for (size_t i = 0; i < r.unprinted.size() && i < kListedRuns; ++i)
        std::fprintf(stderr,
                     "tolvaric render: %s: offset %zu: the %s plane stored there is not printed: no 1D 28 4C 02 00 30 "
                     "32 follows it%s\n",
                     name.c_str(), r.unprinted[i].offset, r.unprinted[i].plane == 0x32 ? "ink" : "black",
                     r.paperEnded ? " before the paper ends" : "");
    // Comes after the lists above, so the user has already seen which bytes were skipped when the
    // stream is refused. The hint goes into this message or into the note below, not into both.
    if (r.picture.height == 0)
        Fail(kExitRefused, name + ": no paper would come out: no image, line feed or feed in " +
                               std::to_string(stream.size()) + " bytes" + (hint.empty() ? "" : "; " + hint));
    if (!hint.empty()) std::fprintf(stderr, "tolvaric render: %s: note: %s\n", name.c_str(), hint.c_str());

    // Has to come before EncodePng, which gets only the picture and not the ink setting.
    SetSecondInk(r.picture, s.ink);
    std::string png, error;
    // The whole PNG is made in memory first, so WriteOutputs is not reached with half a picture.
    if (!EncodePng(r.picture, png, error)) Fail(kExitOutput, s.output + ": cannot draw the picture: " + error);
    WriteOutputs({{s.output, std::move(png)}});
    // The summary goes to standard error because with -o - standard output carries the picture
    // itself. The PNG string has been moved from by now and is not used again.
    std::fprintf(stderr,
                 "%s: %ld image%s and %ld cut%s on %ld dots of paper %ld wide, drawn into %s; %zu bytes in %zu "
                 "run%s not understood\n",
                 name.c_str(), r.images, r.images == 1 ? "" : "s", r.cuts, r.cuts == 1 ? "" : "s", r.picture.height,
                 s.paper.width, s.output == "-" ? "standard output" : s.output.c_str(), r.skippedBytes,
                 r.skippedRuns, r.skippedRuns == 1 ? "" : "s");
    return kExitOk;
}

}  // namespace

const Command& RenderCommand() {
    using S = RenderSettings;
    // The settings type ties the option handlers, the operand handler and Run together: each gets
    // the same kind of record. The command is built once, on the first call.
    static const Command command = MakeCommand<S>({
        "render",
        "draw what a printer prints from a byte stream",
        "tolvaric render STREAM -o PICTURE.png [--width DOTS] [--default-spacing DOTS] [--ink RRGGBB]\n"
        "                       [--max-input SIZE]",
        "Draws what a printer DOTS wide would print from STREAM (a file, or - for\n"
        "standard input) into PICTURE.png: raster and column images where they land on\n"
        "the paper, line feeds and feeds as blank paper, cuts as dashed lines. STREAM may\n"
        "come from any program; these commands are understood (hex):\n"
        "  1D 76 30 m xL xH yL yH   raster image; m 0-3 or 30-33: normal, double width,\n"
        "                           double height, both\n"
        "  1B 2A m nL nH            column image; m 0, 1 (8 dots) or 20, 21 (24 dots);\n"
        "                           m 0 and 20 print each column two dots wide\n"
        "  0A                       line feed, by the line spacing\n"
        "  1B 33 n, 1B 32           line spacing n dots, default line spacing\n"
        "  1B 4A n, 1B 64 n         feed n dots, feed n lines\n"
        "  1B 40                    initialise\n"
        "  1D 56 m, 1D 56 m n       cut (m 0, 1, 30, 31), feed n dots and cut (m 41, 42)\n"
        "  1D 28 4C pL pH 30 70 30 01 01 c xL xH yL yH\n"
        "                           store a plane of x dots by y rows, c 31 black or\n"
        "                           32 the second ink (drawn in --ink)\n"
        "  1D 28 4C 02 00 30 32     print the stored planes over each other\n"
        "Other bytes are skipped, and listed on standard error with their offsets, as\n"
        "are stored planes that no print command follows.\n",
        {
            {"-o, --output", "PNG", "write the picture to PNG (needed)",
             [](S& s, const Args& args, const std::string& v) {
                 // An empty name is refused here as a bad value; the check in Run is for the
                 // option being left out.
                 s.output = v;
                 if (s.output.empty()) args.Usage("--output needs a file name");
             }},
            {"--width", "DOTS", "printable width, 1 to 65535 dots (default 576)",
             [](S& s, const Args& args, const std::string& v) {
                 s.paper.width = ParseLong(args, v, "--width", 1, 65535);
             }},
            {"--max-input", "SIZE",
             "refuse a stream longer than SIZE bytes (default 256M;\nK, M and G count 1024s), unread",
             [](S& s, const Args& args, const std::string& v) { s.maxInput = ParseByteCount(args, v, "--max-input"); }},
            {"--default-spacing", "DOTS",
             "line spacing until the stream sets one, and\nafter 1B 32 or 1B 40: 0 to 255 (default 30)",
             [](S& s, const Args& args, const std::string& v) {
                 // The range is that of the single byte n in 1B 33 n, so the option can ask for
                 // any spacing that a stream can set.
                 s.paper.defaultSpacing = ParseLong(args, v, "--default-spacing", 0, 255);
             }},
            {"--ink", "RRGGBB", "the colour of the second ink's dots (default FF0000),\nas --two-colour gave it",
             [](S& s, const Args& args, const std::string& v) { s.ink = ParseColour(args, v, "--ink"); }},
        },
        [](S& s, const Args& args) {
            // The first operand becomes the input, and a second one is refused rather than
            // replacing it. A lone - is kept as it stands and stands for standard input in Run.
            if (!s.input.empty()) args.Unknown();
            s.input = args.Current();
        },
        "",
        {kExitOk, kExitUsage, kExitNoFile, kExitRefused, kExitOutput, kExitUnavailable},
        Run,
    });
    return command;
}

}  // namespace tool
