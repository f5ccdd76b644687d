// The preparation options that prepare, raster and column share: read from
// the command line, checked once by the picture library.
#ifndef TOLVARIC_TOOL_PICTURE_H
#define TOLVARIC_TOOL_PICTURE_H

#include <map>
#include <string>
#include <vector>

#include <tolvaric/Image.h>

#include "Command.h"

namespace tool {

struct PictureSettings {
    tolvaric::image::Options image;
    bool given = false;         // some preparation option was on the command line
    bool paperGiven = false;    // --paper
    bool widthGiven = false;    // --width
    bool defaultPaper = false;  // no --paper or --width: 80 mm at --dpi
    bool noDefaultRoll = false; // the same, at a dpi with no 80 mm width known: kept as it is
    long paperMillimetres = 0;
    std::map<std::string, std::string> texts;  // each option as given, for its refusal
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

// After the last argument: the paper by default, then the library's check
// of every option, refused as a usage error naming the option.
void FinishPicture(const Args& args, PictureSettings& picture);

// The note of what a preparation chose for the user, or "" when the
// options chose it all.
std::string PreparationNote(const PictureSettings& picture, const tolvaric::image::Detail& detail);

// The failure of preparing `name`, with the library's words and detail,
// and the exit status of its kind.
[[noreturn]] void FailPicture(const std::string& name, tolvaric::image::Error error,
                              const tolvaric::image::Detail& detail);

}  // namespace tool

#endif
