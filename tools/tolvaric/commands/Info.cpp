// info: load a BMP and print the load result and its header fields.
#include <string>

#include "../Bitmap.h"
#include "../Command.h"
#include "../Output.h"

namespace tool {
namespace {

// An empty input stands for no file given, so an empty argument is refused by Run in the same way
// as a missing one.
struct InfoSettings {
    std::string input;
};

// The lines are collected in text and written once at the end, so nothing is printed if loading
// does not get that far.
int Run(InfoSettings& s, Args& args) {
    if (s.input.empty()) args.Usage("no input FILE.bmp given");
    Bitmap bitmap;
    bitmap.Load(s.input);

    const tolvaric::diagnostics::HeldLayout layout = bitmap.Layout();
    const long height = bitmap.GetHeight();
    const long entry = bitmap.GetRGBStructSize();
    // Called without a buffer, for the returned size in bytes alone.
    const long table = bitmap.GetColorTable(nullptr);
    std::string text;
    auto line = [&text](const char* key, const std::string& value) { text += std::string(key) + ": " + value + "\n"; };
    line("file", s.input);
    line("result", ResultName(OPOS_SUCCESS));
    line("width", std::to_string(bitmap.GetWidth()));
    // The sign is printed as it stands: a height of -200 is shown as -200 with the note, not
    // turned into 200.
    line("height", std::to_string(height) + (height < 0 ? " (rows stored top first)" : ""));
    line("bit count", std::to_string(bitmap.GetBitCount()));
    line("header", std::string(layout.core ? "core" : "info") + ", " + std::to_string(layout.headerSize) + " bytes");
    line("colour entry size", std::to_string(entry) + " bytes");
    // A picture without a colour table may have an entry size of 0, which must not become a
    // divisor. Otherwise 1024 bytes with 4-byte entries give 256 entries.
    line("colour table", std::to_string(table) + " bytes, " + std::to_string(entry ? table / entry : 0) + " entries");
    line("bit data", std::to_string(layout.bitDataLength) + " bytes");
    line("row stride", height > 0 ? std::to_string(layout.rowStride) + " bytes" : "none (no rows)");
    WriteOutputs({{"-", text}});
    return kExitOk;
}

}  // namespace

const Command& InfoCommand() {
    static const Command command = MakeCommand<InfoSettings>({
        "info",
        "load a BMP and print its header fields",
        "tolvaric info FILE.bmp",
        "Loads FILE.bmp and prints the load result and the header fields.\n",
        {},
        [](InfoSettings& s, const Args& args) {
            // A second file name finds input already set and is refused, so the first one is not
            // silently replaced.
            if (!s.input.empty()) args.Unknown();
            s.input = args.Current();
        },
        "",
        {kExitOk, kExitUsage, kExitNoFile, kExitRefused, kExitOutput},
        Run,
    });
    return command;
}

}  // namespace tool
