// Internal: 128-bit blocks of the 1-bit kernels, for the files compiled for
// SSE2 or above. Everything here has internal linkage on purpose: each
// including file gets its own copy, compiled for its own instruction set,
// which the linker cannot merge with another file's.
#ifndef TOLVARIC_BITMAP_KERNELS_SSE2BLOCKS_H
#define TOLVARIC_BITMAP_KERNELS_SSE2BLOCKS_H

#include <emmintrin.h>

#include <cstddef>

namespace tolvaric {
namespace conv {
namespace kernels {
namespace {

inline __m128i Load16(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load8(const unsigned char* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(unsigned char* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Sixteen column bytes to out[0], out[step], ...; the bytes between are kept.
inline void Put16(unsigned char* out, size_t step, __m128i v) {
    if (step == 1) return Store16(out, v);
    alignas(16) unsigned char bytes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), v);
    for (int i = 0; i < 16; ++i) out[static_cast<size_t>(i) * step] = bytes[i];
}

// 1-bit rows from byte `from` on, XORed with flip, by 16-byte blocks; the
// last block overlaps the one before instead of a loop of bytes. Returns
// the bytes done: all of them, or `from` when fewer than 16 remain.
inline size_t CopyBlocks16(const unsigned char* in, unsigned char* out, size_t bytes, unsigned char flip, size_t from) {
    if (bytes < from + 16) return from;
    const __m128i f = _mm_set1_epi8(static_cast<char>(flip));
    size_t i = from;
    for (; i + 16 <= bytes; i += 16) Store16(out + i, _mm_xor_si128(Load16(in + i), f));
    if (i < bytes) Store16(out + bytes - 16, _mm_xor_si128(Load16(in + bytes - 16), f));
    return bytes;
}

// An 8 x 8 block of dots in each 64-bit lane: row k in byte k, column i in
// bit 7 - i becomes column i in byte i, row k in bit 7 - k. Bit 8k + 7 - i
// goes to 8i + 7 - k: three exchanges of bit pairs of the position (5 with
// 2, 4 with 1, 3 with 0, each pair complemented), each a shift of 36, 18, 9.
template <int Shift>
inline __m128i Exchange(__m128i x, long long lowBits) {
    const __m128i m = _mm_set1_epi64x(lowBits);
    const __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi64(x, Shift), x), m);
    return _mm_xor_si128(_mm_xor_si128(x, t), _mm_slli_epi64(t, Shift));
}

inline __m128i TransposeBlocks(__m128i x) {
    x = Exchange<36>(x, 0x000000000F0F0F0FLL);
    x = Exchange<18>(x, 0x0000333300003333LL);
    return Exchange<9>(x, 0x0055005500550055LL);
}

// Column bytes j to j + 15 of eight rows: out holds, for each pair of
// column bytes 2i and 2i + 1, a vector with their eight row bytes each.
inline void GatherRows16(const unsigned char* const rows[8], size_t j, __m128i flip, __m128i c[8]) {
    __m128i r[8];
    for (int k = 0; k < 8; ++k) r[k] = _mm_xor_si128(Load16(rows[k] + j), flip);
    const __m128i a0 = _mm_unpacklo_epi8(r[0], r[1]), a1 = _mm_unpackhi_epi8(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi8(r[2], r[3]), a3 = _mm_unpackhi_epi8(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi8(r[4], r[5]), a5 = _mm_unpackhi_epi8(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi8(r[6], r[7]), a7 = _mm_unpackhi_epi8(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi16(a0, a2), b1 = _mm_unpackhi_epi16(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi16(a1, a3), b3 = _mm_unpackhi_epi16(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi16(a4, a6), b5 = _mm_unpackhi_epi16(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi16(a5, a7), b7 = _mm_unpackhi_epi16(a5, a7);
    c[0] = _mm_unpacklo_epi32(b0, b4);
    c[1] = _mm_unpackhi_epi32(b0, b4);
    c[2] = _mm_unpacklo_epi32(b1, b5);
    c[3] = _mm_unpackhi_epi32(b1, b5);
    c[4] = _mm_unpacklo_epi32(b2, b6);
    c[5] = _mm_unpackhi_epi32(b2, b6);
    c[6] = _mm_unpacklo_epi32(b3, b7);
    c[7] = _mm_unpackhi_epi32(b3, b7);
}

// The same for column bytes j to j + 7, into c[0] to c[3].
inline void GatherRows8(const unsigned char* const rows[8], size_t j, __m128i flip, __m128i c[4]) {
    __m128i r[8];
    for (int k = 0; k < 8; ++k) r[k] = _mm_xor_si128(Load8(rows[k] + j), flip);
    const __m128i a0 = _mm_unpacklo_epi8(r[0], r[1]), a2 = _mm_unpacklo_epi8(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi8(r[4], r[5]), a6 = _mm_unpacklo_epi8(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi16(a0, a2), b1 = _mm_unpackhi_epi16(a0, a2);
    const __m128i b4 = _mm_unpacklo_epi16(a4, a6), b5 = _mm_unpackhi_epi16(a4, a6);
    c[0] = _mm_unpacklo_epi32(b0, b4);
    c[1] = _mm_unpackhi_epi32(b0, b4);
    c[2] = _mm_unpacklo_epi32(b1, b5);
    c[3] = _mm_unpackhi_epi32(b1, b5);
}

// 1-bit column groups from column byte j on, by 16 and then 8 column bytes;
// returns the column bytes done.
inline size_t Column1Blocks(const unsigned char* const rows[8], unsigned char flip, unsigned char* out, size_t step,
                            size_t columns, size_t j) {
    const size_t bytes = columns / 8;
    const __m128i f = _mm_set1_epi8(static_cast<char>(flip));
    __m128i c[8];
    for (; j + 16 <= bytes; j += 16) {
        GatherRows16(rows, j, f, c);
        for (int i = 0; i < 8; ++i) Put16(out + (8 * j + 16 * static_cast<size_t>(i)) * step, step, TransposeBlocks(c[i]));
    }
    if (j + 8 <= bytes) {
        GatherRows8(rows, j, f, c);
        for (int i = 0; i < 4; ++i) Put16(out + (8 * j + 16 * static_cast<size_t>(i)) * step, step, TransposeBlocks(c[i]));
        j += 8;
    }
    return j;
}

}  // namespace
}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric

#endif
