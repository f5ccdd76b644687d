// Reading a printer byte stream made of the commands that framing writes,
// from any program, and drawing what a printer of a given width prints
// from it. Every length is checked against the bytes left before it is
// used, so no input makes the reader look outside the stream.
//
// Commands understood (bytes in hex, numbers little-endian):
//   0A                          line feed: the paper moves by the line spacing
//   1B 40                       initialise: default line spacing
//   1B 33 n / 1B 32             line spacing n dots / the default
//   1B 4A n / 1B 64 n           feed n dots / n lines
//   1B 2A m nL nH d...          column image of n columns in the current line:
//                               m 00, 01 (8 dots, 1 byte a column) or 20, 21 (24 dots,
//                               3 bytes); 00 and 20 print each column two dots wide
//   1D 76 30 m xL xH yL yH d... raster image of x bytes by y rows at the left edge;
//                               the paper moves by its height; m 00 to 03 or 30 to 33:
//                               normal, double width, double height, both
//   1D 56 m / 1D 56 m n         cut (m 00, 01, 30, 31) / feed n dots and cut (m 41, 42)
//   1D 28 4C pL pH 30 70 30 01 01 c xL xH yL yH d...
//                               store a raster plane of x dots by y rows in the
//                               graphics buffer, c 31 black or 32 the second ink;
//                               p = 10 + its (x + 7) / 8 x y bytes
//   1D 28 4C 02 00 30 32        print the stored planes over each other at the
//                               left edge; the paper moves by the tallest
// A byte that begins none of these is skipped and reported; a command that
// the stream ends inside is reported with the bytes it needs.
#ifndef TOLVARIC_TOOL_PRINTSTREAM_H
#define TOLVARIC_TOOL_PRINTSTREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Preview.h"

namespace tool {

enum class CommandKind {
    LineFeed,
    Initialise,
    LineSpacing,
    DefaultSpacing,
    FeedDots,
    FeedLines,
    ColumnImage,
    RasterImage,
    Cut,
    GraphicsStore,
    GraphicsPrint,
    Unknown,    // a run of bytes that begin no command
    Truncated,  // a command that the stream ends inside: the rest of the stream
};

struct StreamCommand {
    CommandKind kind = CommandKind::Unknown;
    size_t offset = 0;    // of its first byte
    size_t length = 0;    // its bytes, image data included
    unsigned value = 0;   // spacing or feed n; the mode byte m of an image or a cut; a store's plane c
    long across = 0;      // raster: bytes a row; column: columns; store: dots a row
    long down = 0;        // raster and store: rows; column: bytes a column
    const unsigned char* data = nullptr;  // image data, across x down bytes
    uint64_t needed = 0;  // Truncated: the bytes the command would take
};

// Yields the commands of a stream in order; their offsets and lengths
// cover the stream exactly, with consecutive unknown bytes as one run.
class StreamReader {
public:
    StreamReader(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {}
    bool Next(StreamCommand& command);

private:
    // The command that begins at `at`, if one does (Truncated included).
    bool Recognise(size_t at, StreamCommand& command) const;

    const unsigned char* bytes_;
    size_t size_;
    size_t at_ = 0;
};

struct RenderOptions {
    long width = 576;             // printable dots across
    long defaultSpacing = 30;     // dots, after 1B 32 and 1B 40 and at the start
    int64_t maxDots = 1ll << 26;  // the most paper drawn: width x length
};

struct Skipped {
    size_t offset;
    size_t count;
    uint64_t needed;  // not 0: a command the stream ends inside, needing this many bytes
};

// A plane stored in the graphics buffer and never printed: the stream ends,
// or initialises the printer, before a print command.
struct Unprinted {
    size_t offset;  // of its store command
    unsigned plane;  // 0x31 black, 0x32 the second ink
};

struct Rendered {
    DotPicture picture;            // index 0 paper, 1 a cut line, 2 a dot, 3 a dot of the second ink
    std::vector<Unprinted> unprinted;
    std::vector<Skipped> skipped;  // the first kMaxListed runs of bytes not understood
    size_t skippedRuns = 0;        // all of them
    size_t skippedBytes = 0;
    int64_t clippedDots = 0;       // dots beyond the paper's width, not drawn
    bool paperEnded = false;       // the stream went on past maxDots of paper
    long images = 0;
    long cuts = 0;
    long cutLines = 0;             // rows a cut line was drawn on: a row is cut once, however many cuts land on it
};

constexpr size_t kMaxListed = 1000;

// Where a job is cut into the pieces that are sent (and shown) whole: after
// its first `head` bytes, before its last `tail` bytes (its own prefix and
// suffix, which are not read), and between each image command and the next.
// The ends of the pieces, increasing, the last one the job's size.
std::vector<size_t> PieceEnds(const std::string& job, size_t head, size_t tail);

Rendered RenderStream(const unsigned char* bytes, size_t size, const RenderOptions& options);

}  // namespace tool

#endif
