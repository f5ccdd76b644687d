// PNG through our own chunk reader: every colour type and depth expanded to
// 8-bit RGBA, the image data inflated by ISA-L as it comes, a row at a time,
// and unfiltered here. It refuses what the PNG rules make fatal (as the
// common reference decoder does): a bad signature or header, a critical
// chunk with a CRC error or of an unknown kind, chunks out of order, data
// cut short anywhere before the end chunk, a bad filter type, too little
// image data, an image stream that does not inflate. What those rules let a
// reader pass over is passed over: an ancillary chunk with a CRC error or
// out of place, and anything wrong in the image stream after its last row.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/portable/image/Codecs.h"

namespace tolvaric {
namespace platform {
namespace {

// No decoder allocates a chunk's data from the length a chunk claims; but
// none of the chunks this one passes over may claim more than this, as the
// reference decoder allows. Sides go to the format's own limit: the pixel
// cap bounds the size.
constexpr std::uint32_t kMaxChunk = std::uint32_t{32} << 20;
constexpr std::uint32_t kMaxSide = 0x7FFFFFFF;
constexpr std::uint32_t kMaxLength = 0x7FFFFFFF;
// The inflater counts its output in 32 bits: longer rows go in pieces.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
std::uint32_t Be16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }

struct Chunk {
    char type[4];
    const std::uint8_t* data;
    std::uint32_t length;
    bool crcOk;
    bool Is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
    bool Critical() const { return (type[0] & 0x20) == 0; }
};

// The chunks of the file in order; Next is false when the data ends before
// a whole chunk (length, type, data and CRC) or a chunk is malformed.
class Chunks {
public:
    Chunks(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}
    bool Next(Chunk& c) {
        if (length_ - at_ < 12) return false;
        const std::uint8_t* p = data_ + at_;
        const std::uint32_t n = Be32(p);
        if (n > kMaxLength || n > length_ - at_ - 12) return false;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t ch = p[4 + i];
            if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) return false;
            c.type[i] = static_cast<char>(ch);
        }
        c.data = p + 8;
        c.length = n;
        c.crcOk = crc32_gzip_refl(0, const_cast<std::uint8_t*>(p + 4), static_cast<std::uint64_t>(n) + 4) == Be32(p + 8 + n);
        at_ += 12 + static_cast<std::size_t>(n);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t length_;
    std::size_t at_ = 8;
};

struct Header {
    std::uint32_t width = 0, height = 0;
    int depth = 0, colour = 0;
    bool interlaced = false;
    int channels = 0;
    // Bits of a pixel, and the whole bytes a filter reaches back (at least 1).
    int Bits() const { return depth * channels; }
    std::size_t Back() const { return Bits() >= 8 ? static_cast<std::size_t>(Bits() / 8) : 1; }
    std::size_t RowBytes(std::uint32_t pixels) const {
        return (static_cast<std::size_t>(pixels) * static_cast<std::size_t>(Bits()) + 7) / 8;
    }
};

bool ReadHeader(const Chunk& c, Header& h) {
    if (c.length != 13) return false;
    const std::uint8_t* d = c.data;
    h.width = Be32(d);
    h.height = Be32(d + 4);
    h.depth = d[8];
    h.colour = d[9];
    if (h.width == 0 || h.height == 0 || h.width > kMaxSide || h.height > kMaxSide) return false;
    if (d[10] != 0 || d[11] != 0 || d[12] > 1) return false;  // compression, filter method, interlace
    h.interlaced = d[12] == 1;
    const int depth = h.depth;
    switch (h.colour) {
    case 0: h.channels = 1; return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: h.channels = 1; return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: h.channels = 3; return depth == 8 || depth == 16;
    case 4: h.channels = 2; return depth == 8 || depth == 16;
    case 6: h.channels = 4; return depth == 8 || depth == 16;
    default: return false;
    }
}

// What the pixels become: a palette of 256 (entries past the file's black,
// opaque), the alpha of each index, the transparent grey or colour.
struct Colours {
    std::uint8_t palette[256][4];
    bool havePalette = false;
    std::uint32_t entries = 0;  // of the palette, at most 2^depth
    bool transparent = false;      // grey and RGB: a key colour
    std::uint32_t key[3] = {0, 0, 0};
    Colours() {
        for (auto& e : palette) e[0] = e[1] = e[2] = 0, e[3] = 255;
    }
};

// The reference decoder's bound on one image data chunk, from the picture's
// size with the stream's own overhead.
std::uint64_t MaxImageChunk(const Header& h) {
    std::uint64_t row = static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.channels) * (h.depth > 8 ? 2 : 1) +
                        1 + (h.interlaced ? 6 : 0);
    std::uint64_t limit = kMaxLength;
    if (h.height <= 0xFFFFFFFFull / row) limit = h.height * row;
    if (row > 32566) row = 32566;
    limit += 6 + 5 * (limit / row + 1);
    return limit < kMaxLength ? limit : kMaxLength;
}

