// raster and column: load a BMP (or prepare any picture), optionally scale
// it, convert it into bands, and write the bands and a picture of their dots. The two commands share
// all of this and differ only through their BandKind.
#ifndef TOLVARIC_TOOL_CONVERSION_H
#define TOLVARIC_TOOL_CONVERSION_H

#include <string>
#include <vector>

#include <tolvaric/ByteString.h>
#include <tolvaric/Diagnostics.h>
#include <tolvaric/Framing.h>

#include "Command.h"
#include "Picture.h"
#include "Preview.h"

class CPtrTransBitmap;

namespace tool {

// The options of a conversion: the shared ones first, then each kind's own.
// A new option adds a field here and an Option in Conversion.cpp (shared)
// or in the kind's command file.
struct ConvertSettings {
    std::string input;
    bool colourGiven = false;
    long colour = -1;  // -1: black and white
    bool stretch = false;
    long stretchWidth = 0, stretchHeight = 0;
    bool smooth = false;
    std::string output = "-";
    std::string preview;
    bool showBands = false;
    bool hex = false;
    bool prefixGiven = false, suffixGiven = false;
    std::string prefixText, suffixText;
    unsigned long long maxOutput = 1ull << 28;  // bytes the outputs may hold, as --stretch has its cap

    bool outputGiven = false;

    // A whole print job, and where it goes.
    std::string frame;          // --frame: the preset, named as the command
    long maxBandBytes = -1;     // -1: kDefaultMaxBandBytes with --frame
    bool singleDensity = false;
    std::string jobPrefix, jobSuffix;  // bytes
    std::string to;             // --to: a device or tcp://HOST[:PORT]
    long bandPause = -1;        // --band-pause, milliseconds

    PictureSettings picture;   // any picture, prepared first

    long rows = 24;            // raster
    long bytesPerColumn = 3;   // column
    long columns = 0;
    bool fullLastBand = false;
};

// A band with its header fits this many bytes unless --max-band-bytes says
// otherwise: small enough for the buffers of common receipt printers.
constexpr long kDefaultMaxBandBytes = 4096;

using BandShape = tolvaric::diagnostics::BandShape;

// What makes one kind of band conversion.
struct BandKind {
    const char* name;       // the command, and the word for its bands in messages
    const char* summary;
    const char* operation;  // the library call, for messages
    const char* usage;
    const char* about;
    std::vector<Option<ConvertSettings>> options;  // the kind's own, shown before the shared ones
    const char* placeholders;                      // help for its template names, and an example

    // The image as loaded (and scaled) against the kind's own options; a
    // usage failure when they do not fit it. May be null.
    void (*check)(const ConvertSettings& settings, const Args& args, long width);
    // The bands of the plane of `colour` (-1: black and white).
    long (*convert)(CPtrTransBitmap& bitmap, const ConvertSettings& settings, long colour, CStringArray& bands);
    // The framing preset of these bands, and how its plan sets the band size.
    tolvaric::FramePreset preset;
    void (*applyPlan)(ConvertSettings& settings, const tolvaric::FramePlan& plan);
    BandShape (*shape)(const ConvertSettings& settings, long width, long height, long index);
    // All the bands the conversion would make, before it makes them.
    tolvaric::diagnostics::BandTotals (*totals)(const ConvertSettings& settings, long width, long height);
    DotPicture (*draw)(const CStringArray& bands, const BandShape& first, bool showBands);
    // "(72 bytes a row, up to 24 rows a band)": how the written bands are laid out.
    std::string (*layout)(const ConvertSettings& settings, const BandShape& first);
};

Command ConversionCommand(const BandKind& kind);

// "1 byte a row", "72 bytes a row": a count with its noun, singular or plural.
inline std::string Counted(long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace tool

#endif
