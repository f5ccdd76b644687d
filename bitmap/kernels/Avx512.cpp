// AVX-512 kernels (BW, VL, VBMI, GFNI), 64 bytes a round. An 8-bit value
// is classified by one two-table byte permute of 128 entries, each holding
// the printed flags of v and v + 128; 1-bit column bytes are 8 x 8 bit
// transposes, one affine instruction each 64 column bytes. A row that does
// not end on a whole round ends with one that overlaps the round before and
// writes the same bytes again. Where a call has a shape these kernels leave
// alone (a column step other than 1, rows shorter than a round), the AVX2
// kernel does it.
// GCC 12 warns of the intrinsics' own unset placeholders once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "bitmap/kernels/KernelTable.h"

namespace tolvaric {
namespace conv {
namespace kernels {

namespace {

using Z = __m512i;

// The AVX2 entries, for the shapes above.
Table g_below;

Z Load(const unsigned char* p) { return _mm512_loadu_si512(p); }
void Store(unsigned char* p, Z v) { _mm512_storeu_si512(p, v); }

// ---- 8-bit classification ----

// Entry e (0 to 127): bit 6 set when e prints, bit 7 when e + 128 does;
// made from the masks by the shuffles the lower levels classify with, the
// values' own bits being constants: e & 15 picks the mask byte, and the
// mask bit is (e >> 4) & 7.
struct Classes {
    Z low, high;  // entries 0-63, 64-127
    explicit Classes(const DotMasks& m) {
        alignas(64) static constexpr unsigned char kIndex[64] = {
            0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
            0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        const Z index = Load(kIndex);
        const Z below = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.eight[0])));
        const Z above = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.eight[1])));
        const Z byteBelow = _mm512_shuffle_epi8(below, index), byteAbove = _mm512_shuffle_epi8(above, index);
        const auto Lane = [](int bit) { return static_cast<int>(0x01010101u << bit); };
        const auto make = [&](int firstBit) {
            // 16 entries a 128-bit lane: lane L has mask bit firstBit + L.
            const Z bit = _mm512_set_epi32(Lane(firstBit + 3), Lane(firstBit + 3),
                                           Lane(firstBit + 3), Lane(firstBit + 3),
                                           Lane(firstBit + 2), Lane(firstBit + 2),
                                           Lane(firstBit + 2), Lane(firstBit + 2),
                                           Lane(firstBit + 1), Lane(firstBit + 1),
                                           Lane(firstBit + 1), Lane(firstBit + 1),
                                           Lane(firstBit), Lane(firstBit), Lane(firstBit),
                                           Lane(firstBit));
            return _mm512_or_si512(_mm512_maskz_set1_epi8(_mm512_test_epi8_mask(byteBelow, bit), 0x40),
                                   _mm512_maskz_set1_epi8(_mm512_test_epi8_mask(byteAbove, bit), static_cast<char>(0x80)));
        };
        low = make(0);
        high = make(4);
    }
    // Bit 7 of each byte set where its value prints; the other bits are noise.
    Z operator()(Z v) const {
        const Z entry = _mm512_permutex2var_epi8(low, v, high);  // by bits 0-6 of v
        // v's bit 7 chooses between the entry's bit 7 and its bit 6 (moved up).
        return _mm512_ternarylogic_epi32(v, entry, _mm512_add_epi8(entry, entry), 0xCA);
    }
};

// Pixels of each group of eight reversed: the mask of bit 7s then has the
// first pixel of each output byte in its bit 7.
Z ReverseEights() {
    alignas(64) unsigned char index[64];
    for (int i = 0; i < 64; ++i) index[i] = static_cast<unsigned char>((i & ~7) | (7 - (i & 7)));
    return Load(index);
}