// The image data chunks inflated, as one stream, into whole rows.
class ImageStream {
public:
    ImageStream(Chunks& chunks, const Chunk& first, std::uint64_t maxChunk)
        : chunks_(chunks), maxChunk_(maxChunk), state_(new inflate_state) {
        isal_inflate_init(state_.get());
        state_->crc_flag = ISAL_ZLIB;
        Feed(first);
    }
    // False when the stream ends, fails or runs out of image data chunks
    // before `bytes` more bytes.
    bool Read(std::uint8_t* out, std::size_t bytes) {
        for (; bytes > kMaxPiece; bytes -= kMaxPiece, out += kMaxPiece)
            if (!ReadPiece(out, kMaxPiece)) return false;
        return ReadPiece(out, bytes);
    }
    // Passes over what is left of the image data chunks; false on a critical
    // fault among them. `next` is then the chunk after them, if any (`more`).
    bool Finish(Chunk& next, bool& more) {
        while ((more = chunks_.Next(next)) && next.Is("IDAT"))
            if (!next.crcOk) return false;
        return true;
    }

private:
    bool ReadPiece(std::uint8_t* out, std::size_t bytes) {
        state_->next_out = out;
        state_->avail_out = static_cast<std::uint32_t>(bytes);
        while (state_->avail_out > 0) {
            // Inflated first: the inflater may hold input of its own.
            const std::uint32_t inBefore = state_->avail_in, outBefore = state_->avail_out;
            const int status = isal_inflate(state_.get());
            // A wrong check value after the last byte wanted is passed over.
            if (status == ISAL_INCORRECT_CHECKSUM && state_->avail_out == 0) return true;
            if (status != ISAL_DECOMP_OK) return false;
            if (state_->avail_out == 0) break;
            if (state_->block_state == ISAL_BLOCK_FINISH) return false;
            if (state_->avail_in == 0) {
                if (!NextChunk()) return false;
            } else if (state_->avail_in == inBefore && state_->avail_out == outBefore) {
                return false;  // no way on
            }
        }
        return true;
    }
    void Feed(const Chunk& c) {
        state_->next_in = const_cast<std::uint8_t*>(c.data);
        state_->avail_in = c.length;
    }
    bool NextChunk() {
        Chunk c;
        if (!chunks_.Next(c) || !c.Is("IDAT") || !c.crcOk || c.length > maxChunk_) return false;
        Feed(c);
        return true;
    }
    Chunks& chunks_;
    std::uint64_t maxChunk_;
    std::unique_ptr<inflate_state> state_;
};

int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// One row in place; `above` is the row before, unfiltered (zeros for the
// first row of a pass).
bool Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::size_t back) {
    switch (filter) {
    case 0: return true;
    case 1:
        for (std::size_t i = back; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - back]);
        return true;
    case 2:
        for (std::size_t i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < back && i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + (above[i] >> 1));
        for (std::size_t i = back; i < bytes; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - back] + above[i]) >> 1));
        return true;
    case 4:
        for (std::size_t i = 0; i < back && i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
        for (std::size_t i = back; i < bytes; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + Paeth(row[i - back], above[i], above[i - back]));
        return true;
    default: return false;
    }
}

