// Internal: the 4- and 8-bit kernels, written once over a vector type V
// that has SSSE3's byte shuffle (V128s here, V256 in Avx2.cpp); internal
// linkage on purpose, as in Sse2Blocks.h.
//
// A pixel value is classified by byte shuffles of the conversion's
// DotMasks: a 16-entry table for 4 bits; for 8 bits the 256-bit set as two
// 16-byte tables, one for each half of the values, and the bit within the
// byte. A shuffle index with bit 7 set gives 0, so each half's table
// answers only for its own values.
#ifndef TOLVARIC_BITMAP_KERNELS_SSSE3BLOCKS_H
#define TOLVARIC_BITMAP_KERNELS_SSSE3BLOCKS_H

#include <tmmintrin.h>

#include <cstdint>
#include <cstring>

#include "bitmap/kernels/KernelTable.h"
#include "bitmap/kernels/Sse2Blocks.h"

namespace tolvaric {
namespace conv {
namespace kernels {
namespace {

// Three groups' column bytes interleaved (output byte 3t + k is group k's
// byte t): for output vector v, the bytes that each group's shuffle takes
// (-1: none).
constexpr signed char kThreeGroups[3][3][16] = {
    {{0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5},
     {-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1},
     {-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1}},
    {{-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1},
     {5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10},
     {-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1}},
    {{-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1},
     {-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1},
     {10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15}}};

struct V128s : V128 {
    static T Shuffle(T table, T index) { return _mm_shuffle_epi8(table, index); }
    static T MultiplyAddBytes(T a, T b) { return _mm_maddubs_epi16(a, b); }
    static T MultiplyAddWords(T a, T b) { return _mm_madd_epi16(a, b); }

    // As V128::Put, and a step of 3 by shuffles too.
    static void Put(unsigned char* out, size_t step, T v, bool room) {
        if (step != 3 || !room) return V128::Put(out, step, v, room);
        // Byte 3t of the 48 bytes is v's byte t; -1 (bit 7 set) keeps the old byte.
        const T spread[3] = {_mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5),
                             _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1),
                             _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1)};
        for (int i = 0; i < 3; ++i) {
            const T keep = Equal8(spread[i], Set8(0xFF));
            unsigned char* at = out + 16 * i;
            Store(at, Or(And(Load(at), keep), Shuffle(v, spread[i])));
        }
    }
    static void PutBlock(unsigned char* out, size_t step, const T c[8], size_t count, bool room) {
        for (size_t i = 0; i < count; ++i) Put(out + 16 * i * step, step, c[i], room);
    }

    // As V128's, and three groups by shuffles: output byte 3t + k is group
    // k's byte t, each output vector three shuffles, one of each group.
    static bool CanPutGroups(size_t groups) { return groups == 2 || groups == 3; }
    static void PutGroups(unsigned char* out, const T* g, size_t groups) {
        if (groups == 2) return PutPairs<V128s>(out, g[0], g[1]);
        for (int v = 0; v < 3; ++v) {
            const auto index = [v](int k) { return Load(reinterpret_cast<const unsigned char*>(kThreeGroups[v][k])); };
            Store(out + 16 * v, Or(Or(Shuffle(g[0], index(0)), Shuffle(g[1], index(1))), Shuffle(g[2], index(2))));
        }
    }
    static void PutBlockGroups(unsigned char* out, const T (*c)[8], size_t groups, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const T g[3] = {c[0][i], c[1][i], groups > 2 ? c[2][i] : c[1][i]};
            PutGroups(out + 16 * i * groups, g, groups);
        }
    }

    // Four output bytes of 4-bit pixels from each of a and b (see Raster4Blocks), in order.
    static void PutNibbleBytes(unsigned char* out, T a, T b) {
        const T words = _mm_packs_epi32(a, b);  // every lane is below 256: nothing saturates
        _mm_storel_epi64(reinterpret_cast<T*>(out), _mm_packus_epi16(words, words));
    }
};

template <class V>
struct Lookup {
    typename V::T low, high, four, bit;
    explicit Lookup(const DotMasks& m)
        : low(V::Table(m.eight[0])), high(V::Table(m.eight[1])), four(V::Table(m.four)), bit(V::Table(kBits)) {}
    static constexpr unsigned char kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
};

// 0xFF for each byte of v whose 8-bit value prints.
template <class V>
inline typename V::T Printed8(typename V::T v, const Lookup<V>& t) {
    const typename V::T index = V::And(v, V::Set8(0x8F));
    const typename V::T byte = V::Or(V::Shuffle(t.low, index), V::Shuffle(t.high, V::Xor(index, V::Set8(0x80))));
    const typename V::T bit = V::Shuffle(t.bit, V::And(V::template ShiftRight16<4>(v), V::Set8(0x0F)));
    return V::Equal8(V::And(byte, bit), bit);
}

// 0xFF for each low, or high, nibble of v that prints.
template <class V>
inline typename V::T PrintedLow4(typename V::T v, const Lookup<V>& t) {
    return V::Shuffle(t.four, V::And(v, V::Set8(0x0F)));
}
template <class V>
inline typename V::T PrintedHigh4(typename V::T v, const Lookup<V>& t) {
    return V::Shuffle(t.four, V::And(V::template ShiftRight16<4>(v), V::Set8(0x0F)));
}

