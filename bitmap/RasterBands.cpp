// Raster bands: rows of dots left to right, eight to a byte, the top of the
// picture first. One band loop; the per-depth row fillers only look up
// tables built once per conversion. A band's rows go first to the vector
// kernel of the processor (bitmap/Kernels.h), all in one call, which does a
// leading part of each; the fillers' own code does the rest, and all of it
// on the scalar path.
#include <cstring>

#include "base/LittleEndian.h"
#include "bitmap/BandShape.h"
#include "bitmap/DotClassifier.h"
#include "bitmap/Kernels.h"

namespace tolvaric {
namespace conv {
namespace {

// A filler sets the first Written() bytes of each band row and leaves the
// rest, which the stride does not reach, to a cleared band. Rows() fills
// `rows` band rows: band row r from the stored row at
// bottom + (rows - 1 - r) * stride, into out + r * bytesPerRow.

// Row(in, out) of a filler for each band row, the bottom one first.
template <class RowFill>
void EachRow(const unsigned char* bottom, int64_t stride, int64_t rows, unsigned char* out, int64_t bytesPerRow,
             RowFill row) {
    for (int64_t r = rows - 1; r >= 0; --r, bottom += stride) row(bottom, out + r * bytesPerRow);
}

// A band's rows through a pixel kernel (raster8, raster4), then the rest of
// each row, rest(in, out, bytesDone), by the filler's own code.
template <class Kernel, class Rest>
void PixelRows(Kernel kernel, const kernels::DotMasks& masks, int64_t pixels, const unsigned char* bottom,
               int64_t stride, int64_t rows, unsigned char* out, int64_t bytesPerRow, Rest rest) {
    const auto done = static_cast<int64_t>(kernel(masks, bottom, static_cast<size_t>(stride), static_cast<size_t>(rows),
                                                  out, static_cast<size_t>(bytesPerRow), static_cast<size_t>(pixels)) /
                                           8);
    if (8 * done == pixels) return;
    EachRow(bottom, stride, rows, out, bytesPerRow, [&](const unsigned char* in, unsigned char* o) { rest(in, o, done); });
}

class Raster8 {
public:
    Raster8(const DotClassifier& c, int64_t pixels) : t_(c), pixels_(pixels), k_(kernels::Active()) {
        kernels::MakeDotMasks(c.printed, masks_);
    }

    bool Blank() const { return false; }
    int64_t Written() const { return (pixels_ + 7) / 8; }

    void Rows(const unsigned char* bottom, int64_t stride, int64_t rows, unsigned char* out, int64_t bytesPerRow) const {
        PixelRows(k_.raster8, masks_, pixels_, bottom, stride, rows, out, bytesPerRow,
                  [this](const unsigned char* in, unsigned char* o, int64_t done) { Rest(in, o, done); });
    }

private:
    // The output bytes from `done` on.
    void Rest(const unsigned char* in, unsigned char* out, int64_t done) const {
        const int64_t full = pixels_ / 8;
        const auto& t = t_.Get().bits.at;
        in += 8 * done;
        for (int64_t q = done; q < full; ++q, in += 8) {
            // Two word loads instead of eight byte loads: the lookups keep
            // the load ports busy enough.
            const uint32_t a = le::ReadU32(in);
            const uint32_t b = le::ReadU32(in + 4);
            out[q] = static_cast<unsigned char>(t[0][a & 255] | t[1][(a >> 8) & 255] | t[2][(a >> 16) & 255] |
                                                t[3][a >> 24] | t[4][b & 255] | t[5][(b >> 8) & 255] |
                                                t[6][(b >> 16) & 255] | t[7][b >> 24]);
        }
        if (const int rest = static_cast<int>(pixels_ % 8)) {
            unsigned v = 0;
            for (int k = 0; k < rest; ++k) v |= t[k][in[k]];
            out[full] = static_cast<unsigned char>(v);
        }
    }

