// A picture of exactly the dots that the bands hold, drawn back from the
// bands (not from the bitmap), so that what it shows is what will print.
#ifndef TOLVARIC_TOOL_PREVIEW_H
#define TOLVARIC_TOOL_PREVIEW_H

#include <cstdint>
#include <string>
#include <vector>

class CStringArray;

namespace tool {

// Palette pictures: index 0 paper, 1 the paper of every second band (when
// the bands are shown), 2 a printed dot, 3 a dot of the second ink.
struct DotPicture {
    long width = 0;
    long height = 0;
    std::vector<uint8_t> pixels;  // width * height indices, top row first
    uint8_t palette[4][3] = {{0xFF, 0xFF, 0xFF}, {0xD8, 0xE6, 0xFF}, {0, 0, 0}, {0xFF, 0, 0}};
};

// Raster bands: each band is `rows` rows of bytesPerRow bytes; the picture
// is 8 * bytesPerRow dots wide, since a printer prints every bit of a byte.
DotPicture DrawRaster(const CStringArray& bands, long bytesPerRow, bool showBands);
// Column bands: `columns` columns of length / columns bytes each, a byte
// holding eight dots downwards.
DotPicture DrawColumns(const CStringArray& bands, long columns, bool showBands);

// "RRGGBB" colour value (red in bits 0 to 7) as the dot colour.
void SetInk(DotPicture& picture, long colour);
// The same for the dots of the second ink.
void SetSecondInk(DotPicture& picture, long colour);
// The dots of a second plane's bands, laid over the picture in `colour`:
// raster bands of `perLine` bytes a row, or column bands of `perLine` columns.
void AddInk(DotPicture& picture, const CStringArray& bands, long perLine, bool raster, long colour);

// True when this build can write PNG files.
bool PngAvailable();
// The picture as PNG bytes; false (with `error` set) when it cannot.
bool EncodePng(const DotPicture& picture, std::string& png, std::string& error);

}  // namespace tool

#endif
