// The scaling algorithms: the default mode (dark wins where pixels are
// dropped) and smoothing (area averages), and Stretch, which picks one, or
// the fast roads of exact doubling and halving (Exact.cpp).
#include <cstring>
#include <new>
#include <vector>

#include "base/BmpLayout.h"
#include "scale/Exact.h"
#include "scale/Geometry.h"
#include "scale/Palette.h"
#include "scale/Pixels.h"
#include "scale/Resampler.h"
#include "scale/Kernels.h"

namespace tolvaric {
namespace resample {

namespace {

// Scratch above this is refused: no row buffer of a scaled image needs it,
// and on a 32-bit process it could not be had anyway.
constexpr uint64_t kMaxScratchBytes = 0x7FFFFFFF;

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
    const size_t stride = static_cast<size_t>(bmp::RowStride(width, bitCount));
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
        const uint8_t* index = FiveBitIndex();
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
    static Cell Spread(uint32_t c) { return SpreadChannels(c); }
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
    const size_t stride = static_cast<size_t>(bmp::RowStride(width, bitCount));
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

void Stretch(const Image& source, int32_t width, int32_t height, int bitCount, bool smooth, unsigned char* out,
             int vectorLevel) {
    const uint64_t sw = static_cast<uint64_t>(source.width), tw = static_cast<uint64_t>(width);
    const uint64_t th = static_cast<uint64_t>(height), sh = static_cast<uint64_t>(source.height);
    const kernels::Table& k = kernels::ForLevel(vectorLevel);
    if (ExactDouble(source, width, height, bitCount, k, out) || ExactHalve(source, width, height, bitCount, smooth, k, out))
        return;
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