    struct Tables {
        DotBits bits;
        void Make(const DotClassifier& c) { bits.Make(c, 256); }
    };
    OnFirstUse<Tables> t_;
    int64_t pixels_;
    const kernels::Table& k_;
    kernels::DotMasks masks_;
};

class Raster4 {
public:
    Raster4(const DotClassifier& c, int64_t pixels) : t_(c), pixels_(pixels), k_(kernels::Active()) {
        kernels::MakeDotMasks(c.printed, masks_);
    }

    bool Blank() const { return false; }
    int64_t Written() const { return (pixels_ + 7) / 8; }

    void Rows(const unsigned char* bottom, int64_t stride, int64_t rows, unsigned char* out, int64_t bytesPerRow) const {
        PixelRows(k_.raster4, masks_, pixels_, bottom, stride, rows, out, bytesPerRow,
                  [this](const unsigned char* in, unsigned char* o, int64_t done) { Rest(in, o, done); });
    }

private:
    void Rest(const unsigned char* in, unsigned char* out, int64_t done) const {
        const int64_t full = pixels_ / 8;
        const Tables& t = t_.Get();
        in += 4 * done;
        for (int64_t q = done; q < full; ++q, in += 4) {
            const uint32_t a = le::ReadU32(in);
            out[q] = static_cast<unsigned char>(t.pair[0][a & 255] | t.pair[1][(a >> 8) & 255] |
                                                t.pair[2][(a >> 16) & 255] | t.pair[3][a >> 24]);
        }
        if (const int rest = static_cast<int>(pixels_ % 8)) {
            unsigned v = 0;
            for (int k = 0; k < rest; ++k) v |= t.bits.at[k][(k & 1) ? in[k / 2] & 15 : in[k / 2] >> 4];
            out[full] = static_cast<unsigned char>(v);
        }
    }

    // pair[q][b]: the two dots of row byte b at pixel positions 2q, 2q + 1 of an output byte.
    struct Tables {
        DotBits bits;
        unsigned char pair[4][256];
        void Make(const DotClassifier& c) {
            bits.Make(c, 16);
            for (int q = 0; q < 4; ++q)
                for (int b = 0; b < 256; ++b)
                    pair[q][b] = static_cast<unsigned char>(bits.at[2 * q][b >> 4] | bits.at[2 * q + 1][b & 15]);
        }
    };
    OnFirstUse<Tables> t_;
    int64_t pixels_;
    const kernels::Table& k_;
    kernels::DotMasks masks_;
};

// Rows are short (72 bytes on a receipt), so a call to memcpy, or the
// overlap checks and remainder set-up of a loop the compiler vectorises,
// costs as much per row as the bytes do: fixed-size blocks, inlined, and a
// last block that overlaps the one before rather than a loop of bytes.
template <size_t N, bool Invert>
inline void CopyBlock(const unsigned char* in, unsigned char* out) {
    unsigned char block[N];
    std::memcpy(block, in, N);
    if (Invert)
        for (unsigned char& b : block) b = static_cast<unsigned char>(~b);
    std::memcpy(out, block, N);
}

template <bool Invert>
inline void CopyBytes(const unsigned char* in, unsigned char* out, size_t n) {
    if (n >= 16) {
        size_t i = 0;
        for (; i + 16 <= n; i += 16) CopyBlock<16, Invert>(in + i, out + i);
        if (i < n) CopyBlock<16, Invert>(in + n - 16, out + n - 16);
    } else if (n >= 8) {
        CopyBlock<8, Invert>(in, out);
        CopyBlock<8, Invert>(in + n - 8, out + n - 8);
    } else {
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(Invert ? ~in[i] : in[i]);
    }
}

// 1-bit rows go by whole bytes: copied when the 1-bits print, inverted
// when the 0-bits do. Fill past the width, inverted or set in the file,
// would print, so the byte of the last dot keeps only the dots within the
// width.
class Raster1 {
public:
    Raster1(const DotClassifier& c, int64_t width, int64_t bytesPerRow, int64_t stride)
        : invert_(c.printed[0] != 0), blank_(!c.printed[0] && !c.printed[1]),
          bytes_(bytesPerRow < stride ? bytesPerRow : stride), k_(kernels::Active()) {
        // The byte of the last dot is a row's last byte when the stride reaches it.
        if (width % 8 != 0 && bytes_ == bytesPerRow) last_ = static_cast<unsigned char>(0xFF << (8 - width % 8));
    }

