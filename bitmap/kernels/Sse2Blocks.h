// Internal: the kernels written once over a vector type V (the 128-bit one
// here, V256 in Avx2.cpp), with the ones that SSE2 can do: the 1-bit row
// copy and the 1-bit column transposes, and the stores of column bytes.
//
// Everything here has internal linkage on purpose: each including file gets
// its own copy, compiled for its own instruction set, which the linker
// cannot merge with another file's copy and then run on a processor
// without that set.
#ifndef TOLVARIC_BITMAP_KERNELS_SSE2BLOCKS_H
#define TOLVARIC_BITMAP_KERNELS_SSE2BLOCKS_H

#include <emmintrin.h>

#include <cstddef>

#include "scale/kernels/Vector128.h"

namespace tolvaric {
namespace conv {
namespace kernels {
namespace {

// The operations the kernels use, on 16 bytes: the shared ones and these.
struct V128 : vectors::Vector128 {
    static T LoadHalf(const unsigned char* p) { return _mm_loadl_epi64(reinterpret_cast<const T*>(p)); }
    static T Table(const unsigned char* sixteen) { return Load(sixteen); }
    template <int N> static T ShiftRight16(T v) { return _mm_srli_epi16(v, N); }
    template <int N> static T ShiftLeft16(T v) { return _mm_slli_epi16(v, N); }
    static T Low8(T a, T b) { return _mm_unpacklo_epi8(a, b); }
    static T High8(T a, T b) { return _mm_unpackhi_epi8(a, b); }
    static T Low16(T a, T b) { return _mm_unpacklo_epi16(a, b); }
    static T High16(T a, T b) { return _mm_unpackhi_epi16(a, b); }
    static T Low32(T a, T b) { return _mm_unpacklo_epi32(a, b); }
    static T High32(T a, T b) { return _mm_unpackhi_epi32(a, b); }
    // Unpacks of the low and the high bytes of the result run in order (see V256).
    static T Spread(T v) { return v; }

    // Sixteen column bytes to out[0], out[step], ...; the bytes between are
    // kept. With `room` the band goes on past out[15 * step + step - 1], so
    // a step of 2 may rewrite whole vectors, keeping the other bytes.
    static void Put(unsigned char* out, size_t step, T v, bool room) {
        if (step == 1) return Store(out, v);
        if (step == 2 && room) {
            const T odd = Set16(0xFF00);
            Store(out, Or(And(Load(out), odd), Low8(v, Zero())));
            Store(out + 16, Or(And(Load(out + 16), odd), High8(v, Zero())));
            return;
        }
        Scatter(out, step, v);
    }
    static void Scatter(unsigned char* out, size_t step, T v) {
        alignas(16) unsigned char bytes[16];
        _mm_store_si128(reinterpret_cast<T*>(bytes), v);
        for (size_t i = 0; i < 16; ++i) out[i * step] = bytes[i];
    }
    // The first `count` vectors of a 1-bit block (see Column1Blocks), in order.
    static void PutBlock(unsigned char* out, size_t step, const T c[8], size_t count, bool room) {
        for (size_t i = 0; i < count; ++i) Put(out + 16 * i * step, step, c[i], room);
    }

    // The column bytes of 16 columns of each of `groups` groups, interleaved
    // (see Table::band8), where CanPutGroups says this level can.
    static bool CanPutGroups(size_t groups) { return groups == 2; }
    static void PutGroups(unsigned char* out, const T* g, size_t) { PutPairs<V128>(out, g[0], g[1]); }
    // c[k] is group k's 1-bit block (see Column1Blocks), its first `count` vectors.
    static void PutBlockGroups(unsigned char* out, const T (*c)[8], size_t groups, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const T g[3] = {c[0][i], c[1][i], groups > 2 ? c[2][i] : c[1][i]};
            PutGroups(out + 16 * i * groups, g, groups);
        }
    }

