// Where every picture command's input comes from: the input read once (a
// file, or - for standard input), told apart by its first bytes (PNG,
// JPEG, GIF, BMP or not a picture), and given as a BMP the conversions
// take as it stands or as a prepared one. Every refusal of an input is
// worded here, once.
#ifndef TOLVARIC_TOOL_SOURCE_H
#define TOLVARIC_TOOL_SOURCE_H

#include <cstdint>
#include <string>
#include <vector>

#include <tolvaric/Image.h>

#include "Bitmap.h"
#include "Picture.h"

namespace tool {

struct Input {
    std::string name;   // for messages: the path as given, or "standard input"
    std::string bytes;  // the whole input
    tolvaric::image::Form form = tolvaric::image::Form::NotAPicture;
};

// Reads `path` ("-": standard input) whole; kExitNoFile, worded, when it
// cannot be read.
Input ReadInput(const std::string& path);

// Loads a BMP as the library takes it; kExitRefused with the library's
// reason and codes when it does not (and for any input that is no BMP).
void LoadAsItStands(const Input& input, Bitmap& bitmap);

// The prepared BMP file bytes, in `note` what was chosen for the user (""
// when the options chose it all), and the dots that were made.
std::vector<std::uint8_t> Prepare(const Input& input, const PictureSettings& picture, std::string& note,
                                  tolvaric::image::Dither& dots);

// What raster and column convert: the BMP as it stands when it is one the
// conversions print and no preparation option is given, else the picture
// prepared, with a note on standard error of what was chosen. True when
// prepared.
bool LoadForConversion(const Input& input, const PictureSettings& picture, const std::string& command,
                       Bitmap& bitmap);

// A job made straight from a picture (tolvaric::image::PrepareJobMemory).
struct StreamedJob {
    CString bytes;
    tolvaric::image::Error error = tolvaric::image::Error::None;  // None, or FrameRefused
    tolvaric::image::JobReport report;
};

// As LoadForConversion, for a framed job of a picture that is prepared: the
// job made in one pass with `frame`, and true; false, and nothing done, for
// a BMP without preparation options (LoadForConversion then takes it). A
// refusal by framing is left in `job`; any other refusal is worded here.
bool StreamForConversion(const Input& input, const PictureSettings& picture, const std::string& command,
                         const tolvaric::FrameOptions& frame, StreamedJob& job);

}  // namespace tool

#endif
