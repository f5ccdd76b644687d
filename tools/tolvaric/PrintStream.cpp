/*
 * Splits a printer byte stream into commands and builds two things on that: the places where a job
 * may be cut, and a drawing of the paper it prints. StreamReader::Next moves through the bytes by
 * asking Recognise what stands at the current offset. PieceEnds and RenderStream both loop over
 * Next. RenderStream keeps the print position, draws through Paper, and holds stored planes in
 * GraphicsBuffer until a print command. Image commands point into the stream without copying it,
 * so the bytes must stay alive while commands are in use.
 */
#include "PrintStream.h"

#include <algorithm>

namespace tool {
namespace {

// Low byte first: 40 02 is 64 + 2 * 256 = 576.
unsigned U16(const unsigned char* p) { return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8; }

// The digits '0' to '3' count as the modes 0 to 3; their low two bits are the same.
bool RasterMode(unsigned m) { return m <= 3 || (m >= 0x30 && m <= 0x33); }
bool ColumnMode(unsigned m) { return m == 0x00 || m == 0x01 || m == 0x20 || m == 0x21; }
bool CutMode(unsigned m) { return m == 0x00 || m == 0x01 || m == 0x30 || m == 0x31; }
// These modes carry one more byte, the feed before the cut, which makes the command four bytes
// long and not three.
bool FeedCutMode(unsigned m) { return m == 0x41 || m == 0x42; }

// The fixed bytes of a graphics store after pL pH, then the plane byte.
const unsigned char kStoreRaster[] = {0x30, 0x70, 0x30, 0x01, 0x01};
// GraphicsBuffer uses this byte minus 0x31 as an index into two slots, so accepting another value
// here would reach outside them.
bool StorePlane(unsigned c) { return c == 0x31 || c == 0x32; }

// The bytes of a store's fixed part that the stream holds match it.
bool StoreStart(const unsigned char* p, size_t left) {
    // Compares only the bytes that are there, so a stream that stops inside this part is reported
    // as cut short and not as unknown.
    for (size_t i = 5; i < 10 && i < left; ++i)
        if (p[i] != kStoreRaster[i - 5]) return false;
    return left <= 10 || StorePlane(p[10]);
}

// 1D 28 4C: a raster plane stored, or the stored planes printed; other
// functions of the command are not read.
template <class Fits>
bool RecogniseGraphics(const unsigned char* p, size_t left, StreamCommand& c, Fits fits) {
    // The caller has matched the first two bytes. Five bytes are needed before the size can be
    // read, so with fewer the call reports a truncated command.
    if (left < 3) return fits(CommandKind::GraphicsStore, 5);
    if (p[2] != 0x4C) return false;
    if (left < 5) return fits(CommandKind::GraphicsStore, 5);
    const unsigned size = U16(p + 3);
    if (size == 2) {
        if ((left > 5 && p[5] != 0x30) || (left > 6 && p[6] != 0x32)) return false;
        return fits(CommandKind::GraphicsPrint, 7);
    }
    // The parameters take 10 bytes: five fixed, one for the plane and two each for width and
    // height. A smaller size could not hold them.
    if (size < 10 || !StoreStart(p, left)) return false;
    // The size is known but not the dimensions, so the full length can still be given as needed.
    if (left < 15) return fits(CommandKind::GraphicsStore, 5 + uint64_t{size});
    c.value = p[10];
    c.across = static_cast<long>(U16(p + 11));
    c.down = static_cast<long>(U16(p + 13));
    // The length must be the plane's: a store of another size is not read.
    if (size != 10 + (static_cast<uint64_t>(c.across) + 7) / 8 * static_cast<uint64_t>(c.down)) return false;
    c.data = p + 15;
    return fits(CommandKind::GraphicsStore, 5 + uint64_t{size});
}

}  // namespace

// `at` must lie inside the stream, as the first byte is read unchecked. Returns true for a
// truncated command as well, and false only when the bytes start nothing known. It does not move
// the reader.
bool StreamReader::Recognise(size_t at, StreamCommand& c) const {
    const unsigned char* p = bytes_ + at;
    const size_t left = size_ - at;
    c = StreamCommand();
    c.offset = at;
    // A command of `length` bytes (64-bit: image sizes reach 2^32), or the
    // rest of the stream when it ends inside it.
    auto fits = [&](CommandKind kind, uint64_t length) {
        // A truncated command takes the whole rest of the stream, so nothing is read after it.
        // Calls made before the header is complete pass its minimum length and end up here: 1D 76
        // 30 at the end is 3 bytes with 8 needed.
        if (length > left) {
            c.kind = CommandKind::Truncated;
            c.length = left;
            c.needed = length;
        } else {
            c.kind = kind;
            c.length = static_cast<size_t>(length);
        }
        return true;
    };
    // Tested before the two-byte check, since a line feed may be the last byte.
    if (p[0] == 0x0A) return fits(CommandKind::LineFeed, 1);
    if (left < 2) return false;
    if (p[0] == 0x1B) {
        switch (p[1]) {
        case 0x40: return fits(CommandKind::Initialise, 2);
        case 0x32: return fits(CommandKind::DefaultSpacing, 2);
        case 0x33:
        case 0x4A:
        case 0x64:
            // Guarded because the command may end here; fits then marks it truncated.
            if (left >= 3) c.value = p[2];
            return fits(p[1] == 0x33 ? CommandKind::LineSpacing : p[1] == 0x4A ? CommandKind::FeedDots : CommandKind::FeedLines, 3);
        case 0x2A:
            if (left < 3) return fits(CommandKind::ColumnImage, 5);
            if (!ColumnMode(p[2])) return false;
            c.value = p[2];
            if (left < 5) return fits(CommandKind::ColumnImage, 5);
            c.across = static_cast<long>(U16(p + 3));
            // Bytes per column: three for the 24-dot modes, one for the 8-dot modes. With 512
            // columns of three the command is 5 + 1536 = 1541 bytes.
            c.down = p[2] >= 0x20 ? 3 : 1;
            c.data = p + 5;
            return fits(CommandKind::ColumnImage, 5 + static_cast<uint64_t>(c.across) * static_cast<uint64_t>(c.down));
        default: return false;
        }
    }
    if (p[0] == 0x1D && p[1] == 0x56) {
        if (left < 3) return fits(CommandKind::Cut, 3);
        c.value = p[2];
        // The mode decides the length, so an unknown one is refused before a length is settled.
        if (CutMode(p[2])) return fits(CommandKind::Cut, 3);
        if (!FeedCutMode(p[2])) return false;
        if (left >= 4) c.down = p[3];
        return fits(CommandKind::Cut, 4);
    }
    if (p[0] == 0x1D && p[1] == 0x28) return RecogniseGraphics(p, left, c, fits);
    if (p[0] == 0x1D && p[1] == 0x76) {
        if (left < 3) return fits(CommandKind::RasterImage, 8);
        if (p[2] != 0x30) return false;
        if (left < 4) return fits(CommandKind::RasterImage, 8);
        if (!RasterMode(p[3])) return false;
        c.value = p[3];
        if (left < 8) return fits(CommandKind::RasterImage, 8);
        c.across = static_cast<long>(U16(p + 4));
        c.down = static_cast<long>(U16(p + 6));
        c.data = p + 8;
        // `across` is in bytes here, unlike in a graphics store, where it is in dots: 72 by 24
        // gives 8 + 1728 = 1736 bytes.
        return fits(CommandKind::RasterImage, 8 + static_cast<uint64_t>(c.across) * static_cast<uint64_t>(c.down));
    }
    return false;
}

// Each successful call moves forward by at least one byte, so a loop over it ends on any input.
bool StreamReader::Next(StreamCommand& c) {
    if (at_ >= size_) return false;
    if (!Recognise(at_, c)) {
        const size_t start = at_;
        StreamCommand after;
        // Gathers unknown bytes into one run up to the next known command: 41 42 0A gives an
        // unknown run of two bytes, then a line feed. The first step is taken untested because
        // that offset has just failed.
        do ++at_;
        while (at_ < size_ && !Recognise(at_, after));
        // Cleared because a failed Recognise may have filled some fields already.
        c = StreamCommand();
        c.kind = CommandKind::Unknown;
        c.offset = start;
        c.length = at_ - start;
        return true;
    }
    at_ += c.length;
    return true;
}

// Returns rising end offsets, the last being the job's size; an empty job gives one end, 0. The
// first `head` and last `tail` bytes become pieces of their own. With a job of 100, head 10, tail
// 5 and images at 10 and 50, the ends are 10, 50, 95 and 100.
std::vector<size_t> PieceEnds(const std::string& job, size_t head, size_t tail) {
    std::vector<size_t> ends;
    // Without this the reader's size below would wrap to a huge number.
    if (head + tail > job.size()) head = tail = 0;
    if (head) ends.push_back(head);
    // The reader sees the middle alone, so its offsets need `head` added back.
    StreamReader reader(reinterpret_cast<const unsigned char*>(job.data()) + head, job.size() - head - tail);
    StreamCommand c;
    bool first = true;
    bool storing = false;  // inside a graphics band: its stores and print go whole
    while (reader.Next(c)) {
        const bool graphics = c.kind == CommandKind::GraphicsStore || c.kind == CommandKind::GraphicsPrint;
        // Leaves before `storing` is updated, so a feed between two stores does not split their
        // band.
        if (c.kind != CommandKind::RasterImage && c.kind != CommandKind::ColumnImage && !graphics) continue;
        // A store opens a band unless one is open already; a print closes it. Store, store, print
        // is thus one start, and a print by itself is none.
        const bool starts = !graphics || (c.kind == CommandKind::GraphicsStore && !storing);
        storing = c.kind == CommandKind::GraphicsStore;
        if (!starts) continue;
        // The cut goes in front of a band, so the feeds after an image stay with it. The first
        // band makes no cut, which keeps the commands before it in its piece. The comparison
        // prevents empty pieces.
        if (!first && head + c.offset > (ends.empty() ? 0 : ends.back())) ends.push_back(head + c.offset);
        first = false;
    }
    if (tail && job.size() - tail > (ends.empty() ? 0 : ends.back())) ends.push_back(job.size() - tail);
    if (ends.empty() || ends.back() < job.size()) ends.push_back(job.size());
    return ends;
}

namespace {

// The paper as it comes out: rows are added as dots or feeds reach them,
// up to the most paper allowed.
class Paper {
public:
    // A limit of 1000000 dots at width 576 allows 1736 rows. A width of 0 allows none, which also
    // avoids the division.
    Paper(long width, int64_t maxDots, Rendered& out)
        : width_(width), maxRows_(width > 0 ? maxDots / width : 0), out_(out) {
        out_.picture.width = width;
    }