    template <class V>
    static void PutPairs(unsigned char* out, typename V::T a, typename V::T b) {
        a = V::Spread(a);
        b = V::Spread(b);
        V::Store(out, V::Low8(a, b));
        V::Store(out + V::kBytes, V::High8(a, b));
    }
};

// row(in, out) for each band row of a raster kernel (see Table::raster8);
// returns what the last call returned, the same for every row.
template <class RowKernel>
size_t EachRow(const unsigned char* bottom, size_t stride, size_t rows, unsigned char* out, size_t bytesPerRow,
               RowKernel row) {
    size_t done = 0;
    for (size_t r = rows; r-- > 0; bottom += stride) done = row(bottom, out + r * bytesPerRow);
    return done;
}

// 8 bytes, for the end of a 1-bit row copied 16 bytes at a time.
struct V64 {
    using T = __m128i;
    static constexpr size_t kBytes = 8;
    static T Load(const unsigned char* p) { return _mm_loadl_epi64(reinterpret_cast<const T*>(p)); }
    static void Store(unsigned char* p, T v) { _mm_storel_epi64(reinterpret_cast<T*>(p), v); }
    static T Set8(int byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
    static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
};

// 0xFF at byte 31 alone: from byte 32 - kBytes on, the last byte of a vector.
alignas(64) constexpr unsigned char kEndByte[64] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF};

// What a 1-bit row copy does to each block: XOR with the flip, and for the
// block that ends the row an AND that keeps the dots within the width.
template <class V>
struct CopyFlip {
    typename V::T flip, keep;
    CopyFlip(unsigned char f, unsigned char last)
        : flip(V::Set8(f)),
          keep(V::Xor(V::Set8(0xFF), V::And(V::Load(kEndByte + 32 - V::kBytes), V::Set8(static_cast<unsigned char>(~last))))) {}
    void Block(const unsigned char* in, unsigned char* out) const { V::Store(out, V::Xor(V::Load(in), flip)); }
    void End(const unsigned char* in, unsigned char* out) const {
        V::Store(out, V::And(V::Xor(V::Load(in), flip), keep));
    }
};

// The rows of a 1-bit band, as Table::copy1 takes them.
struct BitRows {
    const unsigned char* bottom;
    size_t stride, rows;
    unsigned char* out;
    size_t bytesPerRow, bytes;
};

// How a row (of at least W::kBytes bytes) is cut: Full blocks of W from its
// start (0: as many as fit), then one block that ends the row and overlaps
// the one before, rather than a loop of bytes. kNoEnd: the last full block
// ends it; kNarrow: a block of N, half of W, is enough.
enum RowEnd { kNoEnd, kNarrow, kWide };

// Every row of the band cut the same way, so that the loop over rows holds
// no branch: rows are short (72 bytes on a receipt), and a loop over each
// row's blocks costs as much as the bytes. The band's top row first: the
// stored rows then come down through memory as the band goes up, two
// streams that the prefetchers follow.
template <class W, class N, int Full, RowEnd End>
void CopyRowsCut(const BitRows& b, const CopyFlip<W>& w, const CopyFlip<N>& n) {
    const size_t full = Full > 0 ? static_cast<size_t>(Full) : b.bytes / W::kBytes;
    const size_t lastFull = (full - 1) * W::kBytes;
    for (size_t r = 0; r < b.rows; ++r) {
        const unsigned char* in = b.bottom + (b.rows - 1 - r) * b.stride;
        unsigned char* o = b.out + r * b.bytesPerRow;
        for (size_t k = 0; k + 1 < full; ++k) w.Block(in + k * W::kBytes, o + k * W::kBytes);
        if (End == kNoEnd) {
            w.End(in + lastFull, o + lastFull);
        } else {
            w.Block(in + lastFull, o + lastFull);
            if (End == kNarrow) n.End(in + b.bytes - N::kBytes, o + b.bytes - N::kBytes);
            else w.End(in + b.bytes - W::kBytes, o + b.bytes - W::kBytes);
        }
    }
}

template <class W, class N, int Full>
void CopyRowsEnd(const BitRows& b, const CopyFlip<W>& w, const CopyFlip<N>& n) {
    const size_t rest = b.bytes % W::kBytes;
    if (rest == 0) CopyRowsCut<W, N, Full, kNoEnd>(b, w, n);
    else if (rest <= N::kBytes) CopyRowsCut<W, N, Full, kNarrow>(b, w, n);
    else CopyRowsCut<W, N, Full, kWide>(b, w, n);
}

// Rows of at least W::kBytes bytes, the cut chosen once for the band: rows
// of up to five blocks (1280 dots, with W of 32 bytes) each have a loop of
// their own; longer ones loop over their blocks. Returns the bytes done
// of each row, all of them.
template <class W, class N>
size_t CopyRows(const BitRows& b, unsigned char flip, unsigned char last) {
    const CopyFlip<W> w(flip, last);
    const CopyFlip<N> n(flip, last);
    switch (b.bytes / W::kBytes) {
    case 1: CopyRowsEnd<W, N, 1>(b, w, n); break;
    case 2: CopyRowsEnd<W, N, 2>(b, w, n); break;
    case 3: CopyRowsEnd<W, N, 3>(b, w, n); break;
    case 4: CopyRowsEnd<W, N, 4>(b, w, n); break;
    case 5: CopyRowsEnd<W, N, 5>(b, w, n); break;
    default: CopyRowsEnd<W, N, 0>(b, w, n); break;
    }
    return b.bytes;
}

// Column bytes of 1-bit rows are 8 x 8 transposes: the eight row bytes at
// one offset hold row k in byte k and column i in bit 7 - i; the eight
// column bytes want column i in byte i and row k in bit 7 - k. Seen as one
// 64-bit word, bit 8k + 7 - i goes to 8i + 7 - k: three exchanges of bit
// pairs (rows k and k + 1, bits b and b + 1 for even k and b; rows k and
// k + 2, bits b and b + 2; rows k and k + 4, bits b and b + 4). Each is done
// between two whole rows, before the unpacks that gather the words, so one
// exchange serves every column byte of both rows.
template <class V, int Shift>
inline void Exchange(typename V::T& low, typename V::T& high, int lowBits) {
    const typename V::T t = V::And(V::Xor(V::template ShiftRight16<Shift>(high), low), V::Set8(lowBits));
    low = V::Xor(low, t);
    high = V::Xor(high, V::template ShiftLeft16<Shift>(t));
}

// Row bytes j to j + kBytes - 1 of eight rows, XORed with flip, to the
// column bytes of their 8 * kBytes columns: c[i] holds those of row bytes
// 2i and 2i + 1 (in each 16-byte half of V). With Half (128 bits only)
// only 8 row bytes are read, and c[0] to c[3] hold their columns.
template <class V, bool Half>
void TransposeRows(const unsigned char* const rows[8], size_t j, typename V::T flip, typename V::T c[8]) {
    using T = typename V::T;
    T r[8];
    for (int k = 0; k < 8; ++k) {
        if constexpr (Half)
            r[k] = V::Xor(V::LoadHalf(rows[k] + j), flip);
        else
            r[k] = V::Xor(V::Load(rows[k] + j), flip);
    }
    for (int k = 0; k < 8; k += 2) Exchange<V, 1>(r[k], r[k + 1], 0x55);
    // With Half the high halves are empty: only what gathers the low ones is done.
    constexpr int kParts = Half ? 1 : 2;
    T a[8], b[8];
    for (int h = 0; h < kParts; ++h)
        for (int k = 0; k < 8; k += 2) a[k / 2 * 2 + h] = h ? V::High8(r[k], r[k + 1]) : V::Low8(r[k], r[k + 1]);
    // a[0], a[2] hold rows 0 and 1, 2 and 3 at the same places; likewise the others.
    for (int h = 0; h < kParts; ++h) {
        Exchange<V, 2>(a[h], a[2 + h], 0x33);
        Exchange<V, 2>(a[4 + h], a[6 + h], 0x33);
    }
    for (int h = 0; h < kParts; ++h)
        for (int q = 0; q < 2; ++q) {
            b[2 * h + 4 * q] = V::Low16(a[h + 4 * q], a[h + 4 * q + 2]);
            b[2 * h + 4 * q + 1] = V::High16(a[h + 4 * q], a[h + 4 * q + 2]);
        }
    for (int k = 0; k < 2 * kParts; ++k) Exchange<V, 4>(b[k], b[k + 4], 0x0F);
    for (int k = 0; k < 2 * kParts; ++k) {
        c[2 * k] = V::Low32(b[k], b[k + 4]);
        c[2 * k + 1] = V::High32(b[k], b[k + 4]);
    }
}

// 1-bit column groups from row byte j on; returns the row bytes done.
template <class V>
size_t Column1Blocks(const unsigned char* const rows[8], unsigned char flip, unsigned char* out, size_t step,
                     size_t columns, size_t j) {
    const size_t bytes = columns / 8;
    const typename V::T f = V::Set8(flip);
    typename V::T c[8];
    for (; j + V::kBytes <= bytes; j += V::kBytes) {
        TransposeRows<V, false>(rows, j, f, c);
        V::PutBlock(out + 8 * j * step, step, c, 8, 8 * (j + V::kBytes) < columns);
    }
    return j;
}

// A band of `groups` full groups of 1-bit rows (see Table::band1) from row
// byte j on; returns the row bytes done.
template <class V>
size_t Band1Blocks(const unsigned char* const* rows, unsigned char flip, size_t groups, unsigned char* out,
                   size_t columns, size_t j) {
    if (!V::CanPutGroups(groups)) return j;
    const typename V::T f = V::Set8(flip);
    typename V::T c[3][8];
    for (; j + V::kBytes <= columns / 8; j += V::kBytes) {
        for (size_t k = 0; k < groups; ++k) TransposeRows<V, false>(rows + 8 * k, j, f, c[k]);
        V::PutBlockGroups(out + 8 * j * groups, c, groups, 8);
    }
    return j;
}

// The same for the 8 row bytes from j on, when there are as many (128 bits only).
template <class V>
size_t Band1Half(const unsigned char* const* rows, unsigned char flip, size_t groups, unsigned char* out,
                 size_t columns, size_t j) {
    if (!V::CanPutGroups(groups) || j + 8 > columns / 8) return j;
    typename V::T c[3][8];
    for (size_t k = 0; k < groups; ++k) TransposeRows<V, true>(rows + 8 * k, j, V::Set8(flip), c[k]);
    V::PutBlockGroups(out + 8 * j * groups, c, groups, 4);
    return j + 8;
}

// The 8 row bytes from j on, when there are as many (128 bits only).
template <class V>
size_t Column1Half(const unsigned char* const rows[8], unsigned char flip, unsigned char* out, size_t step,
                   size_t columns, size_t j) {
    if (j + 8 > columns / 8) return j;
    typename V::T c[8];
    TransposeRows<V, true>(rows, j, V::Set8(flip), c);
    V::PutBlock(out + 8 * j * step, step, c, 4, 8 * (j + 8) < columns);
    return j + 8;
}

}  // namespace
}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric

#endif