// Raster rows of 8-bit pixels from pixel x on, kBytes pixels a round;
// returns the pixel reached. Movemask gathers the top bits with byte 0 in
// bit 0, and a raster byte has its first dot in bit 7: the pixels of each
// output byte are reversed first.
template <class V>
size_t Raster8Blocks(const Lookup<V>& t, const unsigned char* in, unsigned char* out, size_t pixels, size_t x) {
    static constexpr unsigned char kReverse[16] = {7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8};
    const typename V::T reverse = V::Table(kReverse);
    for (; x + V::kBytes <= pixels; x += V::kBytes) {
        const uint32_t bits = V::MoveMask(Printed8<V>(V::Shuffle(V::Load(in + x), reverse), t));
        std::memcpy(out + x / 8, &bits, V::kBytes / 8);  // little-endian: bit 0 to the first byte
    }
    return x;
}

// Raster rows of 4-bit pixels: each row byte becomes its two dots as a
// number 0 to 3 (2 for the high nibble, 1 for the low one), and four such
// numbers one output byte, by two multiply-adds with weights 64, 16, 4, 1:
// cheaper than spreading the dots one a byte for movemask. 4 * kBytes
// pixels a round.
template <class V>
size_t Raster4Blocks(const Lookup<V>& t, const unsigned char* in, unsigned char* out, size_t pixels, size_t x) {
    using T = typename V::T;
    const T high2 = V::And(t.four, V::Set8(2)), low1 = V::And(t.four, V::Set8(1));
    const auto bytes = [&](const unsigned char* p) {
        const T v = V::Load(p);
        const T dots = V::Or(V::Shuffle(high2, V::And(V::template ShiftRight16<4>(v), V::Set8(0x0F))),
                             V::Shuffle(low1, V::And(v, V::Set8(0x0F))));
        const T words = V::MultiplyAddBytes(dots, V::Set32(0x01041040));
        return V::MultiplyAddWords(words, V::Set16(1));  // one output byte in each 32-bit lane
    };
    for (; x + 4 * V::kBytes <= pixels; x += 4 * V::kBytes)
        V::PutNibbleBytes(out + x / 8, bytes(in + x / 2), bytes(in + x / 2 + V::kBytes));
    return x;
}

// A column byte takes row k into bit 7 - k: doubling what is gathered and
// adding 1 where row k prints (subtracting the 0xFF mask), for k = 0 to 7.
template <class V>
inline typename V::T AddRow(typename V::T acc, typename V::T printed) {
    return V::Sub8(V::Add8(acc, acc), printed);
}

// Column groups from column x on, kBytes (8 bits) or 2 * kBytes (4 bits)
// columns a round.
template <class V>
size_t Column8Blocks(const Lookup<V>& t, const unsigned char* const rows[8], unsigned char* out, size_t step,
                     size_t columns, size_t x) {
    for (; x + V::kBytes <= columns; x += V::kBytes) {
        typename V::T acc = V::Zero();
        for (int k = 0; k < 8; ++k) acc = AddRow<V>(acc, Printed8<V>(V::Load(rows[k] + x), t));
        V::Put(out + x * step, step, acc, x + V::kBytes < columns);
    }
    return x;
}

template <class V>
size_t Column4Blocks(const Lookup<V>& t, const unsigned char* const rows[8], unsigned char* out, size_t step,
                     size_t columns, size_t x) {
    for (; x + 2 * V::kBytes <= columns; x += 2 * V::kBytes) {
        typename V::T left = V::Zero(), right = V::Zero();
        for (int k = 0; k < 8; ++k) {
            const typename V::T v = V::Spread(V::Load(rows[k] + x / 2));
            const typename V::T low = PrintedLow4<V>(v, t), high = PrintedHigh4<V>(v, t);
            // Pixel 2j is the high nibble of byte j.
            left = AddRow<V>(left, V::Low8(high, low));
            right = AddRow<V>(right, V::High8(high, low));
        }
        const bool room = x + 2 * V::kBytes < columns;
        V::Put(out + x * step, step, left, room);
        V::Put(out + (x + V::kBytes) * step, step, right, room);
    }
    return x;
}

// Whole bands of `groups` full groups (see Table::band8), from column x on.
template <class V>
size_t Band8Blocks(const Lookup<V>& t, const unsigned char* const* rows, size_t groups, unsigned char* out,
                   size_t columns, size_t x) {
    if (!V::CanPutGroups(groups)) return x;
    for (; x + V::kBytes <= columns; x += V::kBytes) {
        typename V::T acc[3];
        for (size_t k = 0; k < groups; ++k) {
            acc[k] = V::Zero();
            for (int r = 0; r < 8; ++r) acc[k] = AddRow<V>(acc[k], Printed8<V>(V::Load(rows[8 * k + r] + x), t));
        }
        V::PutGroups(out + x * groups, acc, groups);
    }
    return x;
}

template <class V>
size_t Band4Blocks(const Lookup<V>& t, const unsigned char* const* rows, size_t groups, unsigned char* out,
                   size_t columns, size_t x) {
    if (!V::CanPutGroups(groups)) return x;
    for (; x + 2 * V::kBytes <= columns; x += 2 * V::kBytes) {
        typename V::T left[3], right[3];
        for (size_t k = 0; k < groups; ++k) {
            left[k] = right[k] = V::Zero();
            for (int r = 0; r < 8; ++r) {
                const typename V::T v = V::Spread(V::Load(rows[8 * k + r] + x / 2));
                const typename V::T low = PrintedLow4<V>(v, t), high = PrintedHigh4<V>(v, t);
                left[k] = AddRow<V>(left[k], V::Low8(high, low));
                right[k] = AddRow<V>(right[k], V::High8(high, low));
            }
        }
        V::PutGroups(out + x * groups, left, groups);
        V::PutGroups(out + (x + V::kBytes) * groups, right, groups);
    }
    return x;
}

}  // namespace
}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric

#endif