    // A dot beyond the sides is counted and dropped before its row is reached, so it does not
    // lengthen the paper.
    void Dot(int64_t x, int64_t y, uint8_t index = 2) {
        if (x < 0 || x >= width_) {
            ++out_.clippedDots;
            return;
        }
        if (Row(y)) Pixel(x, y) = index;
    }
    // A dashed line across, under no dot. Cutting a row again changes
    // nothing, and a stream of cuts on one row must not cost a pass each.
    void CutLine(int64_t y) {
        if (y == lastCut_ || !Row(y)) return;
        lastCut_ = y;
        ++out_.cutLines;
        // Marks four dots and skips four, using index 1 and leaving printed dots as they are.
        for (long x = 0; x < width_; ++x)
            if (x % 8 < 4 && Pixel(x, y) == 0) Pixel(x, y) = 1;
    }
    // Paper fed to `rows` rows, blank where nothing is drawn.
    void Reach(int64_t rows) {
        // Paper only grows, and a request past the limit is cut to it and flagged. Since rows are
        // stored one after another at a fixed width, resizing adds blank rows without moving the
        // dots above.
        if (rows > maxRows_) {
            out_.paperEnded = true;
            rows = maxRows_;
        }
        if (rows > out_.picture.height) {
            out_.picture.height = static_cast<long>(rows);
            out_.picture.pixels.resize(static_cast<size_t>(rows) * static_cast<size_t>(width_), 0);
        }
    }

private:
    // Makes the row exist and tells whether it does; false means the paper ended above it. Pixel
    // does not check its index, so this must come first.
    bool Row(int64_t y) {
        Reach(y + 1);
        return y < out_.picture.height;
    }
    uint8_t& Pixel(int64_t x, int64_t y) {
        return out_.picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    }

