#include "bitmap/Resampler.h"

#include <cstring>
#include <new>
#include <vector>

#include "bitmap/BmpLayout.h"

namespace tolvaric {
namespace resample {

namespace {

// Scratch above this is refused: no row buffer of a scaled image needs it,
// and on a 32-bit process it could not be had anyway.
constexpr uint64_t kMaxScratchBytes = 0x7FFFFFFF;

constexpr uint32_t kMonoTable[2] = {0x000000, 0xFFFFFF};
constexpr uint32_t kVgaTable[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                    0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                    0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr uint32_t kSystemLow[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                     0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
constexpr uint32_t kSystemHigh[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                      0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

struct EightBitTable {
    uint32_t colours[256];
    EightBitTable() {
        // Index bits bbgggrrr; the first and last ten entries hold the system colours.
        for (uint32_t i = 0; i < 256; ++i)
            colours[i] = ((i & 7) * 0x20) << 16 | ((i >> 3 & 7) * 0x20) << 8 | (i >> 6 & 3) * 0x40;
        for (int i = 0; i < 10; ++i) {
            colours[i] = kSystemLow[i];
            colours[246 + i] = kSystemHigh[i];
        }
    }
};

const uint32_t* SystemTable() {
    static const EightBitTable table;
    return table.colours;
}

inline int Channel(uint32_t colour, int shift) { return static_cast<int>(colour >> shift & 0xFF); }

inline uint32_t Distance(uint32_t a, uint32_t b) {
    const int dr = Channel(a, 16) - Channel(b, 16);
    const int dg = Channel(a, 8) - Channel(b, 8);
    const int db = Channel(a, 0) - Channel(b, 0);
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// Exact nearest entry (the lowest index among equals) without a search of the
// whole table: colours fall into 16 x 16 x 16 cells, and each cell lists only
// the entries that can be nearest to some colour inside it.
class CellMatcher {
public:
    CellMatcher(const uint32_t* table, int entries) : table_(table), first_(4097) {
        std::vector<uint32_t> lowest(static_cast<size_t>(entries));
        for (uint32_t cell = 0; cell < 4096; ++cell) {
            const int lo[3] = {static_cast<int>(cell >> 8) * 16, static_cast<int>(cell >> 4 & 15) * 16,
                               static_cast<int>(cell & 15) * 16};
            uint32_t bestFar = UINT32_MAX;
            for (int e = 0; e < entries; ++e) {
                uint32_t nearSq = 0, farSq = 0;
                for (int ch = 0; ch < 3; ++ch) {
                    const int v = Channel(table[e], 16 - 8 * ch);
                    const int below = lo[ch] - v, above = v - (lo[ch] + 15);
                    const int gap = below > 0 ? below : above > 0 ? above : 0;
                    const int far = v - lo[ch] > lo[ch] + 15 - v ? v - lo[ch] : lo[ch] + 15 - v;
                    nearSq += static_cast<uint32_t>(gap * gap);
                    farSq += static_cast<uint32_t>(far * far);
                }
                lowest[static_cast<size_t>(e)] = nearSq;
                if (farSq < bestFar) bestFar = farSq;
            }
            first_[cell] = static_cast<uint32_t>(candidates_.size());
            for (int e = 0; e < entries; ++e)
                if (lowest[static_cast<size_t>(e)] <= bestFar) candidates_.push_back(static_cast<uint8_t>(e));
        }
        first_[4096] = static_cast<uint32_t>(candidates_.size());
    }

    int Nearest(uint32_t colour) const {
        const uint32_t cell = (colour >> 12 & 0xF00) | (colour >> 8 & 0xF0) | (colour >> 4 & 0xF);
        uint32_t k = first_[cell];
        const uint32_t end = first_[cell + 1];
        int best = candidates_[k];
        if (end - k == 1) return best;
        uint32_t bestDistance = Distance(colour, table_[best]);
        for (++k; k < end; ++k) {
            const uint32_t d = Distance(colour, table_[candidates_[k]]);
            if (d < bestDistance) {
                bestDistance = d;
                best = candidates_[k];
            }
        }
        return best;
    }

private:
    const uint32_t* table_;
    std::vector<uint32_t> first_;
    std::vector<uint8_t> candidates_;
};

const CellMatcher& MonoMatcher() {
    static const CellMatcher matcher(kMonoTable, 2);
    return matcher;
}

const CellMatcher& VgaMatcher() {
    static const CellMatcher matcher(kVgaTable, 16);
    return matcher;
}

// The 8-bit table is matched on 5 bits a channel (the centre of each step of
// 8), as the drawing layer does; so one lookup of 32768 entries is exact.
struct FiveBitLookup {
    uint8_t index[32768];
    FiveBitLookup() {
        const CellMatcher matcher(SystemTable(), 256);
        for (uint32_t key = 0; key < 32768; ++key) {
            const uint32_t centre = ((key >> 10) * 8 + 4) << 16 | ((key >> 5 & 31) * 8 + 4) << 8 | ((key & 31) * 8 + 4);
            index[key] = static_cast<uint8_t>(matcher.Nearest(centre));
        }
    }
};

const FiveBitLookup& SystemLookup() {
    static const FiveBitLookup lookup;
    return lookup;
}

inline uint32_t FiveBitKey(uint32_t c) { return (c >> 9 & 0x7C00) | (c >> 6 & 0x3E0) | (c >> 3 & 0x1F); }

// ---- Which source pixels make each target pixel, along one axis ----

// Default mode: target j takes source pixels [lo[j], hi[j]). Along the longer
// side pixel k lands on ((2k + 1) * shorter - 1) / (2 * longer) of the
// shorter one, counted from the left and from the top of the picture.
struct Spans {
    std::vector<int32_t> lo, hi;
    int step = 0;  // 1: one source pixel each; 2: pixels 2j and 2j + 1; 0: uneven
};

Spans DefaultSpans(int32_t source, int32_t target) {
    Spans s;
    s.lo.resize(static_cast<size_t>(target));
    s.hi.resize(static_cast<size_t>(target));
    const int64_t S = source, T = target;
    if (T >= S) {
        for (int64_t j = 0; j < T; ++j) {
            s.lo[static_cast<size_t>(j)] = static_cast<int32_t>(((2 * j + 1) * S - 1) / (2 * T));
            s.hi[static_cast<size_t>(j)] = s.lo[static_cast<size_t>(j)] + 1;
        }
    } else {
        int64_t current = -1;
        for (int64_t i = 0; i < S; ++i) {
            const int64_t j = ((2 * i + 1) * T - 1) / (2 * S);
            if (j != current) {
                if (current >= 0) s.hi[static_cast<size_t>(current)] = static_cast<int32_t>(i);
                s.lo[static_cast<size_t>(j)] = static_cast<int32_t>(i);
                current = j;
            }
        }
        s.hi[static_cast<size_t>(current)] = source;
    }
    s.step = T >= S ? 1 : S == 2 * T ? 2 : 0;
    return s;
}

// Smoothing: target j covers [j * s, (j + 1) * s) and source i covers
// [i * t, (i + 1) * t), with s / t the reduced ratio source / target; the
// weight of source i is the overlap, and the weights of a target add up to s.
struct Weights {
    std::vector<int32_t> lo;       // first source pixel of target j
    std::vector<uint32_t> first;   // where target j's weights start; target + 1 entries
    std::vector<uint32_t> weight;
    int64_t total = 0;             // s
    uint32_t count = 0;            // when every target has `count` pixels of weight `same`
    uint32_t same = 0;
};

int64_t Gcd(int64_t a, int64_t b) {
    while (b != 0) {
        const int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

Weights SmoothWeights(int32_t source, int32_t target) {
    Weights w;
    const int64_t g = Gcd(source, target);
    const int64_t s = source / g, t = target / g;
    w.total = s;
    w.lo.resize(static_cast<size_t>(target));
    w.first.resize(static_cast<size_t>(target) + 1);
    w.weight.reserve(static_cast<size_t>(source) + static_cast<size_t>(target));
    for (int64_t j = 0; j < target; ++j) {
        const int64_t from = j * s, to = (j + 1) * s;
        const int64_t lo = from / t, hi = (to + t - 1) / t;
        w.lo[static_cast<size_t>(j)] = static_cast<int32_t>(lo);
        w.first[static_cast<size_t>(j)] = static_cast<uint32_t>(w.weight.size());
        for (int64_t i = lo; i < hi; ++i) {
            const int64_t a = i * t > from ? i * t : from;
            const int64_t b = (i + 1) * t < to ? (i + 1) * t : to;
            w.weight.push_back(static_cast<uint32_t>(b - a));
        }
    }
    w.first[static_cast<size_t>(target)] = static_cast<uint32_t>(w.weight.size());
    // Whole-number ratios give every target the same pixels and weights.
    if (s == 1 || t == 1) {
        w.count = static_cast<uint32_t>(t == 1 ? s : 1);
        w.same = static_cast<uint32_t>(t == 1 ? 1 : s);
    }
    return w;
}

bool SameRows(const Weights& w, size_t a, size_t b) {
    const uint32_t na = w.first[a + 1] - w.first[a], nb = w.first[b + 1] - w.first[b];
    return w.lo[a] == w.lo[b] && na == nb &&
           std::memcmp(&w.weight[w.first[a]], &w.weight[w.first[b]], na * sizeof(uint32_t)) == 0;
}

// ---- Reading source pixels ----

inline uint32_t Expand5(uint32_t v) { return v << 3 | v >> 2; }

const unsigned char* SourceRow(const Image& image, int32_t y) {
    const int32_t stored = image.topDown ? y : image.height - 1 - y;
    return image.bits + static_cast<uint64_t>(stored) * RowStride(image.width, image.bitCount);
}

// Calls body(fetch), where fetch(row, i) gives pixel i of a stored row as a
// cell: through `palette` (already in cell form) for indexed depths, through
// `convert` of the colour for the others. One instance for each depth keeps
// the pixel loops free of depth tests.
template <typename Cell, typename Convert, typename Body>
void WithFetch(int bitCount, const Cell* palette, Convert convert, Body body) {
    switch (bitCount) {
    case 1:
        body([palette](const unsigned char* row, int32_t i) { return palette[row[i >> 3] >> (7 - (i & 7)) & 1]; });
        break;
    case 4:
        body([palette](const unsigned char* row, int32_t i) {
            return palette[(i & 1) ? row[i >> 1] & 15 : row[i >> 1] >> 4];
        });
        break;
    case 8:
        body([palette](const unsigned char* row, int32_t i) { return palette[row[i]]; });
        break;
    case 16:
        body([convert](const unsigned char* row, int32_t i) {
            const uint32_t v = bmp::ReadU16(row + 2 * static_cast<size_t>(i));
            return convert(Expand5(v >> 10 & 31) << 16 | Expand5(v >> 5 & 31) << 8 | Expand5(v & 31));
        });
        break;
    case 24:
        body([convert](const unsigned char* row, int32_t i) {
            const unsigned char* p = row + 3 * static_cast<size_t>(i);
            return convert(p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16);
        });
        break;
    default:  // 32
        body([convert](const unsigned char* row, int32_t i) {
            return convert(bmp::ReadU32(row + 4 * static_cast<size_t>(i)));
        });
        break;
    }
}

// ---- Writing target rows ----

void WriteRow(const uint32_t* colours, int32_t width, int bitCount, unsigned char* out, size_t stride) {
    std::memset(out, 0, stride);
    switch (bitCount) {
    case 1: {
        const CellMatcher& m = MonoMatcher();
        for (int32_t x = 0; x < width; ++x)
            if (m.Nearest(colours[x])) out[x >> 3] = static_cast<unsigned char>(out[x >> 3] | 0x80 >> (x & 7));
        break;
    }
    case 4: {
        const CellMatcher& m = VgaMatcher();
        for (int32_t x = 0; x < width; ++x)
            out[x >> 1] = static_cast<unsigned char>(out[x >> 1] | m.Nearest(colours[x]) << ((x & 1) ? 0 : 4));
        break;
    }
    case 8: {
        const uint8_t* index = SystemLookup().index;
        for (int32_t x = 0; x < width; ++x) out[x] = index[FiveBitKey(colours[x])];
        break;
    }
    case 16:
        for (int32_t x = 0; x < width; ++x) bmp::WriteU16(out + 2 * static_cast<size_t>(x), FiveBitKey(colours[x]));
        break;
    case 24:
        for (int32_t x = 0; x < width; ++x) {
            unsigned char* p = out + 3 * static_cast<size_t>(x);
            p[0] = static_cast<unsigned char>(colours[x]);
            p[1] = static_cast<unsigned char>(colours[x] >> 8);
            p[2] = static_cast<unsigned char>(colours[x] >> 16);
        }
        break;
    default:  // 32
        for (int32_t x = 0; x < width; ++x) bmp::WriteU32(out + 4 * static_cast<size_t>(x), colours[x]);
        break;
    }
}

// ---- Default mode ----

// ANDs the pixels of one source row that each target takes into acc (or
// stores them, for the first row of a target).
template <bool First, typename Cell, typename Fetch>
void AndRow(const Spans& xs, const unsigned char* row, const Fetch& fetch, Cell* acc) {
    const size_t n = xs.lo.size();
    const auto put = [acc](size_t x, Cell c) {
        if (First) acc[x] = c;
        else acc[x] = static_cast<Cell>(acc[x] & c);
    };
    if (xs.step == 1) {
        for (size_t x = 0; x < n; ++x) put(x, fetch(row, xs.lo[x]));
    } else if (xs.step == 2) {
        for (size_t x = 0; x < n; ++x) {
            const int32_t i = static_cast<int32_t>(2 * x);
            put(x, static_cast<Cell>(fetch(row, i) & fetch(row, i + 1)));
        }
    } else {
        for (size_t x = 0; x < n; ++x) {
            Cell c = fetch(row, xs.lo[x]);
            for (int32_t i = xs.lo[x] + 1; i < xs.hi[x]; ++i) c = static_cast<Cell>(c & fetch(row, i));
            put(x, c);
        }
    }
}

// Cells are colours, or for an 8-bit target their 5-bit keys: the key of an
// AND of colours is the AND of their keys, and the key is all the 8-bit
// table lookup needs.
// With `direct` (the 8-bit lookup of keys), halving writes the target row in
// the same pass.
template <typename Cell, typename Convert, typename Finish>
void StretchDefault(const Image& src, int32_t width, int32_t height, int bitCount, const Cell* palette, Convert convert,
                    Finish finish, const uint8_t* direct, unsigned char* out) {
    const Spans xs = DefaultSpans(src.width, width), ys = DefaultSpans(src.height, height);
    const size_t stride = static_cast<size_t>(RowStride(width, bitCount));
    std::vector<Cell> acc(static_cast<size_t>(width));
    WithFetch(src.bitCount, palette, convert, [&](const auto& fetch) {
        for (int32_t j = 0; j < height; ++j) {
            const size_t jj = static_cast<size_t>(j);
            unsigned char* target = out + static_cast<size_t>(height - 1 - j) * stride;
            if (j > 0 && ys.lo[jj] == ys.lo[jj - 1]) {
                std::memcpy(target, target + stride, stride);  // the same source row again
                continue;
            }
            if (xs.step == 2 && ys.hi[jj] - ys.lo[jj] == 2) {
                // Halving: both rows in one pass.
                const unsigned char* r0 = SourceRow(src, ys.lo[jj]);
                const unsigned char* r1 = SourceRow(src, ys.lo[jj] + 1);
                // Local copies: the byte stores below could alias anything reached by reference.
                const auto f = fetch;
                const auto box = [f, r0, r1](int32_t x) {
                    return static_cast<Cell>(f(r0, 2 * x) & f(r0, 2 * x + 1) & f(r1, 2 * x) & f(r1, 2 * x + 1));
                };
                if (direct) {
                    const uint8_t* lookup = direct;
                    for (int32_t x = 0; x < width; ++x) target[x] = lookup[box(x)];
                    std::memset(target + width, 0, stride - static_cast<size_t>(width));
                    continue;
                }
                Cell* a = acc.data();
                for (int32_t x = 0; x < width; ++x) a[x] = box(x);
            } else {
                AndRow<true>(xs, SourceRow(src, ys.lo[jj]), fetch, acc.data());
                for (int32_t y = ys.lo[jj] + 1; y < ys.hi[jj]; ++y)
                    AndRow<false>(xs, SourceRow(src, y), fetch, acc.data());
            }
            finish(acc.data(), target, stride);
        }
    });
}

void StretchDefault(const Image& src, int32_t width, int32_t height, int bitCount, unsigned char* out) {
    if (bitCount == 8 && src.bitCount == 8) {
        uint16_t keys[256];
        for (int i = 0; i < 256; ++i) keys[i] = static_cast<uint16_t>(FiveBitKey(src.palette[i]));
        const uint8_t* index = SystemLookup().index;
        const auto finish = [index, width](const uint16_t* acc, unsigned char* target, size_t stride) {
            const uint8_t* lookup = index;  // a local: the byte stores could alias the capture
            const int32_t n = width;
            for (int32_t x = 0; x < n; ++x) target[x] = lookup[acc[x]];
            std::memset(target + width, 0, stride - static_cast<size_t>(width));
        };
        const auto key = [](uint32_t c) { return static_cast<uint16_t>(FiveBitKey(c)); };
        StretchDefault(src, width, height, bitCount, keys, key, finish, index, out);
        return;
    }
    const auto finish = [width, bitCount](const uint32_t* acc, unsigned char* target, size_t stride) {
        WriteRow(acc, width, bitCount, target, stride);
    };
    const auto same = [](uint32_t c) { return c; };
    StretchDefault(src, width, height, bitCount, src.palette, same, finish, static_cast<const uint8_t*>(nullptr), out);
}

// ---- Smoothing ----

// Sums of up to 256 weighted pixels: four 16-bit lanes in one word (blue at
// bit 0, green 16, red 32, the fourth byte 48), which cannot carry into each
// other since no lane passes 255 * 256 + 128.
struct PackedSums {
    using Cell = uint64_t;
    static Cell Spread(uint32_t c) {
        uint64_t v = c;
        v = (v | v << 16) & 0x0000FFFF0000FFFFull;
        return (v | v << 8) & 0x00FF00FF00FF00FFull;
    }
    static void Clear(Cell& a) { a = 0; }
    static void Add(Cell& a, const Cell& v, uint64_t weight) { a += v * weight; }

    explicit PackedSums(uint64_t divisor) : divisor_(divisor) {
        while ((uint64_t{1} << shift_) < divisor) ++shift_;
        power_ = (uint64_t{1} << shift_) == divisor;
        reciprocal_ = (uint64_t{1} << 32) / divisor + 1;  // exact for sums below 2^16
    }
    uint32_t Finish(Cell a) const {
        const uint64_t half = divisor_ / 2 * 0x0001000100010001ull;
        uint64_t v;
        if (power_) {
            v = (a + half) >> shift_ & 0x00FF00FF00FF00FFull;
        } else {
            a += half;
            v = 0;
            for (int lane = 0; lane < 64; lane += 16) v |= ((a >> lane & 0xFFFF) * reciprocal_ >> 32) << lane;
        }
        v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
        return static_cast<uint32_t>(v | v >> 16);
    }

private:
    uint64_t divisor_;
    int shift_ = 0;
    bool power_ = false;
    uint64_t reciprocal_ = 0;
};

// Any ratio: one 64-bit sum a channel. The bit data holds every source row,
// so a source has at most 2^34 pixels and 255 times that fits.
struct WideSums {
    struct Cell {
        uint64_t c[4];
    };
    static Cell Spread(uint32_t c) { return Cell{{c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, c >> 24}}; }
    static void Clear(Cell& a) { a = Cell{{0, 0, 0, 0}}; }
    static void Add(Cell& a, const Cell& v, uint64_t weight) {
        for (int k = 0; k < 4; ++k) a.c[k] += v.c[k] * weight;
    }

    explicit WideSums(uint64_t divisor) : divisor_(divisor) {}
    uint32_t Finish(const Cell& a) const {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>((a.c[k] + divisor_ / 2) / divisor_) << (8 * k);
        return v;
    }

private:
    uint64_t divisor_;
};

// Adds the weighted pixels of one source row into each target's sum.
template <typename Sums, typename Fetch>
void SumRow(const Weights& xw, const unsigned char* row, const Fetch& fetch, uint64_t wy,
            typename Sums::Cell* acc) {
    using Cell = typename Sums::Cell;
    const size_t n = xw.lo.size();
    if (xw.count == 1) {
        const uint64_t w = xw.same * wy;
        for (size_t x = 0; x < n; ++x) Sums::Add(acc[x], fetch(row, xw.lo[x]), w);
    } else if (xw.count > 1) {
        const uint64_t w = xw.same * wy;
        const int32_t count = static_cast<int32_t>(xw.count);
        for (size_t x = 0; x < n; ++x) {
            const int32_t lo = xw.lo[x];
            Cell sum = fetch(row, lo);
            for (int32_t i = 1; i < count; ++i) Sums::Add(sum, fetch(row, lo + i), 1);
            Sums::Add(acc[x], sum, w);
        }
    } else {
        for (size_t x = 0; x < n; ++x) {
            const uint32_t* w = &xw.weight[xw.first[x]];
            const int32_t count = static_cast<int32_t>(xw.first[x + 1] - xw.first[x]);
            Cell sum;
            Sums::Clear(sum);
            for (int32_t i = 0; i < count; ++i) Sums::Add(sum, fetch(row, xw.lo[x] + i), w[i]);
            Sums::Add(acc[x], sum, wy);
        }
    }
}

template <typename Sums>
void StretchSmooth(const Image& src, int32_t width, int32_t height, int bitCount, const Weights& xw,
                   const Weights& yw, unsigned char* out) {
    using Cell = typename Sums::Cell;
    const Sums sums(static_cast<uint64_t>(xw.total) * static_cast<uint64_t>(yw.total));
    const size_t stride = static_cast<size_t>(RowStride(width, bitCount));
    std::vector<Cell> palette(src.bitCount <= 8 ? size_t{1} << src.bitCount : 0);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = Sums::Spread(src.palette[i]);
    std::vector<Cell> acc(static_cast<size_t>(width));
    std::vector<uint32_t> colours(static_cast<size_t>(width));

    WithFetch(src.bitCount, palette.data(), Sums::Spread, [&](const auto& fetch) {
        for (int32_t j = 0; j < height; ++j) {
            const size_t jj = static_cast<size_t>(j);
            unsigned char* target = out + static_cast<size_t>(height - 1 - j) * stride;
            if (j > 0 && SameRows(yw, jj, jj - 1)) {
                std::memcpy(target, target + stride, stride);
                continue;
            }
            if (xw.count == 2 && yw.count == 2) {
                // Halving: four pixels of weight 1, summed in one pass.
                const unsigned char* r0 = SourceRow(src, yw.lo[jj]);
                const unsigned char* r1 = SourceRow(src, yw.lo[jj] + 1);
                const auto f = fetch;
                const auto box = [f, r0, r1, &sums](int32_t x) {
                    Cell sum = f(r0, 2 * x);
                    Sums::Add(sum, f(r0, 2 * x + 1), 1);
                    Sums::Add(sum, f(r1, 2 * x), 1);
                    Sums::Add(sum, f(r1, 2 * x + 1), 1);
                    return sums.Finish(sum);
                };
                for (int32_t x = 0; x < width; ++x) colours[static_cast<size_t>(x)] = box(x);
            } else {
                for (Cell& a : acc) Sums::Clear(a);
                for (uint32_t k = yw.first[jj]; k < yw.first[jj + 1]; ++k) {
                    const int32_t y = yw.lo[jj] + static_cast<int32_t>(k - yw.first[jj]);
                    SumRow<Sums>(xw, SourceRow(src, y), fetch, yw.weight[k], acc.data());
                }
                for (size_t x = 0; x < acc.size(); ++x) colours[x] = sums.Finish(acc[x]);
            }
            WriteRow(colours.data(), width, bitCount, target, stride);
        }
    });
}

void CheckScratch(uint64_t bytes) {
    if (bytes > kMaxScratchBytes) throw std::bad_alloc();
}

}  // namespace

bool IsSupportedBitCount(int bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

int TableEntries(int bitCount) { return bitCount == 1 || bitCount == 4 || bitCount == 8 ? 1 << bitCount : 0; }

const uint32_t* Table(int bitCount) {
    switch (bitCount) {
    case 1: return kMonoTable;
    case 4: return kVgaTable;
    case 8: return SystemTable();
    default: return nullptr;
    }
}

int NearestEntry(int bitCount, uint32_t colour) {
    switch (bitCount) {
    case 1: return MonoMatcher().Nearest(colour);
    case 4: return VgaMatcher().Nearest(colour);
    case 8: return SystemLookup().index[FiveBitKey(colour)];
    default: return -1;
    }
}

void Stretch(const Image& source, int32_t width, int32_t height, int bitCount, bool smooth, unsigned char* out) {
    const uint64_t sw = static_cast<uint64_t>(source.width), tw = static_cast<uint64_t>(width);
    const uint64_t th = static_cast<uint64_t>(height), sh = static_cast<uint64_t>(source.height);
    if (!smooth) {
        CheckScratch(4 * tw + 8 * (tw + th));
        StretchDefault(source, width, height, bitCount, out);
        return;
    }
    // Weights: lo and first for each target, one weight per overlap.
    CheckScratch(8 * (tw + th) + 4 * (sw + tw + sh + th) + 4 * tw + 32 * tw);
    const Weights xw = SmoothWeights(source.width, width), yw = SmoothWeights(source.height, height);
    if (static_cast<uint64_t>(xw.total) * static_cast<uint64_t>(yw.total) <= 256) {
        StretchSmooth<PackedSums>(source, width, height, bitCount, xw, yw, out);
    } else {
        StretchSmooth<WideSums>(source, width, height, bitCount, xw, yw, out);
    }
}

}  // namespace resample
}  // namespace tolvaric