    bool Blank() const { return blank_; }
    int64_t Written() const { return bytes_; }

    void Rows(const unsigned char* bottom, int64_t stride, int64_t rows, unsigned char* out, int64_t bytesPerRow) const {
        const auto n = static_cast<size_t>(bytes_);
        if (k_.copy1(bottom, static_cast<size_t>(stride), static_cast<size_t>(rows), out,
                     static_cast<size_t>(bytesPerRow), n, invert_ ? 0xFF : 0, last_) == n)
            return;
        if (invert_)
            EachRow(bottom, stride, rows, out, bytesPerRow,
                    [&](const unsigned char* in, unsigned char* o) { CopyBytes<true>(in, o, n); });
        else
            EachRow(bottom, stride, rows, out, bytesPerRow,
                    [&](const unsigned char* in, unsigned char* o) { CopyBytes<false>(in, o, n); });
        if (last_ != 0xFF)
            for (int64_t r = 0; r < rows; ++r) out[r * bytesPerRow + bytes_ - 1] &= last_;
    }

private:
    bool invert_;
    bool blank_;
    int64_t bytes_;
    const kernels::Table& k_;
    unsigned char last_ = 0xFF;
};

template <class Filler>
void Build(BandSink& sink, const Picture& p, int64_t rowsPerBand, int64_t bytesPerRow, const BandTotals& totals,
           const Filler& fill) {
    const bool blank = fill.Blank() || bytesPerRow == 0;
    // Rows that the stride leaves short keep the cleared band's zeros;
    // clearing a band that is then written whole would be wasted.
    const bool cleared = blank || fill.Written() < bytesPerRow;
    // Bands one after another are the picture's rows from the top down: one
    // pass over all of them, without a call or a sink's step for each band.
    const int64_t size = bytesPerRow * BandRows(p.height, 0, rowsPerBand);
    const int64_t last = bytesPerRow * BandRows(p.height, (totals.count - 1) * rowsPerBand, rowsPerBand);
    if (unsigned char* all = sink.Whole(totals.count, size, last, cleared)) {
        if (!blank) fill.Rows(p.Row(p.height - 1), p.stride, p.height, all, bytesPerRow);
        return;
    }
    sink.Begin(totals.count, totals.bytes, size);
    for (int64_t top = 0; top < p.height; top += rowsPerBand) {
        const int64_t rows = BandRows(p.height, top, rowsPerBand);
        unsigned char* out = sink.Next(bytesPerRow * rows, cleared);
        if (!blank) fill.Rows(p.Row(top + rows - 1), p.stride, rows, out, bytesPerRow);
        sink.Done();
    }
}

}  // namespace

bool AppendRasterBands(BandSink& sink, const Picture& p, const DotClassifier& c, int64_t rowsPerBand) {
    const BandTotals totals = RasterTotals(p.width, p.height, rowsPerBand);
    if (!WithinOutputBound(totals, p.length)) return false;
    const int64_t bytesPerRow = RasterBytesPerRow(p.width);
    int64_t pixels = p.width < p.PositionsPerRow() ? p.width : p.PositionsPerRow();
    if (pixels < 0) pixels = 0;
    switch (p.bitCount) {
    case 8: Build(sink, p, rowsPerBand, bytesPerRow, totals, Raster8(c, pixels)); break;
    case 4: Build(sink, p, rowsPerBand, bytesPerRow, totals, Raster4(c, pixels)); break;
    case 1: Build(sink, p, rowsPerBand, bytesPerRow, totals, Raster1(c, p.width, bytesPerRow, p.stride)); break;
    default: break;
    }
    return true;
}

}  // namespace conv
}  // namespace tolvaric