    long width_;
    int64_t maxRows_;
    int64_t lastCut_ = -1;
    Rendered& out_;
};

// The graphics buffer: the planes stored since the last print.
class GraphicsBuffer {
public:
    // A plane stored twice before a print is replaced. The copy still points at its data in the
    // stream.
    void Store(const StreamCommand& c) { planes_[c.value - 0x31] = c; held_[c.value - 0x31] = true; }
    // Draws the planes, the ink over black, at paper row y; their height.
    int64_t Print(Paper& paper, int64_t y) {
        int64_t tallest = 0;
        // Slot 0 draws as index 2 and slot 1 as index 3, both from the same row.
        for (int k = 0; k < 2; ++k) {
            if (!held_[k]) continue;
            const StreamCommand& c = planes_[k];
            const size_t perRow = (static_cast<size_t>(c.across) + 7) / 8;
            for (long r = 0; r < c.down; ++r)
                for (long x = 0; x < c.across; ++x)
                    if ((c.data[static_cast<size_t>(r) * perRow + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1)
                        paper.Dot(x, y + r, static_cast<uint8_t>(2 + k));
            // The paper must move past the taller plane, not the sum of both.
            if (c.down > tallest) tallest = c.down;
            held_[k] = false;
        }
        return tallest;
    }
    bool Empty() const { return !held_[0] && !held_[1]; }
    // What was stored and will not be printed.
    void Drop(Rendered& out) {
        // Reported by the offset of the store and its plane byte, 0x31 or 0x32.
        for (int k = 0; k < 2; ++k)
            if (held_[k]) out.unprinted.push_back({planes_[k].offset, static_cast<unsigned>(0x31 + k)});
        held_[0] = held_[1] = false;
    }

private:
    StreamCommand planes_[2];
    bool held_[2] = {false, false};
};

void Skip(Rendered& out, const StreamCommand& c) {
    ++out.skippedRuns;
    out.skippedBytes += c.length;
    // The counts above cover all runs, while the list stops at kMaxListed, so a stream full of
    // unknown bytes cannot make it grow without end.
    if (out.skipped.size() < kMaxListed) out.skipped.push_back({c.offset, c.length, c.needed});
}

}  // namespace

// Draws until the stream or the allowed paper ends, whichever comes first. Odd input is recorded
// in the result and does not stop the drawing.
Rendered RenderStream(const unsigned char* bytes, size_t size, const RenderOptions& options) {
    Rendered out;
    Paper paper(options.width, options.maxDots, out);
    int64_t y = 0;  // top of the current line
    int64_t x = 0;  // where the next column image of the line begins
    int64_t spacing = options.defaultSpacing;
    // Returns to the left edge and extends the paper even where nothing is drawn, so feeds show as
    // blank rows.
    auto feed = [&](int64_t dots) {
        y += dots;
        x = 0;
        paper.Reach(y);
    };

    GraphicsBuffer stored;
    StreamReader reader(bytes, size);
    StreamCommand c;
    while (reader.Next(c) && !out.paperEnded) {
        switch (c.kind) {
        case CommandKind::LineFeed: feed(spacing); break;
        case CommandKind::Initialise:
            spacing = options.defaultSpacing;
            x = 0;
            stored.Drop(out);  // initialising empties the buffer
            break;
        case CommandKind::GraphicsStore: stored.Store(c); break;
        case CommandKind::GraphicsPrint:
            // A print with nothing stored counts no image and feeds nothing.
            if (stored.Empty()) break;
            ++out.images;
            // Print draws at the old `y` before feed moves it by the height returned.
            feed(stored.Print(paper, y));
            break;
        case CommandKind::LineSpacing: spacing = c.value; break;
        case CommandKind::DefaultSpacing: spacing = options.defaultSpacing; break;
        case CommandKind::FeedDots: feed(c.value); break;
        case CommandKind::FeedLines: feed(spacing * c.value); break;
        case CommandKind::ColumnImage: {
            ++out.images;
            // Modes 0x00 and 0x20 print each column two dots wide.
            const int64_t wide = c.value == 0x00 || c.value == 0x20 ? 2 : 1;
            for (long col = 0; col < c.across; ++col)
                for (long r = 0; r < 8 * c.down; ++r)
                    if ((c.data[col * c.down + r / 8] >> (7 - r % 8)) & 1)
                        for (int64_t k = 0; k < wide; ++k) paper.Dot(x + col * wide + k, y + r);
            // Moves right without feeding, so the next column image stands beside this one until a
            // command feeds the paper.
            x += c.across * wide;
            break;
        }
        case CommandKind::RasterImage: {
            ++out.images;
            // Bit 0 doubles the width and bit 1 the height: 0x31 draws dots 2 wide and 1 tall,
            // 0x33 2 by 2.
            const unsigned mode = c.value & 3;
            const int64_t wide = mode & 1 ? 2 : 1, tall = mode & 2 ? 2 : 1;
            for (long r = 0; r < c.down; ++r)
                for (long b = 0; b < c.across; ++b) {
                    const unsigned byte = c.data[static_cast<size_t>(r) * static_cast<size_t>(c.across) + static_cast<size_t>(b)];
                    for (int bit = 0; bit < 8; ++bit)
                        if ((byte >> (7 - bit)) & 1)
                            for (int64_t j = 0; j < tall; ++j)
                                for (int64_t k = 0; k < wide; ++k) paper.Dot((8 * b + bit) * wide + k, y + r * tall + j);
                }
            // Unlike a column image, a raster image feeds its own printed height: 24 rows at
            // double height move 48 dots.
            feed(c.down * tall);
            break;
        }
        case CommandKind::Cut:
            ++out.cuts;
            // Feeds first, so the line falls on the row where the next output begins.
            feed(c.down);
            paper.CutLine(y);
            break;
        case CommandKind::Unknown:
        case CommandKind::Truncated: Skip(out, c); break;
        }
    }
    // Planes still held at the end were never printed and are listed as such.
    stored.Drop(out);
    return out;
}

}  // namespace tool