// `pixels` pixels of an unfiltered row to RGBA, pixel i at out + i * step * 4.
void ToRgba(const Header& h, const Colours& k, const std::uint8_t* in, std::uint32_t pixels, std::uint8_t* out,
            std::size_t step) {
    const std::size_t at = 4 * step;
    if (h.depth == 8 && !k.transparent && h.colour != 3) {
        switch (h.colour) {
        case 0:
            for (std::uint32_t x = 0; x < pixels; ++x, out += at) out[0] = out[1] = out[2] = in[x], out[3] = 255;
            return;
        case 2:
            for (std::uint32_t x = 0; x < pixels; ++x, out += at, in += 3)
                out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
            return;
        case 4:
            for (std::uint32_t x = 0; x < pixels; ++x, out += at, in += 2) out[0] = out[1] = out[2] = in[0], out[3] = in[1];
            return;
        default:
            if (step == 1) {
                std::memcpy(out, in, static_cast<std::size_t>(pixels) * 4);
                return;
            }
            for (std::uint32_t x = 0; x < pixels; ++x, out += at, in += 4) std::memcpy(out, in, 4);
            return;
        }
    }
    const int depth = h.depth;
    // Sample s of pixel x, at the file's depth.
    const auto sample = [in, depth, &h](std::uint32_t x, int s) -> std::uint32_t {
        const std::size_t index = static_cast<std::size_t>(x) * static_cast<std::size_t>(h.channels) + static_cast<std::size_t>(s);
        if (depth == 16) return Be16(in + 2 * index);
        if (depth == 8) return in[index];
        const std::size_t bit = index * static_cast<std::size_t>(depth);
        return static_cast<std::uint32_t>(in[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1u << depth) - 1);
    };
    // A sample to 8 bits: the high byte of 16, each lower depth scaled by
    // repeating its bits.
    const auto eight = [depth](std::uint32_t v) -> std::uint8_t {
        switch (depth) {
        case 16: return static_cast<std::uint8_t>(v >> 8);
        case 8: return static_cast<std::uint8_t>(v);
        case 4: return static_cast<std::uint8_t>(v * 0x11);
        case 2: return static_cast<std::uint8_t>(v * 0x55);
        default: return static_cast<std::uint8_t>(v * 0xFF);
        }
    };
    const std::uint32_t mask = depth == 16 ? 0xFFFF : (1u << depth) - 1;
    for (std::uint32_t x = 0; x < pixels; ++x, out += at) {
        switch (h.colour) {
        case 3: std::memcpy(out, k.palette[sample(x, 0)], 4); break;
        case 0: {
            const std::uint32_t g = sample(x, 0);
            out[0] = out[1] = out[2] = eight(g);
            out[3] = k.transparent && g == (k.key[0] & mask) ? 0 : 255;
            break;
        }
        case 2: {
            const std::uint32_t r = sample(x, 0), g = sample(x, 1), b = sample(x, 2);
            out[0] = eight(r), out[1] = eight(g), out[2] = eight(b);
            out[3] = k.transparent && r == (k.key[0] & mask) && g == (k.key[1] & mask) && b == (k.key[2] & mask) ? 0 : 255;
            break;
        }
        case 4: out[0] = out[1] = out[2] = eight(sample(x, 0)), out[3] = eight(sample(x, 1)); break;
        default:
            for (int s = 0; s < 4; ++s) out[s] = eight(sample(x, s));
            break;
        }
    }
}

// Adam7: the first column and row of each pass, and its steps.
constexpr int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

constexpr std::uint32_t kStripRows = 16;

