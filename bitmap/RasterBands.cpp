// Raster bands: rows of dots left to right, eight to a byte, the top of the
// picture first. One band loop; the per-depth row fillers only look up
// tables built once per conversion.
#include <cstring>
#include <utility>

#include "bitmap/DotClassifier.h"

namespace tolvaric {
namespace conv {
namespace {

// at[k][v]: the dot of value v at position k of an output byte (bit 7 - k).
struct DotBits {
    unsigned char at[8][256];
    DotBits(const DotClassifier& c, int values) {
        for (int k = 0; k < 8; ++k)
            for (int v = 0; v < values; ++v) at[k][v] = static_cast<unsigned char>(c.printed[v] << (7 - k));
    }
};

class Raster8 {
public:
    explicit Raster8(const DotClassifier& c) : t_(c, 256) {}

    void Row(const unsigned char* in, unsigned char* out, int64_t pixels) const {
        const auto& t = t_.at;
        const int64_t full = pixels / 8;
        for (int64_t q = 0; q < full; ++q, in += 8)
            out[q] = static_cast<unsigned char>(t[0][in[0]] | t[1][in[1]] | t[2][in[2]] | t[3][in[3]] |
                                                t[4][in[4]] | t[5][in[5]] | t[6][in[6]] | t[7][in[7]]);
        const int rest = static_cast<int>(pixels % 8);
        if (rest) {
            unsigned v = 0;
            for (int k = 0; k < rest; ++k) v |= t[k][in[k]];
            out[full] = static_cast<unsigned char>(v);
        }
    }

private:
    DotBits t_;
};

class Raster4 {
public:
    // pair_[q][b]: the two dots of row byte b at pixel positions 2q, 2q + 1 of an output byte.
    explicit Raster4(const DotClassifier& c) : t_(c, 16) {
        for (int q = 0; q < 4; ++q)
            for (int b = 0; b < 256; ++b)
                pair_[q][b] = static_cast<unsigned char>(t_.at[2 * q][b >> 4] | t_.at[2 * q + 1][b & 15]);
    }

    void Row(const unsigned char* in, unsigned char* out, int64_t pixels) const {
        const int64_t full = pixels / 8;
        for (int64_t q = 0; q < full; ++q, in += 4)
            out[q] = static_cast<unsigned char>(pair_[0][in[0]] | pair_[1][in[1]] | pair_[2][in[2]] | pair_[3][in[3]]);
        const int rest = static_cast<int>(pixels % 8);
        if (rest) {
            unsigned v = 0;
            for (int k = 0; k < rest; ++k) v |= t_.at[k][(k & 1) ? in[k / 2] & 15 : in[k / 2] >> 4];
            out[full] = static_cast<unsigned char>(v);
        }
    }

private:
    DotBits t_;
    unsigned char pair_[4][256];
};

// 1-bit rows go by whole bytes: copied when the 1-bits print, inverted
// when the 0-bits do. Inverted fill past the width would print, so the
// byte of the last dot keeps only the dots within the width.
class Raster1 {
public:
    Raster1(const DotClassifier& c, int64_t width, int64_t bytesPerRow, int64_t stride)
        : invert_(c.printed[0] != 0), blank_(!c.printed[0] && !c.printed[1]),
          bytes_(bytesPerRow < stride ? bytesPerRow : stride) {
        if (width % 8 != 0 && bytesPerRow - 1 < bytes_) {
            maskAt_ = bytesPerRow - 1;
            mask_ = static_cast<unsigned char>(0xFF << (8 - width % 8));
        }
    }

    bool Blank() const { return blank_; }

    void Row(const unsigned char* in, unsigned char* out, int64_t) const {
        if (!invert_) {
            std::memcpy(out, in, static_cast<size_t>(bytes_));
            return;
        }
        for (int64_t i = 0; i < bytes_; ++i) out[i] = static_cast<unsigned char>(~in[i]);
        if (maskAt_ >= 0) out[maskAt_] &= mask_;
    }

private:
    bool invert_;
    bool blank_;
    int64_t bytes_;
    int64_t maskAt_ = -1;
    unsigned char mask_ = 0xFF;
};

template <class Filler>
void Build(CStringArray& bands, const Picture& p, int64_t rowsPerBand, int64_t bytesPerRow, int64_t pixels,
           const Filler& fill, bool blank) {
    const int64_t count = p.height / rowsPerBand + (p.height % rowsPerBand != 0);
    BandSink sink(bands, count);
    for (int64_t top = 0; top < p.height; top += rowsPerBand) {
        const int64_t rows = p.height - top < rowsPerBand ? p.height - top : rowsPerBand;
        CString band = MakeBand(bytesPerRow * rows);
        if (!blank && bytesPerRow > 0) {
            auto* out = reinterpret_cast<unsigned char*>(band.GetBuffer());
            for (int64_t r = 0; r < rows; ++r, out += bytesPerRow) fill.Row(p.Row(top + r), out, pixels);
        }
        sink.Put(std::move(band));
    }
}

}  // namespace

void AppendRasterBands(CStringArray& bands, const Picture& p, const DotClassifier& c, int64_t rowsPerBand,
                       int64_t pixelLimit) {
    const int64_t bytesPerRow = p.width >= 1 ? (p.width + 7) / 8 : 0;
    int64_t pixels = pixelLimit < p.PositionsPerRow() ? pixelLimit : p.PositionsPerRow();
    if (pixels < 0) pixels = 0;
    switch (p.bitCount) {
    case 8: Build(bands, p, rowsPerBand, bytesPerRow, pixels, Raster8(c), false); break;
    case 4: Build(bands, p, rowsPerBand, bytesPerRow, pixels, Raster4(c), false); break;
    case 1: {
        const Raster1 fill(c, p.width, bytesPerRow, p.stride);
        Build(bands, p, rowsPerBand, bytesPerRow, pixels, fill, fill.Blank());
        break;
    }
    default: break;
    }
}

}  // namespace conv
}  // namespace tolvaric
