// Internal: the one reading of the held image that every band conversion
// shares (rows, pixels, colour-table entries), the decision of which pixels
// print, and the making of bands. Not part of the exported interface.
#ifndef TOLVARIC_BITMAP_DOTCLASSIFIER_H
#define TOLVARIC_BITMAP_DOTCLASSIFIER_H

#include <cstdint>

#include "base/BmpLayout.h"
#include "bitmap/BandSink.h"
#include "tolvaric/ByteString.h"

namespace tolvaric {
namespace conv {

// Lightness below this prints in black and white (weights 3, 6, 1 on red,
// green, blue).
constexpr uint32_t kDarkBelow = 1280;

// The held image as the conversions read it. Rows are stored bottom-up;
// the stride comes from the data length, never from width and depth, so
// whatever fill the writer put in a row is part of it.
struct Picture {
    int64_t width = 0;
    int64_t height = 0;
    int bitCount = 0;
    const unsigned char* bits = nullptr;
    int64_t length = 0;                  // bytes of bit data
    int64_t stride = 0;                  // 0 when the height is below 1
    const unsigned char* table = nullptr;  // colour-table entries inside the held block
    int64_t entries = 0;                 // entries present; never more than the block holds
    int entrySize = 4;

    // Picture row y, 0 being the top.
    const unsigned char* Row(int64_t y) const { return bits + (height - 1 - y) * stride; }
    // Pixel positions a stored row holds (1-, 4- and 8-bit images).
    int64_t PositionsPerRow() const { return stride * 8 / bitCount; }

    uint32_t Lightness(int64_t i) const {
        const unsigned char* e = table + i * entrySize;
        return 3u * e[2] + 6u * e[1] + e[0];
    }
    uint32_t ColourValue(int64_t i) const {
        const unsigned char* e = table + i * entrySize;
        return e[2] | (uint32_t{e[1]} << 8) | (uint32_t{e[0]} << 16);
    }
};

inline Picture ReadPicture(const CString& info, const CString& bitData) {
    const bmp::InfoView view = bmp::ReadInfo(info);
    Picture p;
    p.width = view.width;
    p.height = view.height;
    p.bitCount = static_cast<int>(view.bitCount);
    p.bits = reinterpret_cast<const unsigned char*>(bitData.GetString());
    p.length = bitData.GetLength();
    if (p.height >= 1) p.stride = p.length / p.height;
    p.table = reinterpret_cast<const unsigned char*>(info.GetString()) + view.tableOffset;
    p.entries = view.tableEntries;
    p.entrySize = view.entrySize;
    return p;
}

// A colour is a 32-bit COLORREF on every platform: where `long` is wider,
// only its low 32 bits count, so 0xFFFFFFFF is -1 there as on Windows.
inline uint32_t ColourBits(long color) { return static_cast<uint32_t>(color); }
inline bool IsBlackAndWhite(long color) { return ColourBits(color) == 0xFFFFFFFFu; }

// Which pixel values print, worked out once per conversion so that the
// band loops only look values up. For 4- and 8-bit images the value is the
// palette index; for 1-bit images it is the pixel bit. An index with no
// colour-table entry never prints.
struct DotClassifier {
    unsigned char printed[256] = {};

    static DotClassifier BlackAndWhite(const Picture& p) {
        DotClassifier c;
        if (p.bitCount == 1) {
            // The darker entry prints, entry 1 on a tie; a missing entry
            // counts as white, so an image without a table still has a polarity.
            const uint32_t white = 3u * 255 + 6u * 255 + 255;
            const uint32_t l0 = p.entries > 0 ? p.Lightness(0) : white;
            const uint32_t l1 = p.entries > 1 ? p.Lightness(1) : white;
            const int ink = l0 >= l1 ? 1 : 0;
            c.printed[ink] = ink < p.entries ? 1 : 0;
            return c;
        }
        const int64_t n = Present(p);
        for (int64_t i = 0; i < n; ++i) c.printed[i] = p.Lightness(i) < kDarkBelow ? 1 : 0;
        return c;
    }

    // `color` is compared whole as its 32 bits: a value with a top byte
    // matches no entry.
    static DotClassifier ColourPlane(const Picture& p, long color) {
        DotClassifier c;
        const int64_t n = Present(p);
        const uint32_t wanted = ColourBits(color);
        for (int64_t i = 0; i < n; ++i) c.printed[i] = p.ColourValue(i) == wanted ? 1 : 0;
        return c;
    }

private:
    static int64_t Present(const Picture& p) {
        const int64_t indices = int64_t{1} << p.bitCount;  // 16 or 256
        return p.entries < indices ? p.entries : indices;
    }
};

// at[k][v]: the dot of value v at position k of an output byte (bit 7 - k),
// for the first `values` values (the rest stay unset).
struct DotBits {
    unsigned char at[8][256];
    void Make(const DotClassifier& c, int values) {
        for (int k = 0; k < 8; ++k)
            for (int v = 0; v < values; ++v) at[k][v] = static_cast<unsigned char>(c.printed[v] << (7 - k));
    }
};

// The lookup tables of a scalar filler, made when its code first runs:
// where the vector kernels do whole rows, making them would cost more than
// converting a small picture. Tables has Make(const DotClassifier&).
template <class Tables>
class OnFirstUse {
public:
    explicit OnFirstUse(const DotClassifier& c) : c_(c) {}
    const Tables& Get() const {
        if (!made_) {
            tables_.Make(c_);
            made_ = true;
        }
        return tables_;
    }

private:
    const DotClassifier& c_;
    mutable bool made_ = false;
    mutable Tables tables_;
};

// The band builders behind the six conversions. Callers have checked the
// arguments and the bit count and hold an image of height 1 or more. Each
// appends nothing and returns false when its output would pass the bound
// (BandShape.h).
//
// Raster: bands of `rowsPerBand` rows, (width + 7) / 8 bytes a row. Every
// dot past the width is 0, whatever the row's padding holds.
bool AppendRasterBands(BandSink& sink, const Picture& p, const DotClassifier& c, int64_t rowsPerBand);
// Column: bands of 8 * bytesPerColumn rows laid out column by column,
// `columns` columns each; dots of columns at or beyond it are dropped.
bool AppendColumnBands(BandSink& sink, const Picture& p, const DotClassifier& c, int64_t bytesPerColumn,
                       int64_t columns, bool fullLastBand);

}  // namespace conv
}  // namespace tolvaric

#endif
