// Column bands: bands of 8 * n rows, laid out column by column, each column
// n bytes from the top down (the top row of every 8 in bit 7). Every output
// byte gathers one column of eight consecutive rows ("a group"), so a band
// is filled one group at a time, by tables built once per conversion. A
// full group goes first to the vector kernel of the processor
// (bitmap/Kernels.h), which does its leading columns; the fillers' own code
// does the rest, and all of it on the scalar path. A band of two or three
// full groups, whose column bytes interleave, goes to the kernels whole.
#include <cstring>

#include "bitmap/BandShape.h"
#include "bitmap/DotClassifier.h"
#include "bitmap/Kernels.h"

namespace tolvaric {
namespace conv {
namespace {

// The rows of a band, eight a group (row k of a group in bit 7 - k); in a
// group cut by the band's end, the rows past it point at the group's first
// row and are masked off by the filler.
using Rows = const unsigned char* const*;

// A band of full groups through a band kernel (band8, band4, band1):
// run(rows, groups, out, columns), then the columns it left in each group,
// rest(group rows, out, step, columns, done), by the filler's own code.
// False when the kernel did nothing.
template <class Run, class Rest>
bool WholeBand(Rows rows, int64_t groups, unsigned char* out, int64_t columns, Run run, Rest rest) {
    const auto done = static_cast<int64_t>(run(rows, static_cast<size_t>(groups), out, static_cast<size_t>(columns)));
    if (done == 0) return false;
    for (int64_t k = 0; k < groups; ++k) rest(rows + 8 * k, out + k, groups, columns, done);
    return true;
}

// A group of fewer than eight rows, pixel by pixel; it occurs only at the
// bottom of the last band.
template <int Depth>
void PartialGroup(const DotClassifier& c, Rows row, int count, unsigned char* out, int64_t step, int64_t columns) {
    for (int k = 0; k < count; ++k) {
        const unsigned char* in = row[k];
        const unsigned bit = 0x80u >> k;
        for (int64_t x = 0; x < columns; ++x) {
            const unsigned v = Depth == 8 ? in[x] : (x & 1) ? in[x / 2] & 15u : in[x / 2] >> 4;
            if (c.printed[v]) out[x * step] = static_cast<unsigned char>(out[x * step] | bit);
        }
    }
}

class Column8 {
public:
    explicit Column8(const DotClassifier& c) : c_(c), t_(c), k_(kernels::Active()) {
        kernels::MakeDotMasks(c.printed, masks_);
    }

    bool Blank() const { return false; }
    bool FillBands(const unsigned char*, int64_t, int64_t, int64_t, unsigned char*, int64_t, int64_t) const {
        return false;
    }

    void Fill(Rows row, int count, unsigned char* out, int64_t step, int64_t columns) const {
        if (count < 8) return PartialGroup<8>(c_, row, count, out, step, columns);
        Rest(row, out, step, columns,
             static_cast<int64_t>(k_.column8(masks_, row, out, static_cast<size_t>(step), static_cast<size_t>(columns))));
    }

    // Full groups only; false when the kernels leave the band to Fill.
    bool FillBand(Rows rows, int64_t groups, unsigned char* out, int64_t columns) const {
        return WholeBand(
            rows, groups, out, columns,
            [this](Rows r, size_t n, unsigned char* o, size_t c) { return k_.band8(masks_, r, n, o, c); },
            [this](Rows group, unsigned char* o, int64_t step, int64_t c, int64_t done) { Rest(group, o, step, c, done); });
    }

private:
    // The columns from `done` on, by the scalar code.
    void Rest(Rows g, unsigned char* out, int64_t step, int64_t columns, int64_t done) const {
        if (done == columns) return;
        const unsigned char *r0 = g[0], *r1 = g[1], *r2 = g[2], *r3 = g[3];
        const unsigned char *r4 = g[4], *r5 = g[5], *r6 = g[6], *r7 = g[7];
        const auto& t = t_.Get().at.at;
        out += done * step;
        for (int64_t x = done; x < columns; ++x, out += step)
            *out = static_cast<unsigned char>(t[0][r0[x]] | t[1][r1[x]] | t[2][r2[x]] | t[3][r3[x]] |
                                              t[4][r4[x]] | t[5][r5[x]] | t[6][r6[x]] | t[7][r7[x]]);
    }

