// Internal: 128-bit blocks of the 4- and 8-bit kernels, for the files
// compiled for SSSE3 or above; internal linkage on purpose, as in
// Sse2Blocks.h. A pixel value is classified by byte shuffles of the
// conversion's DotMasks: a 16-entry table for 4 bits; for 8 bits the
// 256-bit set as two 16-byte tables and the bit within the byte.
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

struct Lookup128 {
    __m128i low, high, four, bit;
    explicit Lookup128(const DotMasks& m)
        : low(Load16(m.eight[0])), high(Load16(m.eight[1])), four(Load16(m.four)),
          bit(_mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128)) {}
    Lookup128(__m128i l, __m128i h, __m128i f, __m128i b) : low(l), high(h), four(f), bit(b) {}
};

// Raster bytes of 4-bit rows: each row byte becomes its two dots as a
// number 0 to 3 (2 for the high nibble, 1 for the low one), and four such
// numbers make an output byte by two multiply-adds, weights 64, 16, 4, 1:
// cheaper than spreading the dots one a byte for movemask.
inline __m128i Dots4(__m128i v, __m128i high2, __m128i low1) {
    const __m128i nibbles = _mm_set1_epi8(0x0F);
    return _mm_or_si128(_mm_shuffle_epi8(high2, _mm_and_si128(_mm_srli_epi16(v, 4), nibbles)),
                        _mm_shuffle_epi8(low1, _mm_and_si128(v, nibbles)));
}
inline __m128i Pack4(__m128i dots) {
    const __m128i words = _mm_maddubs_epi16(dots, _mm_set1_epi32(0x01041040));
    return _mm_madd_epi16(words, _mm_set1_epi16(1));  // one output byte in each 32-bit lane
}

// 0xFF for each byte of v whose 8-bit value prints. A shuffle index with
// bit 7 set gives 0, so each table answers only for its own half.
inline __m128i Printed8(__m128i v, const Lookup128& t) {
    const __m128i index = _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0x8F)));
    const __m128i byte = _mm_or_si128(_mm_shuffle_epi8(t.low, index),
                                      _mm_shuffle_epi8(t.high, _mm_xor_si128(index, _mm_set1_epi8(static_cast<char>(0x80)))));
    const __m128i bit = _mm_shuffle_epi8(t.bit, _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F)));
    return _mm_cmpeq_epi8(_mm_and_si128(byte, bit), bit);
}

// 0xFF for each nibble that prints: the low nibbles and the high ones.
inline __m128i Printed4Low(__m128i v, const Lookup128& t) {
    return _mm_shuffle_epi8(t.four, _mm_and_si128(v, _mm_set1_epi8(0x0F)));
}
inline __m128i Printed4High(__m128i v, const Lookup128& t) {
    return _mm_shuffle_epi8(t.four, _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F)));
}

// The byte mask's top bits, which movemask gathers with byte 0 in bit 0,
// must come out with the first dot in bit 7: the pixels of each output byte
// are reversed first.
inline __m128i Reverse8(__m128i v) {
    return _mm_shuffle_epi8(v, _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8));
}

// The hosts are little-endian: movemask's bit 0 goes to the first byte.
inline void PutBits16(unsigned char* out, unsigned bits) {
    const auto v = static_cast<uint16_t>(bits);
    std::memcpy(out, &v, 2);
}

// Raster rows from pixel x on, 16 (8 bits) or 32 (4 bits) pixels a block;
// return the pixel reached.
inline size_t Raster8Blocks(const Lookup128& t, const unsigned char* in, unsigned char* out, size_t pixels, size_t x) {
    for (; x + 16 <= pixels; x += 16)
        PutBits16(out + x / 8, static_cast<unsigned>(_mm_movemask_epi8(Printed8(Reverse8(Load16(in + x)), t))));
    return x;
}

inline size_t Raster4Blocks(const Lookup128& t, const unsigned char* in, unsigned char* out, size_t pixels, size_t x) {
    const __m128i high2 = _mm_and_si128(t.four, _mm_set1_epi8(2)), low1 = _mm_and_si128(t.four, _mm_set1_epi8(1));
    for (; x + 64 <= pixels; x += 64) {
        const __m128i a = Pack4(Dots4(Load16(in + x / 2), high2, low1));
        const __m128i b = Pack4(Dots4(Load16(in + x / 2 + 16), high2, low1));
        const __m128i bytes = _mm_packs_epi32(a, b);  // lanes below 256: no saturation
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x / 8), _mm_packus_epi16(bytes, bytes));
    }
    if (x + 32 <= pixels) {
        const __m128i a = Pack4(Dots4(Load16(in + x / 2), high2, low1));
        const __m128i bytes = _mm_packs_epi32(a, a);
        const auto four = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(bytes, bytes)));
        std::memcpy(out + x / 8, &four, 4);
        x += 32;
    }
    return x;
}

// A column byte takes row k into bit 7 - k: doubling what is gathered and
// adding 1 where row k prints (subtracting the 0xFF mask), for k = 0 to 7.
inline __m128i AddRow(__m128i acc, __m128i printed) { return _mm_sub_epi8(_mm_add_epi8(acc, acc), printed); }

// Column groups from column x on, 16 (8 bits) or 32 (4 bits) columns a block.
inline size_t Column8Blocks(const Lookup128& t, const unsigned char* const rows[8], unsigned char* out, size_t step,
                            size_t columns, size_t x) {
    for (; x + 16 <= columns; x += 16) {
        __m128i acc = _mm_setzero_si128();
        for (int k = 0; k < 8; ++k) acc = AddRow(acc, Printed8(Load16(rows[k] + x), t));
        Put16(out + x * step, step, acc);
    }
    return x;
}

inline size_t Column4Blocks(const Lookup128& t, const unsigned char* const rows[8], unsigned char* out, size_t step,
                            size_t columns, size_t x) {
    for (; x + 32 <= columns; x += 32) {
        __m128i left = _mm_setzero_si128(), right = _mm_setzero_si128();
        for (int k = 0; k < 8; ++k) {
            const __m128i v = Load16(rows[k] + x / 2);
            const __m128i low = Printed4Low(v, t), high = Printed4High(v, t);
            // Pixel 2j is the high nibble of byte j.
            left = AddRow(left, _mm_unpacklo_epi8(high, low));
            right = AddRow(right, _mm_unpackhi_epi8(high, low));
        }
        Put16(out + x * step, step, left);
        Put16(out + (x + 16) * step, step, right);
    }
    return x;
}

}  // namespace
}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric

#endif
