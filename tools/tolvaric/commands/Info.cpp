// info: any picture's form, size and colours; for a BMP the load result
// and its header fields.
#include <string>

#include <tolvaric/Image.h>

#include "../Command.h"
#include "../Failure.h"
#include "../Output.h"
#include "../Picture.h"
#include "../Source.h"

namespace tool {
namespace {

// Prints a plain text report on one input, by one of two routes chosen from the form that
// ReadInput found. A picture that is neither a BMP nor unrecognised is decoded to RGBA pixels and
// described from those; the rest go through LoadAsItStands, so that refusals carry the library's
// own reason, and a BMP that loads is described from its header fields. Either route builds its
// whole text first and writes it once to standard output.
struct InfoSettings {
    std::string input;
};

// What the decoded pixels hold: grey or colour, and any transparency.
std::string Colours(const tolvaric::image::Picture& p) {
    // Both flags can flip just once, so a single pixel decides. Pixels are four bytes each: 10,
    // 10, 11 makes the picture colour, and an alpha of 254 makes it transparent. With no pixels
    // the answer is grey.
    bool grey = true, transparent = false;
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        grey = grey && p.rgba[i] == p.rgba[i + 1] && p.rgba[i + 1] == p.rgba[i + 2];
        transparent = transparent || p.rgba[i + 3] != 255;
    }
    return std::string(grey ? "grey" : "colour") + (transparent ? ", with transparency" : "");
}

int Picture(const Input& input) {
    namespace image = tolvaric::image;
    image::Picture picture;
    const image::Error e = image::Decode(input.bytes.data(), input.bytes.size(), picture);
    image::Detail detail;
    detail.cap = image::kDefaultPixelCap;
    // The code below uses the picture without another test, so it relies on FailPicture not
    // returning.
    if (e != image::Error::None) FailPicture(input.name, e, detail);
    std::string text = "file: " + input.name + "\nform: " + image::FormName(input.form) +
                       "\nwidth: " + std::to_string(picture.width) + "\nheight: " + std::to_string(picture.height) +
                       "\ncolours: " + Colours(picture) + "\n";
    WriteOutputs({{"-", text}});
    return kExitOk;
}

int Run(InfoSettings& s, Args& args) {
    if (s.input.empty()) args.Usage("no input PICTURE given");
    const Input input = ReadInput(s.input);
    if (input.form != tolvaric::image::Form::Bmp && input.form != tolvaric::image::Form::NotAPicture &&
        input.form != tolvaric::image::Form::Other)
        return Picture(input);
    Bitmap bitmap;
    LoadAsItStands(input, bitmap);

    const tolvaric::diagnostics::HeldLayout layout = bitmap.Layout();
    const long height = bitmap.GetHeight();
    const long entry = bitmap.GetRGBStructSize();
    // Called with a null pointer for the size alone; the value is used below as a count of bytes.
    const long table = bitmap.GetColorTable(nullptr);
    std::string text;
    auto line = [&text](const char* key, const std::string& value) { text += std::string(key) + ": " + value + "\n"; };
    line("file", input.name);
    line("form", "BMP");
    // A fixed value is right here because LoadAsItStands ends the command when the load is
    // refused.
    line("result", ResultName(OPOS_SUCCESS));
    line("width", std::to_string(bitmap.GetWidth()));
    line("height", std::to_string(height) + (height < 0 ? " (rows stored top first)" : ""));
    line("bit count", std::to_string(bitmap.GetBitCount()));
    line("header", std::string(layout.core ? "core" : "info") + ", " + std::to_string(layout.headerSize) + " bytes");
    line("colour entry size", std::to_string(entry) + " bytes");
    // An entry size of 0 would divide by zero, so it reports 0 entries instead. A table of 1024
    // bytes with 4-byte entries gives 256.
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
        "print a picture's form, size and colours (a BMP's header fields)",
        "tolvaric info PICTURE",
        "Prints the form (PNG, JPEG, GIF or BMP), size and colours of PICTURE (a file, or -\n"
        "for standard input); for a BMP, the load result and the header fields.\n",
        {},
        [](InfoSettings& s, const Args& args) {
            // Only one PICTURE is taken; a second finds the name already set and is refused.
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