size_t Raster8(const DotMasks& m, const unsigned char* bottom, size_t stride, size_t rows, unsigned char* out,
               size_t bytesPerRow, size_t pixels) {
    if (pixels < 64) return g_below.raster8(m, bottom, stride, rows, out, bytesPerRow, pixels);
    const Classes classify(m);
    const Z reverse = ReverseEights();
    const size_t last = (pixels - 64) & ~size_t{7};  // the last round ends on a whole output byte
    const auto round = [&](const unsigned char* in, unsigned char* o, size_t x) {
        const uint64_t bits = _mm512_movepi8_mask(classify(_mm512_permutexvar_epi8(reverse, Load(in + x))));
        std::memcpy(o + x / 8, &bits, 8);  // little-endian: bit 0 to the first byte
    };
    for (size_t r = rows; r-- > 0; bottom += stride) {
        unsigned char* o = out + r * bytesPerRow;
        for (size_t x = 0; x < last; x += 64) round(bottom, o, x);
        round(bottom, o, last);
    }
    return last + 64;
}

// 4-bit pixels, 128 a round: each nibble classified by a 64-entry permute
// (a 16-entry table four times over, so the bits above the nibble do not
// matter), then the two classes interleaved into pixel order, each eight
// reversed, for the mask of bit 7s.
size_t Raster4(const DotMasks& m, const unsigned char* bottom, size_t stride, size_t rows, unsigned char* out,
               size_t bytesPerRow, size_t pixels) {
    if (pixels < 128) return g_below.raster4(m, bottom, stride, rows, out, bytesPerRow, pixels);
    const Z four = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.four)));
    alignas(64) unsigned char index[2][64];
    for (int h = 0; h < 2; ++h)
        for (int t = 0; t < 64; ++t) {
            const int pixel = 64 * h + ((t & ~7) | (7 - (t & 7)));
            index[h][t] = static_cast<unsigned char>(pixel / 2 + (pixel & 1 ? 64 : 0));
        }
    const Z order[2] = {Load(index[0]), Load(index[1])};
    const size_t last = (pixels - 128) & ~size_t{7};
    const auto round = [&](const unsigned char* in, unsigned char* o, size_t x) {
        const Z v = Load(in + x / 2);
        const Z high = _mm512_permutexvar_epi8(_mm512_srli_epi16(v, 4), four);
        const Z low = _mm512_permutexvar_epi8(v, four);
        const uint64_t first = _mm512_movepi8_mask(_mm512_permutex2var_epi8(high, order[0], low));
        const uint64_t second = _mm512_movepi8_mask(_mm512_permutex2var_epi8(high, order[1], low));
        std::memcpy(o + x / 8, &first, 8);
        std::memcpy(o + x / 8 + 8, &second, 8);
    };
    for (size_t r = rows; r-- > 0; bottom += stride) {
        unsigned char* o = out + r * bytesPerRow;
        for (size_t x = 0; x < last; x += 128) round(bottom, o, x);
        round(bottom, o, last);
    }
    return last + 128;
}

// Column bytes of eight 8-bit rows, 64 columns: row k to bit 7 - k.
Z Column8Round(const Classes& classify, const unsigned char* const* rows, size_t x) {
    Z acc = _mm512_setzero_si512();
    for (int k = 0; k < 8; ++k) {
        // Bit 7 moved to bit 7 - k within each byte (the 16-bit shift's spill
        // from the byte above is masked off), then put into acc.
        const Z shifted = _mm512_srli_epi16(classify(Load(rows[k] + x)), static_cast<unsigned>(k));
        acc = _mm512_ternarylogic_epi32(acc, shifted, _mm512_set1_epi8(static_cast<char>(0x80 >> k)), 0xF8);
    }
    return acc;
}

size_t Column8(const DotMasks& m, const unsigned char* const rows[8], unsigned char* out, size_t step, size_t columns) {
    if (step != 1 || columns < 64) return g_below.column8(m, rows, out, step, columns);
    const Classes classify(m);
    const size_t last = columns - 64;
    for (size_t x = 0; x < last; x += 64) Store(out + x, Column8Round(classify, rows, x));
    Store(out + last, Column8Round(classify, rows, last));
    return columns;
}

// ---- Interleaving groups ----