    struct Tables {
        DotBits at;
        void Make(const DotClassifier& c) { at.Make(c, 256); }
    };
    const DotClassifier& c_;
    OnFirstUse<Tables> t_;
    const kernels::Table& k_;
    kernels::DotMasks masks_;
};

class Column4 {
public:
    explicit Column4(const DotClassifier& c) : c_(c), t_(c), k_(kernels::Active()) {
        kernels::MakeDotMasks(c.printed, masks_);
    }

    bool Blank() const { return false; }
    bool FillBands(const unsigned char*, int64_t, int64_t, int64_t, unsigned char*, int64_t, int64_t) const {
        return false;
    }

    void Fill(Rows row, int count, unsigned char* out, int64_t step, int64_t columns) const {
        if (count < 8) return PartialGroup<4>(c_, row, count, out, step, columns);
        Rest(row, out, step, columns,
             static_cast<int64_t>(k_.column4(masks_, row, out, static_cast<size_t>(step), static_cast<size_t>(columns))));
    }

    bool FillBand(Rows rows, int64_t groups, unsigned char* out, int64_t columns) const {
        return WholeBand(
            rows, groups, out, columns,
            [this](Rows r, size_t n, unsigned char* o, size_t c) { return k_.band4(masks_, r, n, o, c); },
            [this](Rows group, unsigned char* o, int64_t step, int64_t c, int64_t done) { Rest(group, o, step, c, done); });
    }

private:
    // The columns from `columnsDone` (even: the kernels do whole pairs) on.
    void Rest(Rows g, unsigned char* out, int64_t step, int64_t columns, int64_t columnsDone) const {
        if (columnsDone == columns) return;
        const int64_t done = columnsDone / 2;
        const unsigned char *r0 = g[0], *r1 = g[1], *r2 = g[2], *r3 = g[3];
        const unsigned char *r4 = g[4], *r5 = g[5], *r6 = g[6], *r7 = g[7];
        const auto& t = t_.Get().at;
        const int64_t pairs = columns / 2;
        out += 2 * done * step;
        for (int64_t j = done; j < pairs; ++j, out += 2 * step) {
            const unsigned v = t[0][r0[j]] | t[1][r1[j]] | t[2][r2[j]] | t[3][r3[j]] | t[4][r4[j]] |
                               t[5][r5[j]] | t[6][r6[j]] | t[7][r7[j]];
            out[0] = static_cast<unsigned char>(v);
            out[step] = static_cast<unsigned char>(v >> 8);
        }
        if (columns & 1) {
            const int64_t j = pairs;
            const unsigned v = t[0][r0[j]] | t[1][r1[j]] | t[2][r2[j]] | t[3][r3[j]] | t[4][r4[j]] |
                               t[5][r5[j]] | t[6][r6[j]] | t[7][r7[j]];
            out[0] = static_cast<unsigned char>(v);
        }
    }

    // at[k][b]: row k's dots of row byte b, the left pixel in the low byte
    // and the right one in the high byte.
    struct Tables {
        uint16_t at[8][256];
        void Make(const DotClassifier& c) {
            for (int k = 0; k < 8; ++k)
                for (int b = 0; b < 256; ++b)
                    at[k][b] = static_cast<uint16_t>((c.printed[b >> 4] << (7 - k)) | (c.printed[b & 15] << (15 - k)));
        }
    };
    const DotClassifier& c_;
    OnFirstUse<Tables> t_;
    const kernels::Table& k_;
    kernels::DotMasks masks_;
};

// 1-bit groups: the eight row bytes at one offset are an 8 x 8 block of
// dots. spread[b] puts the eight dots of byte b, as they print, into bit 7
// of eight bytes, one a column; row k of the group shifted right by k lands
// in bit 7 - k.
class Column1 {
public:
    explicit Column1(const DotClassifier& c)
        : blank_(!c.printed[0] && !c.printed[1]), flip_(c.printed[0] ? 0xFF : 0), t_(c), k_(kernels::Active()) {}

    bool Blank() const { return blank_; }