// Into `rgba` whole, or (with a sink) a strip of rows at a time; an
// interlaced file, whose passes each cover the whole picture, goes to the
// sink whole.
image::Error Decode(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                    std::uint8_t* rgba, RowSink* sink) {
    static const std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (length < 8 || std::memcmp(data, kSignature, 8) != 0) return image::Error::Corrupt;
    Chunks chunks(data, length);
    Chunk c;
    Header h;
    if (!chunks.Next(c) || !c.Is("IHDR") || !c.crcOk || !ReadHeader(c, h)) return image::Error::Corrupt;
    if (h.width != width || h.height != height) return image::Error::Corrupt;
    // A row's bits (up to 64 a pixel) must not wrap where size_t is 32 bits.
    if (h.width > (static_cast<std::size_t>(-1) - 7) / 64) return image::Error::TooLarge;
    Colours k;
    bool haveTransparency = false;
    // The chunks before the image data.
    for (;;) {
        if (!chunks.Next(c)) return image::Error::Corrupt;
        if (c.Is("IDAT")) break;
        if (c.length > kMaxChunk) return image::Error::Corrupt;
        if (!c.crcOk) {
            if (c.Critical()) return image::Error::Corrupt;
            continue;
        }
        if (c.Is("PLTE")) {
            if (k.havePalette || h.colour == 0 || h.colour == 4) return image::Error::Corrupt;
            if (c.length % 3 != 0 || c.length == 0 || c.length > 768) {
                if (h.colour == 3) return image::Error::Corrupt;
                continue;  // a suggested palette of a colour picture, unused
            }
            k.havePalette = true;
            const std::uint32_t most = h.colour == 3 ? 1u << h.depth : 256;
            k.entries = c.length / 3 < most ? c.length / 3 : most;
            for (std::uint32_t i = 0; i < k.entries; ++i)
                for (int s = 0; s < 3; ++s) k.palette[i][s] = c.data[3 * i + static_cast<std::uint32_t>(s)];
        } else if (c.Is("tRNS")) {
            if (haveTransparency) continue;
            if (h.colour == 3 && k.havePalette && c.length <= k.entries && c.length > 0) {
                for (std::uint32_t i = 0; i < c.length; ++i) k.palette[i][3] = c.data[i];
                haveTransparency = true;
            } else if ((h.colour == 0 && c.length == 2) || (h.colour == 2 && c.length == 6)) {
                for (std::uint32_t s = 0; s < c.length / 2; ++s) k.key[s] = Be16(c.data + 2 * s);
                k.transparent = haveTransparency = true;
            }
        } else if (c.Is("IHDR") || c.Is("IEND") || c.Critical()) {
            return image::Error::Corrupt;  // a second header, no image data, or a kind not known
        }
    }
    if (h.colour == 3 && !k.havePalette) return image::Error::Corrupt;
    const std::uint64_t maxChunk = MaxImageChunk(h);
    if (!c.crcOk || c.length > maxChunk) return image::Error::Corrupt;

    try {
        // Without transparency a sink may take 8-bit grey or RGB rows as the file holds them.
        const bool rowsOut = sink && !h.interlaced;
        const bool plain = h.depth == 8 && !k.transparent && (h.colour == 0 || h.colour == 2);
        const int channels = rowsOut && plain && sink->TakesFewerChannels() ? (h.colour == 0 ? 1 : 3) : 4;
        const std::size_t outRow = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
        std::vector<std::uint8_t> held;
        if (sink) {
            held.resize(rowsOut ? outRow * kStripRows : static_cast<std::size_t>(width) * height * 4);
            rgba = held.data();
            if (rowsOut && !sink->Start(width, height, channels)) return image::Error::Corrupt;
        }
        ImageStream stream(chunks, c, maxChunk);
        const std::size_t full = h.RowBytes(h.width);
        std::vector<std::uint8_t> rows(2 * (full + 1));
        std::uint8_t* row = rows.data();
        std::uint8_t* above = row + full + 1;
        const std::size_t back = h.Back();
        for (int pass = h.interlaced ? 0 : 6; pass < 7; ++pass) {
            const int* p = kPass[pass];
            const int x0 = h.interlaced ? p[0] : 0, y0 = h.interlaced ? p[1] : 0;
            const int dx = h.interlaced ? p[2] : 1, dy = h.interlaced ? p[3] : 1;
            if (static_cast<std::uint32_t>(x0) >= width || static_cast<std::uint32_t>(y0) >= height) continue;
            const std::uint32_t pixels = (width - static_cast<std::uint32_t>(x0) + static_cast<std::uint32_t>(dx) - 1) /
                                         static_cast<std::uint32_t>(dx);
            const std::size_t bytes = h.RowBytes(pixels);
            std::memset(above, 0, bytes + 1);
            for (std::uint32_t y = static_cast<std::uint32_t>(y0); y < height; y += static_cast<std::uint32_t>(dy)) {
                if (!stream.Read(row, bytes + 1) || !Unfilter(row[0], row + 1, above + 1, bytes, back))
                    return image::Error::Corrupt;
                if (rowsOut) {
                    std::uint8_t* out = rgba + (y % kStripRows) * outRow;
                    if (channels == 4) ToRgba(h, k, row + 1, pixels, out, 1);
                    else std::memcpy(out, row + 1, outRow);
                    if (((y + 1) % kStripRows == 0 || y + 1 == height) &&
                        !sink->Rows(rgba, (y + 1) % kStripRows ? (y + 1) % kStripRows : kStripRows))
                        return image::Error::Corrupt;
                } else {
                    ToRgba(h, k, row + 1, pixels,
                           rgba + (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x0)) * 4,
                           static_cast<std::size_t>(dx));
                }
                std::swap(row, above);
            }
        }
        // The chunks after the image data, up to the end chunk: a file cut
        // after its pixels is still a cut file.
        bool more = false;
        if (!stream.Finish(c, more)) return image::Error::Corrupt;
        for (; more; more = chunks.Next(c)) {
            if (!c.crcOk || c.length > kMaxChunk) {
                if (c.Critical()) return image::Error::Corrupt;
                continue;
            }
            if (c.Is("IEND")) {
                if (sink && !rowsOut && (!sink->Start(width, height, 4) || !sink->Rows(rgba, height)))
                    return image::Error::Corrupt;
                return image::Error::None;
            }
            if (c.Critical() && !c.Is("IDAT")) return image::Error::Corrupt;  // a palette or header out of place
        }
        return image::Error::Corrupt;
    } catch (const std::bad_alloc&) {
        return image::Error::OutOfMemory;
    }
}

}  // namespace

image::Error DecodePngRows(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                           RowSink& sink) {
    return Decode(data, length, width, height, nullptr, &sink);
}

image::Error DecodePng(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height,
                       std::uint8_t* rgba) {
    return Decode(data, length, width, height, rgba, nullptr);
}

}  // namespace platform
}  // namespace tolvaric
