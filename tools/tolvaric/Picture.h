// Any picture into a BMP the conversions print: the preparation options that
// prepare, raster and column share, and the preparation through the picture
// library.
#ifndef TOLVARIC_TOOL_PICTURE_H
#define TOLVARIC_TOOL_PICTURE_H

#include <string>
#include <vector>

#include <tolvaric/Image.h>

#include "Command.h"

namespace tool {

struct PictureSettings {
    tolvaric::image::Options image;
    bool given = false;  // some preparation option was on the command line
    long paperMillimetres = 0;
    std::string ditherName = "floyd-steinberg";
    bool splitGiven = false;
};

// One preparation option, over the settings of any command that holds a
// PictureSettings named `picture`.
struct PictureOption {
    const char* names;
    const char* value;
    const char* help;
    void (*apply)(PictureSettings& picture, const Args& args, const std::string& value);
    const char* alias;
};
const std::vector<PictureOption>& PictureOptions();

template <class Settings>
void AddPictureOptions(std::vector<Option<Settings>>& options) {
    for (const PictureOption& p : PictureOptions())
        options.push_back({p.names, p.value, p.help,
                           [apply = p.apply](Settings& s, const Args& args, const std::string& value) {
                               apply(s.picture, args, value);
                               s.picture.given = true;
                           },
                           p.alias});
}

// After the last argument: what depends on several options.
void FinishPicture(const Args& args, PictureSettings& picture);

// The failure of preparing `path`, with the library's words and the exit
// status of its kind.
[[noreturn]] void FailPicture(const std::string& path, tolvaric::image::Error error);

// The prepared BMP file bytes of the picture at `path`.
std::vector<std::uint8_t> PreparePicture(const std::string& path, const PictureSettings& picture);

}  // namespace tool

#endif