// Output byte b of vector v (of G vectors) is group b' % G's column b' / G,
// b' = 64 v + b: the first two groups by one two-table permute, the third
// merged by a masked one.
template <int G>
struct InterleaveIndex {
    unsigned char pair[3][64], third[3][64];
    std::uint64_t isThird[3];
};
template <int G>
constexpr InterleaveIndex<G> MakeInterleaveIndex() {
    InterleaveIndex<G> x{};
    for (int v = 0; v < G; ++v)
        for (int b = 0; b < 64; ++b) {
            const int at = 64 * v + b, column = at / G, group = at % G;
            x.pair[v][b] = static_cast<unsigned char>(column + (group == 1 ? 64 : 0));
            x.third[v][b] = static_cast<unsigned char>(column);
            if (group == 2) x.isThird[v] |= std::uint64_t{1} << b;
        }
    return x;
}
alignas(64) constexpr InterleaveIndex<2> kInterleave2 = MakeInterleaveIndex<2>();
alignas(64) constexpr InterleaveIndex<3> kInterleave3 = MakeInterleaveIndex<3>();

template <int G>
struct Interleave {
    Z pair[G], third[G];
    __mmask64 isThird[G];
    Interleave() {
        const InterleaveIndex<G>* x = nullptr;
        if constexpr (G == 2) x = &kInterleave2;
        else x = &kInterleave3;
        for (int v = 0; v < G; ++v) {
            pair[v] = Load(x->pair[v]);
            third[v] = Load(x->third[v]);
            isThird[v] = x->isThird[v];
        }
    }
    void Put(unsigned char* out, const Z* g) const {
        for (int v = 0; v < G; ++v) {
            Z bytes = _mm512_permutex2var_epi8(g[0], pair[v], g[1]);
            if (G == 3) bytes = _mm512_mask_permutexvar_epi8(bytes, isThird[v], third[v], g[G - 1]);
            Store(out + 64 * v, bytes);
        }
    }
};

// One group has nothing to interleave.
template <>
struct Interleave<1> {};

// f(G) for the number of groups, 2 or 3, as a constant.
template <class F>
size_t ForGroups(size_t groups, F f) {
    return groups == 2 ? f(std::integral_constant<int, 2>{}) : f(std::integral_constant<int, 3>{});
}

size_t Band8(const DotMasks& m, const unsigned char* const* rows, size_t groups, unsigned char* out, size_t columns) {
    if ((groups != 2 && groups != 3) || columns < 64) return g_below.band8(m, rows, groups, out, columns);
    const Classes classify(m);
    return ForGroups(groups, [&](auto groupCount) {
        constexpr int G = decltype(groupCount)::value;
        const Interleave<G> interleave;
        const size_t last = columns - 64;
        for (size_t x = 0;; x += 64) {
            if (x > last) x = last;
            Z g[G];
            for (int k = 0; k < G; ++k) g[k] = Column8Round(classify, rows + 8 * k, x);
            interleave.Put(out + x * G, g);
            if (x == last) return columns;
        }
    });
}

// ---- 4-bit columns ----

// Column bytes of eight 4-bit rows, 128 columns from x (even) on: each
// nibble looked up by a 64-entry permute (which reads the low six bits, so
// a 16-entry table repeats), in a table of row k's bit, 0x80 >> k, where
// the value prints.
struct Nibbles {
    Z row[8];
    Z evenOdd[2];  // columns 2j, 2j + 1 from the two accumulators, j in each half
    explicit Nibbles(const DotMasks& m) {
        const Z four = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.four)));
        for (int k = 0; k < 8; ++k) row[k] = _mm512_and_si512(four, _mm512_set1_epi8(static_cast<char>(0x80 >> k)));
        alignas(64) unsigned char index[2][64];
        for (int h = 0; h < 2; ++h)
            for (int j = 0; j < 32; ++j) {
                index[h][2 * j] = static_cast<unsigned char>(32 * h + j);
                index[h][2 * j + 1] = static_cast<unsigned char>(64 + 32 * h + j);
            }
        evenOdd[0] = Load(index[0]);
        evenOdd[1] = Load(index[1]);
    }
    void Round(const unsigned char* const* rows, size_t x, Z out[2]) const {
        Z high = _mm512_setzero_si512(), low = _mm512_setzero_si512();
        for (int k = 0; k < 8; ++k) {
            const Z v = Load(rows[k] + x / 2);
            high = _mm512_or_si512(high, _mm512_permutexvar_epi8(_mm512_srli_epi16(v, 4), row[k]));
            low = _mm512_or_si512(low, _mm512_permutexvar_epi8(v, row[k]));
        }
        out[0] = _mm512_permutex2var_epi8(high, evenOdd[0], low);
        out[1] = _mm512_permutex2var_epi8(high, evenOdd[1], low);
    }
};

