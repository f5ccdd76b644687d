#include "Source.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Failure.h"
#include "Output.h"

namespace tool {
namespace {

namespace image = tolvaric::image;

const char kNotAPicture[] = "not a picture (PNG, JPEG, GIF or BMP)";

[[noreturn]] void RefuseBmp(const Input& input, long result, long extended) {
    const tolvaric::diagnostics::LoadVerdict verdict =
        tolvaric::diagnostics::CheckLoad(input.bytes.data(), static_cast<long>(input.bytes.size()));
    std::string why = tolvaric::diagnostics::Describe(verdict);
    if (why.empty()) why = "not a bitmap that can be loaded";
    Fail(kExitRefused, input.name + ": refused: " + why + " " + DescribeOutcome(result, extended));
}

[[noreturn]] void RefuseForm(const Input& input) {
    if (input.form == image::Form::Other)
        Fail(kExitRefused, input.name + ": refused: a picture of a form that is not read; " + kNotAPicture +
                               " is taken");
    Fail(kExitRefused, input.name + ": refused: " + kNotAPicture);
}

// SetBitmap on the bytes read; the result, and `extended` beside it.
long LoadBytes(const Input& input, Bitmap& bitmap, long& extended) {
    extended = 0;
    return bitmap.SetBitmap(input.bytes.data(), static_cast<long>(input.bytes.size()), extended);
}

void LoadPrepared(const std::vector<std::uint8_t>& bmp, const std::string& name, Bitmap& bitmap) {
    long extended = 0;
    const long result = bitmap.SetBitmap(reinterpret_cast<const char*>(bmp.data()), static_cast<long>(bmp.size()),
                                         extended);
    if (result != OPOS_SUCCESS)
        Fail(kExitInternal, name + ": the prepared picture did not load " + DescribeOutcome(result, extended));
}

}  // namespace

Input ReadInput(const std::string& path) {
    Input input;
    if (path == "-") {
        input.name = "standard input";
        input.bytes = ReadStdin();
    } else {
        // Read through the library, with the name as the command line
        // gives it (on Windows in the system's code page).
        input.name = path;
        Bitmap reader;
        CString data;
        long extended = 0;
        const long result = reader.ReadFile(path.c_str(), data, extended);
        if (result != OPOS_SUCCESS) {
            std::error_code ec;
            const auto type = std::filesystem::status(path, ec).type();
            std::string what = "cannot be opened for reading";
            if (type == std::filesystem::file_type::not_found) what = "no such file";
            else if (type == std::filesystem::file_type::directory) what = "is a directory, not a picture file";
            Fail(kExitNoFile, path + ": " + what + " " + DescribeOutcome(result, extended));
        }
        input.bytes.assign(data.GetString(), static_cast<size_t>(data.GetLength()));
    }
    input.form = image::FormOf(input.bytes.data(), input.bytes.size());
    return input;
}

void LoadAsItStands(const Input& input, Bitmap& bitmap) {
    if (input.form != image::Form::Bmp) RefuseForm(input);
    long extended = 0;
    const long result = LoadBytes(input, bitmap, extended);
    if (result != OPOS_SUCCESS) RefuseBmp(input, result, extended);
}

namespace {

// Only pictures of a form that is read are prepared.
void CheckPreparable(const Input& input) {
    if (input.form == image::Form::NotAPicture || input.form == image::Form::Other) RefuseForm(input);
}

image::Error TryPrepare(const Input& input, const PictureSettings& picture, std::vector<std::uint8_t>& bmp,
                        image::Detail& detail) {
    CheckPreparable(input);
    return image::PrepareMemory(input.bytes.data(), input.bytes.size(), picture.image, bmp, &detail);
}

[[noreturn]] void RefusePrepared(const Input& input, image::Error e, const image::Detail& detail) {
    // A BMP the picture library cannot read either is told by the load's
    // own rules, which say more about BMPs.
    if (input.form == image::Form::Bmp && e != image::Error::TooLarge && e != image::Error::OutOfMemory &&
        e != image::Error::BadOption) {
        Bitmap bitmap;
        long extended = 0;
        const long result = LoadBytes(input, bitmap, extended);
        if (result != OPOS_SUCCESS) RefuseBmp(input, result, extended);
    }
    FailPicture(input.name, e, detail);
}

// The note on standard error of a picture prepared for a conversion: why it
// was (`why`, "" when options were given) and what was chosen (`note`).
void NotePrepared(const std::string& command, const Input& input, const std::string& why, const std::string& note) {
    if (why.empty() && note.empty()) return;
    std::fprintf(stderr, "tolvaric %s: note: %s%s%s%s\n", command.c_str(), input.name.c_str(),
                 why.empty() ? "" : (" is " + why).c_str(), why.empty() ? ":" : "; prepared:",
                 note.empty() ? " with the options given" : (" " + note).c_str());
}

}  // namespace

std::vector<std::uint8_t> Prepare(const Input& input, const PictureSettings& picture, std::string& note,
                                  image::Dither& dots) {
    std::vector<std::uint8_t> bmp;
    image::Detail detail;
    const image::Error e = TryPrepare(input, picture, bmp, detail);
    if (e != image::Error::None) RefusePrepared(input, e, detail);
    note = PreparationNote(picture, detail);
    dots = picture.image.dither == image::Dither::Auto ? detail.chosen : picture.image.dither;
    return bmp;
}

bool LoadForConversion(const Input& input, const PictureSettings& picture, const std::string& command,
                       Bitmap& bitmap) {
    std::string why;    // why a picture without options is prepared
    bool loaded = false;  // a BMP the library took, though not one the conversions print
    if (!picture.given) {
        if (input.form == image::Form::Bmp) {
            long extended = 0;
            loaded = LoadBytes(input, bitmap, extended) == OPOS_SUCCESS;
            const long depth = bitmap.GetBitCount();
            if (loaded && tolvaric::diagnostics::Converts(depth, -1) && bitmap.GetHeight() > 0) return false;
            why = loaded ? "a " + std::to_string(depth) + "-bit BMP" +
                               (bitmap.GetHeight() < 0 ? " stored top row first" : "")
                         : "a BMP the conversions do not take as it stands";
        } else {
            why = std::string("a ") + image::FormName(input.form);
        }
    }
    std::vector<std::uint8_t> bmp;
    image::Detail detail;
    const image::Error e = TryPrepare(input, picture, bmp, detail);
    // Loaded, but no picture to prepare either: the conversion says why it gives no bands.
    if (e == image::Error::Corrupt && loaded) return false;
    if (e != image::Error::None) RefusePrepared(input, e, detail);
    NotePrepared(command, input, why, PreparationNote(picture, detail));
    LoadPrepared(bmp, input.name, bitmap);
    return true;
}

bool StreamForConversion(const Input& input, const PictureSettings& picture, const std::string& command,
                         const tolvaric::FrameOptions& frame, StreamedJob& job) {
    // A BMP without options may print as it stands, or not: LoadForConversion tells.
    if (!picture.given && input.form == image::Form::Bmp) return false;
    CheckPreparable(input);
    image::JobOptions more;
    more.threads = true;  // a large picture takes a second core
    job.error = image::PrepareJobMemory(input.bytes.data(), input.bytes.size(), picture.image, frame, job.bytes,
                                        &job.report, more);
    if (job.error != image::Error::None && job.error != image::Error::FrameRefused)
        RefusePrepared(input, job.error, job.report.detail);
    const std::string why = picture.given ? std::string() : std::string("a ") + image::FormName(input.form);
    NotePrepared(command, input, why, PreparationNote(picture, job.report.detail));
    return true;
}

}  // namespace tool
