/*
 * Turns a BMP held in memory into RGBA pixels, top row first, or an error. DecodeBmp applies the
 * load's rules, then checks compression, depth and size, and only after the pixel cap fills a
 * Layout with masks and palette. Uncompressed or RunLength then reads the pixels and relies on
 * those checks without repeating them. Both can still fail once the picture has been given its
 * size, so its contents count only when the result is Error::None.
 */
#include "image/BmpDecoder.h"

#include <cstdint>
#include <vector>

#include "base/BmpLayout.h"
#include "tolvaric/Diagnostics.h"

namespace tolvaric {
namespace image {
namespace {

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5, kAlphaBitFields = 6 };

struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;  // width of the field; 0 for a channel that is absent

    explicit Channel(std::uint32_t m = 0) : mask(m) {
        // A zero mask has no set bit for the search below to stop at.
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        // Counts from the lowest to the highest set bit: 0x7C00 gives shift 10 and 5 bits. A mask
        // with gaps counts its whole span.
        for (std::uint32_t v = m >> shift; v; v >>= 1) ++bits;
    }
    // A narrow field repeats its bits to fill the byte (5 bits abcde give
    // abcdeabc), so that its largest value is 255; a wide one keeps its top 8.
    std::uint8_t Of(std::uint32_t pixel, std::uint8_t absent) const {
        if (!bits) return absent;
        const std::uint32_t v = (pixel & mask) >> shift;
        // A 10-bit 1023 becomes 1023 >> 2 = 255.
        if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
        std::uint32_t out = 0;
        int width = 0;
        // For 5 bits and v = 16, out is 16 and then 528 at width 10; dropping the two extra bits
        // gives 132.
        for (; width < 8; width += bits) out = out << bits | v;
        return static_cast<std::uint8_t>(out >> (width - 8));
    }
};

// What the pixel readers need to know. DecodeBmp makes sure that width and rows are positive and
// that bitCount suits the compression before either reader sees it.
struct Layout {
    long width = 0;
    long rows = 0;
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = kRgb;
    Channel red, green, blue, alpha;
    std::vector<std::uint8_t> palette;  // RGBA, one entry for each index the table holds
};

// The RGBA of a palette index; one beyond the table is black.
inline const std::uint8_t* Entry(const Layout& l, unsigned index) {
    static const std::uint8_t kBlack[4] = {0, 0, 0, 0xFF};
    // The palette grows by whole entries of four bytes, so testing the first byte covers all four.
    // With three entries its size is 12, and index 3 fails the test.
    return 4u * index < l.palette.size() ? &l.palette[4u * index] : kBlack;
}

inline void Put(std::uint8_t* out, const std::uint8_t* rgba) {
    out[0] = rgba[0];
    out[1] = rgba[1];
    out[2] = rgba[2];
    out[3] = rgba[3];
}

Error Uncompressed(const Layout& l, const std::uint8_t* bits, std::size_t bitLength, Picture& picture) {
    const std::uint64_t stride = bmp::RowStride(l.width, l.bitCount);
    // This one test covers every row read below, so the loop has no bounds checks of its own.
    // Surplus data is accepted.
    if (stride * static_cast<std::uint64_t>(l.rows) > bitLength) return Error::Corrupt;  // truncated
    const auto width = static_cast<std::size_t>(l.width);
    picture.rgba.resize(width * static_cast<std::size_t>(l.rows) * 4);
    for (long y = 0; y < l.rows; ++y) {
        // Files normally store the bottom row first: with five rows, y = 0 reads stored row 4.
        const std::uint8_t* row = bits + (l.topDown ? y : l.rows - 1 - y) * stride;
        std::uint8_t* out = &picture.rgba[static_cast<std::size_t>(y) * width * 4];
        for (std::size_t x = 0; x < width; ++x, out += 4) {
            switch (l.bitCount) {
            // The leftmost pixel sits in the highest bits. In this case x = 9 is bit 6 of byte 1;
            // with 2 bits, x = 5 is shifted down by 4 from byte 1.
            case 1: Put(out, Entry(l, (row[x / 8] >> (7 - x % 8)) & 1)); break;
            case 2: Put(out, Entry(l, (row[x / 4] >> (6 - 2 * (x % 4))) & 3)); break;
            case 4: Put(out, Entry(l, (row[x / 2] >> (x % 2 ? 0 : 4)) & 15)); break;
            case 8: Put(out, Entry(l, row[x])); break;
            case 24:
                // The file stores blue, green, red, and the picture wants red first.
                out[0] = row[3 * x + 2];
                out[1] = row[3 * x + 1];
                out[2] = row[3 * x];
                out[3] = 0xFF;
                break;
            default: {
                // Only 16 and 32 bits get here. A channel without a mask gives 0 for a colour and
                // 255 for alpha, so such pixels are opaque.
                const std::uint32_t p = l.bitCount == 16 ? le::ReadU16(row + 2 * x) : le::ReadU32(row + 4 * x);
                out[0] = l.red.Of(p, 0);
                out[1] = l.green.Of(p, 0);
                out[2] = l.blue.Of(p, 0);
                out[3] = l.alpha.Of(p, 0xFF);
                break;
            }
            }
        }
    }
    return Error::None;
}

// Run-length data: pixels that no run reaches (skipped by a delta or an
// early end of line) stay transparent.
Error RunLength(const Layout& l, const std::uint8_t* p, std::size_t n, Picture& picture) {
    const auto width = static_cast<std::uint64_t>(l.width);
    const auto rows = static_cast<std::uint64_t>(l.rows);
    // All zero is transparent, which is what unreached pixels keep; the pixels that are written
    // get alpha 255 from the table.
    picture.rgba.assign(static_cast<std::size_t>(width * rows * 4), 0);
    const bool four = l.compression == kRle4;
    std::uint64_t x = 0, y = 0;  // y counts stored rows, bottom first
    auto put = [&](unsigned index) {
        // A run that goes past the right edge is clipped and does not wrap into the next row; x
        // still advances, and only an end of line or a new row resets it.
        if (x < width && y < rows) Put(&picture.rgba[static_cast<std::size_t>(((rows - 1 - y) * width + x) * 4)], Entry(l, index));
        ++x;
    };
    std::size_t i = 0;
    while (y < rows) {
        // i never exceeds n, so the unsigned difference cannot wrap.
        if (n - i < 2) return Error::Corrupt;  // the data ends before the picture does
        const unsigned count = p[i], value = p[i + 1];
        i += 2;
        if (count > 0) {
            // In the 4-bit form the two halves of the byte alternate, high half first: count 3
            // with value 0x12 draws 1, 2, 1.
            for (unsigned k = 0; k < count; ++k) put(four ? (k % 2 ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return Error::None;
        } else if (value == 2) {
            // A delta moves right and up from the current position. One that passes the last row
            // ends the loop, and the picture counts as complete.
            if (n - i < 2) return Error::Corrupt;
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {
            // A literal run, padded to a whole number of 16-bit words.
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            // Five 4-bit pixels take three bytes and are padded to four.
            const std::size_t padded = (bytes + 1) & ~static_cast<std::size_t>(1);
            if (n - i < bytes) return Error::Corrupt;
            for (unsigned k = 0; k < value; ++k) put(four ? (k % 2 ? p[i + k / 2] & 15 : p[i + k / 2] >> 4) : p[i + k]);
            // The pad byte may be missing at the very end of the data. Stopping at n keeps n - i
            // from wrapping, and the next pass then finds too little data and returns Corrupt.
            i += padded < n - i ? padded : n - i;
        }
    }
    return Error::None;
}

}  // namespace

Error DecodeBmp(const std::uint8_t* data, std::size_t length, std::uint64_t pixelCap, Picture& picture) {
    const auto* text = reinterpret_cast<const char*>(data);
    // The load's own rules, in its order; of them only the last, no
    // compression, is this decoder's to lift.
    const diagnostics::LoadVerdict verdict =
        diagnostics::CheckLoad(text, length > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<long>(length));
    if (verdict.refusal == diagnostics::Refusal::TooLong) return Error::TooLarge;
    if (verdict.refusal != diagnostics::Refusal::None && verdict.refusal != diagnostics::Refusal::Compressed)
        return Error::Corrupt;
    // With the split passed, 14 < bfOffBits < length.
    const std::uint32_t offBits = le::ReadU32(data + bmp::kOffOffBits);
    // The block runs from the end of the file header to the pixels, so it holds the info header,
    // any masks and the palette, and offsets into it are 14 less than in the file.
    const CString info(text + bmp::kFileHeaderSize, static_cast<int>(offBits) - bmp::kFileHeaderSize);
    const std::uint8_t* bits = data + offBits;
    const std::size_t bitLength = length - offBits;

    const bmp::InfoView view = bmp::ReadInfo(info);
    const char* block = info.GetString();
    const int blockLength = info.GetLength();
    Layout l;
    // The compression field ends at byte 20 of the header; a shorter header has none and counts as
    // uncompressed.
    l.compression = view.headerSize >= 20 ? bmp::FieldU32(block, blockLength, bmp::kOffCompression) : kRgb;
    l.bitCount = static_cast<int>(view.bitCount);
    // OS/2's second header (64 bytes, or cut to 16 to 36) numbers its
    // compressions differently: 3 is Huffman coding and 4 is RLE24.
    const bool os2 = view.headerSize == 64 || (!view.core && view.headerSize < 40);
    // Only 3 needs the OS/2 test, since 4 is refused below under either meaning.
    if (l.compression == kBitFields && os2) return Error::Unsupported;
    if (l.compression == kJpeg || l.compression == kPng || l.compression > kAlphaBitFields) return Error::Unsupported;
    if (l.bitCount == 64 || l.bitCount == 0) return Error::Unsupported;

    switch (l.compression) {
    case kRgb:
        if (l.bitCount != 1 && l.bitCount != 2 && l.bitCount != 4 && l.bitCount != 8 && l.bitCount != 16 &&
            l.bitCount != 24 && l.bitCount != 32)
            return Error::Corrupt;
        break;
    case kRle8: if (l.bitCount != 8) return Error::Corrupt; break;
    case kRle4: if (l.bitCount != 4) return Error::Corrupt; break;
    default: if (l.bitCount != 16 && l.bitCount != 32) return Error::Corrupt; break;
    }

    // INT32_MIN has no positive 32-bit counterpart, so it must go before the sign is turned below.
    if (view.width <= 0 || view.height == 0 || view.height == INT32_MIN) return Error::Corrupt;
    l.width = view.width;
    l.topDown = view.height < 0;
    l.rows = l.topDown ? -view.height : view.height;
    if (l.topDown && (l.compression == kRle8 || l.compression == kRle4)) return Error::Corrupt;
    const std::uint64_t pixels = static_cast<std::uint64_t>(l.width) * static_cast<std::uint64_t>(l.rows);
    // This has to come before the readers, which allocate four bytes for each pixel the header
    // claims.
    if (pixels > pixelCap) return Error::TooLarge;

    if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
        // The masks follow a 40-byte header, or are part of a longer one.
        const int masks = l.compression == kAlphaBitFields || view.headerSize >= 56 ? 4 : 3;
        // Three masks need 52 bytes and four need 56.
        if (blockLength < 40 + 4 * masks) return Error::Corrupt;
        l.red = Channel(bmp::FieldU32(block, blockLength, 40));
        l.green = Channel(bmp::FieldU32(block, blockLength, 44));
        l.blue = Channel(bmp::FieldU32(block, blockLength, 48));
        if (masks == 4) l.alpha = Channel(bmp::FieldU32(block, blockLength, 52));
        // Without a colour mask every pixel would come out black.
        if (!l.red.mask && !l.green.mask && !l.blue.mask) return Error::Corrupt;
    } else if (l.bitCount == 16) {
        // Without masks, 16 bits means five for each colour. The top bit is ignored and alpha
        // stays absent.
        l.red = Channel(0x7C00);
        l.green = Channel(0x03E0);
        l.blue = Channel(0x001F);
    } else if (l.bitCount == 32) {
        l.red = Channel(0x00FF0000);
        l.green = Channel(0x0000FF00);
        l.blue = Channel(0x000000FF);
    }
    if (l.bitCount <= 8) {
        const auto* table = reinterpret_cast<const std::uint8_t*>(block) + view.tableOffset;
        // No more entries than the bit count can index.
        const long entries = view.tableEntries < (1L << l.bitCount) ? view.tableEntries : (1L << l.bitCount);
        // A table shorter than the depth allows stays short, and Entry supplies black for the
        // rest.
        l.palette.resize(static_cast<std::size_t>(entries) * 4);
        for (long i = 0; i < entries; ++i) {
            // Entries are entrySize bytes apart and start with blue, green, red; a fourth byte is
            // not read, so palette colours are opaque.
            const std::uint8_t* e = table + i * view.entrySize;
            l.palette[4 * i] = e[2];
            l.palette[4 * i + 1] = e[1];
            l.palette[4 * i + 2] = e[0];
            l.palette[4 * i + 3] = 0xFF;
        }
    }

    picture.width = static_cast<std::uint32_t>(l.width);
    picture.height = static_cast<std::uint32_t>(l.rows);
    return l.compression == kRle8 || l.compression == kRle4 ? RunLength(l, bits, bitLength, picture)
                                                             : Uncompressed(l, bits, bitLength, picture);
}

}  // namespace image
}  // namespace tolvaric