size_t Column4(const DotMasks& m, const unsigned char* const rows[8], unsigned char* out, size_t step, size_t columns) {
    if (step != 1 || columns < 128) return g_below.column4(m, rows, out, step, columns);
    const Nibbles nibbles(m);
    const size_t last = (columns - 128) & ~size_t{1};
    for (size_t x = 0;; x += 128) {
        if (x > last) x = last;
        Z c[2];
        nibbles.Round(rows, x, c);
        Store(out + x, c[0]);
        Store(out + x + 64, c[1]);
        if (x == last) return last + 128;
    }
}

size_t Band4(const DotMasks& m, const unsigned char* const* rows, size_t groups, unsigned char* out, size_t columns) {
    if ((groups != 2 && groups != 3) || columns < 128) return g_below.band4(m, rows, groups, out, columns);
    const Nibbles nibbles(m);
    return ForGroups(groups, [&](auto groupCount) {
        constexpr int G = decltype(groupCount)::value;
        const Interleave<G> interleave;
        const size_t last = (columns - 128) & ~size_t{1};
        for (size_t x = 0;; x += 128) {
            if (x > last) x = last;
            Z c[2][G];
            for (int k = 0; k < G; ++k) {
                Z both[2];
                nibbles.Round(rows + 8 * k, x, both);
                c[0][k] = both[0];
                c[1][k] = both[1];
            }
            for (int h = 0; h < 2; ++h) interleave.Put(out + (x + 64 * static_cast<size_t>(h)) * G, c[h]);
            if (x == last) return last + 128;
        }
    });
}

// ---- 1-bit columns ----

// Row bytes j to j + 31 of eight rows to the column bytes of their 256
// columns: c[u] holds those of row bytes j + 8u to j + 8u + 7, in order.
// The rows' bytes are gathered eight a qword (row k in byte k): rows 2m
// and 2m + 1 loaded into the halves of one vector, then two rounds of
// two-table permutes, and each qword transposed.
struct GatherIndex {
    // first[h]: rows 0-3 (or 4-7) of row bytes 16h to 16h + 15, four bytes each.
    // second[h]: of those, row bytes 8h to 8h + 7, eight bytes each.
    unsigned char first[2][64], second[2][64];
};
constexpr GatherIndex MakeGatherIndex() {
    GatherIndex g{};
    for (int h = 0; h < 2; ++h)
        for (int t = 0; t < 16; ++t)
            for (int k = 0; k < 4; ++k)
                g.first[h][4 * t + k] = static_cast<unsigned char>(16 * h + t + 32 * (k & 1) + 64 * (k >> 1));
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 8; ++k)
                g.second[h][8 * i + k] = static_cast<unsigned char>(4 * (8 * h + i) + (k & 3) + (k >= 4 ? 64 : 0));
    return g;
}
alignas(64) constexpr GatherIndex kGather = MakeGatherIndex();

struct Gather {
    Z first[2], second[2], bits;
    Gather()
        : first{Load(kGather.first[0]), Load(kGather.first[1])},
          second{Load(kGather.second[0]), Load(kGather.second[1])},
          bits(_mm512_set1_epi64(0x0102040810204080ll)) {}

    template <bool Flip>
    void Columns(const unsigned char* const* rows, size_t j, Z c[4]) const {
        Z pairs[4];
        for (int m = 0; m < 4; ++m)
            pairs[m] = _mm512_inserti64x4(
                _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * m] + j))),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * m + 1] + j)), 1);
        const Z low0 = _mm512_permutex2var_epi8(pairs[0], first[0], pairs[1]);
        const Z high0 = _mm512_permutex2var_epi8(pairs[2], first[0], pairs[3]);
        const Z low1 = _mm512_permutex2var_epi8(pairs[0], first[1], pairs[1]);
        const Z high1 = _mm512_permutex2var_epi8(pairs[2], first[1], pairs[3]);
        // Byte i of each qword 0x80 >> i: the affine product with a qword of
        // eight row bytes (row k in byte k) gives byte i = column i, row k in
        // bit 7 - k.
        constexpr int kFlip = Flip ? 0xFF : 0;
        c[0] = _mm512_gf2p8affine_epi64_epi8(bits, _mm512_permutex2var_epi8(low0, second[0], high0), kFlip);
        c[1] = _mm512_gf2p8affine_epi64_epi8(bits, _mm512_permutex2var_epi8(low0, second[1], high0), kFlip);
        c[2] = _mm512_gf2p8affine_epi64_epi8(bits, _mm512_permutex2var_epi8(low1, second[0], high1), kFlip);
        c[3] = _mm512_gf2p8affine_epi64_epi8(bits, _mm512_permutex2var_epi8(low1, second[1], high1), kFlip);
    }
};

