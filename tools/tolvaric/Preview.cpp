/*
 * Turns the printer's bands back into one palette index per dot, stacking the bands from top to
 * bottom. DrawRaster and DrawColumns each add up the height first, allocate the picture blank,
 * then mark set bits as 2. AddInk draws a second plane through the same functions and copies its
 * dots over as 3. SetInk and SetSecondInk change the palette alone, so they work before or after
 * the dots are drawn.
 */
#include "Preview.h"

#include <tolvaric/ByteString.h>

namespace tool {

// bytesPerRow divides and so must not be 0. At 72 bytes a row, a band of 1728 bytes gives 24 rows
// of 576 dots; bytes beyond the last whole row are not drawn.
DotPicture DrawRaster(const CStringArray& bands, long bytesPerRow, bool showBands) {
    DotPicture picture;
    picture.width = 8 * bytesPerRow;
    for (int b = 0; b < bands.GetSize(); ++b) picture.height += bands[b].GetLength() / bytesPerRow;
    picture.pixels.assign(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height), 0);
    size_t row = 0;
    for (int b = 0; b < bands.GetSize(); ++b) {
        const CString& band = bands[b];
        const uint8_t paper = showBands && b % 2 == 1 ? 1 : 0;
        const long rows = band.GetLength() / bytesPerRow;
        for (long r = 0; r < rows; ++r, ++row) {
            uint8_t* out = &picture.pixels[row * static_cast<size_t>(picture.width)];
            for (long x = 0; x < picture.width; ++x) {
                // The leftmost dot is the highest bit: dot 10 of a row is bit 5 of its second
                // byte.
                const auto byte = static_cast<unsigned char>(band[static_cast<int>(r * bytesPerRow + x / 8)]);
                out[x] = (byte >> (7 - x % 8)) & 1 ? 2 : paper;
            }
        }
    }
    return picture;
}

DotPicture DrawColumns(const CStringArray& bands, long columns, bool showBands) {
    DotPicture picture;
    picture.width = columns;
    for (int b = 0; b < bands.GetSize(); ++b) picture.height += 8 * (bands[b].GetLength() / columns);
    picture.pixels.assign(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height), 0);
    long top = 0;
    for (int b = 0; b < bands.GetSize(); ++b) {
        const CString& band = bands[b];
        const uint8_t paper = showBands && b % 2 == 1 ? 1 : 0;
        // The bytes of one column stand together: 1536 bytes over 512 columns make 3 each, so 24
        // dots down. Dot 10 of column 2 is then bit 5 of byte 7.
        const long perColumn = band.GetLength() / columns;
        for (long x = 0; x < columns; ++x) {
            for (long r = 0; r < 8 * perColumn; ++r) {
                const auto byte = static_cast<unsigned char>(band[static_cast<int>(x * perColumn + r / 8)]);
                const size_t at = static_cast<size_t>(top + r) * static_cast<size_t>(columns) + static_cast<size_t>(x);
                picture.pixels[at] = (byte >> (7 - r % 8)) & 1 ? 2 : paper;
            }
        }
        // The next band starts below this one, which may have its own height.
        top += 8 * perColumn;
    }
    return picture;
}

namespace {

void SetEntry(DotPicture& picture, int entry, long colour) {
    picture.palette[entry][0] = static_cast<uint8_t>(colour & 0xFF);
    picture.palette[entry][1] = static_cast<uint8_t>((colour >> 8) & 0xFF);
    picture.palette[entry][2] = static_cast<uint8_t>((colour >> 16) & 0xFF);
}

}  // namespace

void SetInk(DotPicture& picture, long colour) { SetEntry(picture, 2, colour); }
void SetSecondInk(DotPicture& picture, long colour) { SetEntry(picture, 3, colour); }

// Dots are matched by index, not by position, so `perLine` must give the same width as the picture
// has.
void AddInk(DotPicture& picture, const CStringArray& bands, long perLine, bool raster, long colour) {
    SetEntry(picture, 3, colour);
    // Drawn on its own, then every dot of it copied over.
    const DotPicture ink = raster ? DrawRaster(bands, perLine, false) : DrawColumns(bands, perLine, false);
    // The planes may differ in length; dots past the end of the picture are dropped, not written
    // outside it.
    const size_t n = ink.pixels.size() < picture.pixels.size() ? ink.pixels.size() : picture.pixels.size();
    for (size_t i = 0; i < n; ++i)
        if (ink.pixels[i] == 2) picture.pixels[i] = 3;
}

}  // namespace tool
