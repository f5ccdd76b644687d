// The bytes written for each band: the band itself, optionally wrapped in a
// prefix and a suffix that the caller gives as hex bytes with placeholders
// for the band's own numbers, so the output can go straight to a printer.
//
// Template syntax: hex byte pairs, spaces anywhere between them, and
// placeholders {NAME:BITS} with BITS 8, 16 or 32, written little-endian.
// Names: length, rows (both kinds), bytes-per-row (raster), columns and
// bytes-per-column (column).
#ifndef TOLVARIC_TOOL_BANDFORMAT_H
#define TOLVARIC_TOOL_BANDFORMAT_H

#include <string>
#include <vector>

namespace tool {

class Args;

// The numbers a placeholder can name, for one band.
struct BandNumbers {
    unsigned long length = 0;         // bytes in the band
    unsigned long rows = 0;           // image rows the band carries
    unsigned long bytesPerRow = 0;    // raster
    unsigned long columns = 0;        // column
    unsigned long bytesPerColumn = 0; // column
};

class BandTemplate {
public:
    BandTemplate() = default;
    // Usage failure (naming `option`) for a malformed template, or a name
    // that does not apply to bands of `kind` ("raster" or "column").
    BandTemplate(const Args& args, const char* option, const std::string& text, const std::string& kind);

    bool Empty() const { return pieces_.empty(); }
    // Bytes the template writes for every band: its placeholders have fixed sizes.
    size_t Size() const;
    // Appends the template's bytes for band `index`; a usage failure when a
    // number does not fit its placeholder.
    void AppendTo(std::string& out, const BandNumbers& numbers, int index) const;

private:
    enum Field { kLiteral, kLength, kRows, kBytesPerRow, kColumns, kBytesPerColumn };
    struct Piece {
        Field field;
        int bits;
        std::string literal;
        std::string spelling;  // for messages
    };
    std::vector<Piece> pieces_;
    std::string option_;
    std::string command_;
};

// Hex byte pairs with spaces anywhere between them, as bytes; a usage
// failure naming `option` otherwise.
std::string HexBytes(const Args& args, const char* option, const std::string& text);

// Upper-case hex, two digits a byte, no separators.
std::string Hex(const std::string& bytes);

}  // namespace tool

#endif