// The same for row bytes j to j + 15 and their 128 columns, into c[0] and
// c[1]: fewer registers, for a band's groups side by side. Rows 0-3 and
// 4-7 in the quarters of two vectors, then one permute a qword vector.
struct Gather16Index {
    unsigned char half[2][64];
};
constexpr Gather16Index MakeGather16Index() {
    Gather16Index g{};
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 8; ++k)
                g.half[h][8 * i + k] = static_cast<unsigned char>(16 * (k & 3) + 8 * h + i + (k >= 4 ? 64 : 0));
    return g;
}
alignas(64) constexpr Gather16Index kGather16 = MakeGather16Index();

struct Gather16 {
    Z half[2], bits;
    Gather16()
        : half{Load(kGather16.half[0]), Load(kGather16.half[1])}, bits(_mm512_set1_epi64(0x0102040810204080ll)) {}

    static Z FourRows(const unsigned char* const* rows, size_t j) {
        const auto at = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + j)); };
        return _mm512_inserti32x4(_mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(at(0)), at(1), 1), at(2), 2),
                                  at(3), 3);
    }
    template <bool Flip>
    void Columns(const unsigned char* const* rows, size_t j, Z c[2]) const {
        const Z low = FourRows(rows, j), high = FourRows(rows + 4, j);
        constexpr int kFlip = Flip ? 0xFF : 0;
        c[0] = _mm512_gf2p8affine_epi64_epi8(bits, _mm512_permutex2var_epi8(low, half[0], high), kFlip);
        c[1] = _mm512_gf2p8affine_epi64_epi8(bits, _mm512_permutex2var_epi8(low, half[1], high), kFlip);
    }
};

// Rounds of 32 row bytes (at least 32 in all), then what is left by rounds
// of 16, the last one ending the row and overlapping the one before.
template <bool Flip>
void Column1Rows(const unsigned char* const rows[8], unsigned char* out, size_t bytes) {
    const Gather gather;
    size_t j = 0;
    for (; j + 32 <= bytes; j += 32) {
        Z c[4];
        gather.Columns<Flip>(rows, j, c);
        for (int u = 0; u < 4; ++u) Store(out + 8 * j + 64 * u, c[u]);
    }
    if (j == bytes) return;
    const Gather16 half;
    for (;; j += 16) {
        if (j + 16 > bytes) j = bytes - 16;
        Z c[2];
        half.Columns<Flip>(rows, j, c);
        Store(out + 8 * j, c[0]);
        Store(out + 8 * j + 64, c[1]);
        if (j + 16 == bytes) return;
    }
}

size_t Column1(const unsigned char* const rows[8], unsigned char flip, unsigned char* out, size_t step, size_t columns) {
    const size_t bytes = columns / 8;
    if (step != 1 || bytes < 32) return g_below.column1(rows, flip, out, step, columns);
    if (flip) Column1Rows<true>(rows, out, bytes);
    else Column1Rows<false>(rows, out, bytes);
    return 8 * bytes;
}

template <bool Flip, int G>
void Band1Rows(const unsigned char* const* rows, unsigned char* out, size_t bytes) {
    const Gather16 gather;
    const Interleave<G> interleave;
    const size_t last = bytes - 16;
    for (size_t j = 0;; j += 16) {
        if (j > last) j = last;
        Z c[2][G];
        for (int k = 0; k < G; ++k) {
            Z both[2];
            gather.Columns<Flip>(rows + 8 * k, j, both);
            c[0][k] = both[0];
            c[1][k] = both[1];
        }
        for (int u = 0; u < 2; ++u) interleave.Put(out + (8 * j + 64 * static_cast<size_t>(u)) * G, c[u]);
        if (j == last) return;
    }
}