    // `bands` bands of `groups` full groups, bandBytes apart, from the rows
    // at top, top + rowStep and on; false when the kernels leave them to
    // Fill and FillBand.
    bool FillBands(const unsigned char* top, int64_t rowStep, int64_t groups, int64_t bands, unsigned char* out,
                   int64_t bandBytes, int64_t columns) const {
        const auto done = static_cast<int64_t>(k_.bands1(top, static_cast<std::ptrdiff_t>(rowStep),
                                                         static_cast<size_t>(groups), static_cast<size_t>(bands), flip_,
                                                         out, static_cast<size_t>(bandBytes), static_cast<size_t>(columns)));
        if (done == 0) return false;
        if (done == columns) return true;
        const unsigned char* rows[8];
        for (int64_t b = 0; b < bands; ++b)
            for (int64_t k = 0; k < groups; ++k) {
                const unsigned char* group = top + (8 * (groups * b + k)) * rowStep;
                for (int i = 0; i < 8; ++i) rows[i] = group + i * rowStep;
                Blocks(rows, out + b * bandBytes + k, groups, columns, done / 8, [](int) { return ~uint64_t{0}; });
            }
        return true;
    }

    void Fill(Rows row, int count, unsigned char* out, int64_t step, int64_t columns) const {
        if (count == 8) {
            const auto done = static_cast<int64_t>(
                k_.column1(row, flip_, out, static_cast<size_t>(step), static_cast<size_t>(columns)));
            Blocks(row, out, step, columns, done / 8, [](int) { return ~uint64_t{0}; });
        } else {
            Blocks(row, out, step, columns, 0, [count](int k) { return k < count ? ~uint64_t{0} : 0; });
        }
    }

    bool FillBand(Rows rows, int64_t groups, unsigned char* out, int64_t columns) const {
        return WholeBand(
            rows, groups, out, columns,
            [this](Rows r, size_t n, unsigned char* o, size_t c) { return k_.band1(r, flip_, n, o, c); },
            [this](Rows group, unsigned char* o, int64_t step, int64_t c, int64_t done) {
                Blocks(group, o, step, c, done / 8, [](int) { return ~uint64_t{0}; });
            });
    }

private:
    // The blocks from row byte `from` on.
    template <class Keep>
    void Blocks(Rows g, unsigned char* out, int64_t step, int64_t columns, int64_t from, Keep keep) const {
        const unsigned char *r0 = g[0], *r1 = g[1], *r2 = g[2], *r3 = g[3];
        const unsigned char *r4 = g[4], *r5 = g[5], *r6 = g[6], *r7 = g[7];
        const uint64_t k0 = keep(0), k1 = keep(1), k2 = keep(2), k3 = keep(3);
        const uint64_t k4 = keep(4), k5 = keep(5), k6 = keep(6), k7 = keep(7);
        if (from * 8 >= columns) return;
        const uint64_t* t = t_.Get().spread;
        auto block = [&](int64_t j) {
            return (t[r0[j]] & k0) | (t[r1[j]] & k1) >> 1 | (t[r2[j]] & k2) >> 2 | (t[r3[j]] & k3) >> 3 |
                   (t[r4[j]] & k4) >> 4 | (t[r5[j]] & k5) >> 5 | (t[r6[j]] & k6) >> 6 | (t[r7[j]] & k7) >> 7;
        };
        const int64_t full = columns / 8;
        out += 8 * from * step;
        if (step == 1) {
            for (int64_t j = from; j < full; ++j, out += 8) {
                const uint64_t v = block(j);
                for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
            }
        } else {
            for (int64_t j = from; j < full; ++j, out += 8 * step) {
                const uint64_t v = block(j);
                for (int i = 0; i < 8; ++i) out[i * step] = static_cast<unsigned char>(v >> (8 * i));
            }
        }
        if (const int rest = static_cast<int>(columns % 8)) {
            const uint64_t v = block(full);
            for (int i = 0; i < rest; ++i) out[i * step] = static_cast<unsigned char>(v >> (8 * i));
        }
    }

    struct Tables {
        uint64_t spread[256];
        void Make(const DotClassifier& c) {
            const unsigned flip = c.printed[0] ? 0xFFu : 0u;
            for (unsigned b = 0; b < 256; ++b) {
                uint64_t v = 0;
                for (int i = 0; i < 8; ++i)
                    if ((b ^ flip) & (0x80u >> i)) v |= uint64_t{0x80} << (8 * i);
                spread[b] = v;
            }
        }
    };
    bool blank_;
    unsigned char flip_;
    OnFirstUse<Tables> t_;
    const kernels::Table& k_;
};

template <class Filler>
void Build(BandSink& sink, const Picture& p, int64_t n, int64_t columns, bool fullLastBand, const BandTotals& totals,
           const Filler& fill) {
    const int64_t bandRows = ColumnBandRows(n);
    const int64_t width = p.width > 0 ? p.width : 0;
    // Columns that can hold dots: within the picture, the band and the stored row.
    int64_t dotted = width < columns ? width : columns;
    if (dotted > p.PositionsPerRow()) dotted = p.PositionsPerRow();
    const bool blank = fill.Blank() || dotted <= 0;

    // The first band is the longest: a full one, or the only one. Where the
    // sink holds the bands in one block, no call a band is made; a receipt
    // of 8-dot bands has a band every 8 rows, and those calls cost as much
    // as the band's own bytes.
    const int64_t size = SizeProduct(columns, ColumnBytes(p.height, n, fullLastBand));
    const int64_t lastTop = (totals.count - 1) * bandRows;
    const int64_t last = SizeProduct(columns, ColumnBytes(p.height - lastTop, n, fullLastBand));
    unsigned char* all = totals.count > 0 ? sink.Whole(totals.count, size, last, false) : nullptr;
    if (!all) sink.Begin(totals.count, totals.bytes, size);

    // One band from picture row `top`, of `height` rows and m bytes a column.
    const auto fillBand = [&](unsigned char* out, int64_t top, int64_t height, int64_t m) {
        // Stored rows go bottom up: row y + 1 is a stride below row y.
        const unsigned char* first = p.Row(top);
        const unsigned char* rows[24];
        if (m <= 3 && height == 8 * m && fill.FillBands(first, -p.stride, m, 1, out, SizeProduct(columns, m), dotted))
            return;
        if ((m == 2 || m == 3) && height == 8 * m) {
            for (int i = 0; i < 24; ++i) rows[i] = first - (i < 8 * m ? i : 0) * p.stride;
            if (fill.FillBand(rows, m, out, dotted)) return;
        }
        // The band's bottom group first: its stored rows then come in memory order.
        for (int64_t k = (height - 1) / 8; k >= 0; --k) {
            const int count = height - 8 * k < 8 ? static_cast<int>(height - 8 * k) : 8;
            const unsigned char* group = first - 8 * k * p.stride;
            for (int i = 0; i < 8; ++i) rows[i] = group - (i < count ? i : 0) * p.stride;
            fill.Fill(rows, count, out + k, m, dotted);
        }
    };
    // Every band but the last is full: n bytes a column, of bandRows rows.
    // A band of full groups with a dot in every column has every byte
    // written; any other keeps the zeros of the bytes no dot reaches.
    const bool fullWhole = !blank && dotted == columns;
    if (all && !fullWhole) std::memset(all, 0, static_cast<size_t>(SizeSum(SizeProduct(totals.count - 1, size), last)));
    int64_t top = 0, band = 0;
    // In one block, the full bands go to the kernels in one call.
    if (all && !blank && n <= 3 && totals.count > 1 &&
        fill.FillBands(p.Row(0), -p.stride, n, totals.count - 1, all, size, dotted)) {
        band = totals.count - 1;
        top = band * bandRows;
    }
    for (; band + 1 < totals.count; ++band, top += bandRows) {
        unsigned char* out = all ? all + band * size : sink.Next(size, !fullWhole);
        if (!blank) fillBand(out, top, bandRows, n);
        if (!all) sink.Done();
    }
    if (totals.count > 0) {
        const int64_t height = p.height - top;
        const int64_t m = ColumnBytes(height, n, fullLastBand);
        const bool whole = fullWhole && height == 8 * m;
        unsigned char* out = all ? all + (totals.count - 1) * size : sink.Next(last, !whole);
        if (all && fullWhole && !whole) std::memset(out, 0, static_cast<size_t>(last));
        if (!blank) fillBand(out, top, height, m);
        if (!all) sink.Done();
    }
}

}  // namespace

bool AppendColumnBands(BandSink& sink, const Picture& p, const DotClassifier& c, int64_t bytesPerColumn,
                       int64_t columns, bool fullLastBand) {
    const BandTotals totals = ColumnTotals(p.height, bytesPerColumn, columns, fullLastBand);
    if (!WithinOutputBound(totals, p.length)) return false;
    switch (p.bitCount) {
    case 8: Build(sink, p, bytesPerColumn, columns, fullLastBand, totals, Column8(c)); break;
    case 4: Build(sink, p, bytesPerColumn, columns, fullLastBand, totals, Column4(c)); break;
    case 1: Build(sink, p, bytesPerColumn, columns, fullLastBand, totals, Column1(c)); break;
    default: break;
    }
    return true;
}

}  // namespace conv
}  // namespace tolvaric