size_t Band1(const unsigned char* const* rows, unsigned char flip, size_t groups, unsigned char* out, size_t columns) {
    const size_t bytes = columns / 8;
    if ((groups != 2 && groups != 3) || bytes < 16) return g_below.band1(rows, flip, groups, out, columns);
    return ForGroups(groups, [&](auto groupCount) {
        constexpr int G = decltype(groupCount)::value;
        if (flip) Band1Rows<true, G>(rows, out, bytes);
        else Band1Rows<false, G>(rows, out, bytes);
        return 8 * bytes;
    });
}

// Runs of bands: the constants loaded once for all of them, and each
// group's rows by rounds of 32 row bytes where the rows have them (a
// quarter fewer permutes a column byte than rounds of 16), the rest by
// rounds of 16 that end the row, overlapping the round before.
template <bool Flip, int G>
void Bands1Rows(const unsigned char* top, std::ptrdiff_t rowStep, size_t bands, unsigned char* out, size_t bandBytes,
                size_t bytes) {
    const Gather gather;
    const Gather16 half;
    const Interleave<G> interleave;
    for (size_t b = 0; b < bands; ++b, top += 8 * G * rowStep, out += bandBytes) {
        const unsigned char* rows[8 * G];
        for (int i = 0; i < 8 * G; ++i) rows[i] = top + i * rowStep;
        size_t j = 0;
        for (; j + 32 <= bytes; j += 32) {
            Z c[4][G];
            for (int k = 0; k < G; ++k) {
                Z four[4];
                gather.Columns<Flip>(rows + 8 * k, j, four);
                for (int u = 0; u < 4; ++u) c[u][k] = four[u];
            }
            for (int u = 0; u < 4; ++u) {
                if constexpr (G == 1) Store(out + 8 * j + 64 * static_cast<size_t>(u), c[u][0]);
                else interleave.Put(out + (8 * j + 64 * static_cast<size_t>(u)) * G, c[u]);
            }
        }
        for (; j < bytes; j += 16) {
            if (j + 16 > bytes) j = bytes - 16;
            Z c[2][G];
            for (int k = 0; k < G; ++k) {
                Z both[2];
                half.Columns<Flip>(rows + 8 * k, j, both);
                c[0][k] = both[0];
                c[1][k] = both[1];
            }
            for (int u = 0; u < 2; ++u) {
                if constexpr (G == 1) Store(out + 8 * j + 64 * static_cast<size_t>(u), c[u][0]);
                else interleave.Put(out + (8 * j + 64 * static_cast<size_t>(u)) * G, c[u]);
            }
        }
    }
}

template <int G>
void Bands1Of(const unsigned char* top, std::ptrdiff_t rowStep, size_t bands, unsigned char flip, unsigned char* out,
              size_t bandBytes, size_t bytes) {
    if (flip) Bands1Rows<true, G>(top, rowStep, bands, out, bandBytes, bytes);
    else Bands1Rows<false, G>(top, rowStep, bands, out, bandBytes, bytes);
}

size_t Bands1(const unsigned char* top, std::ptrdiff_t rowStep, size_t groups, size_t bands, unsigned char flip,
              unsigned char* out, size_t bandBytes, size_t columns) {
    const size_t bytes = columns / 8;
    if (groups < 1 || groups > 3 || bytes < 16) return 0;
    if (groups == 1) Bands1Of<1>(top, rowStep, bands, flip, out, bandBytes, bytes);
    else if (groups == 2) Bands1Of<2>(top, rowStep, bands, flip, out, bandBytes, bytes);
    else Bands1Of<3>(top, rowStep, bands, flip, out, bandBytes, bytes);
    return 8 * bytes;
}

}  // namespace

// Every kernel but the 1-bit row copy, which stays AVX2's.
void AddAvx512(Table& table) {
    g_below = table;
    table.raster8 = Raster8;
    table.raster4 = Raster4;
    table.column8 = Column8;
    table.band8 = Band8;
    table.column4 = Column4;
    table.band4 = Band4;
    table.column1 = Column1;
    table.band1 = Band1;
    table.bands1 = Bands1;
}

}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric
