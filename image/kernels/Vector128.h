// Internal: the 128-bit operations of the picture kernels, SSE2 alone, over
// the shared ones (scale/kernels/Vector128.h); Ssse3.cpp replaces the byte
// shuffles, and V256 in Avx2.cpp has the same members on 256 bits. The kernels in Algorithms.h are written once over
// such a type.
//
// Everything here has internal linkage on purpose: each including file gets
// its own copy, compiled for its own instruction set, which the linker
// cannot merge with another file's copy and then run on a processor
// without that set.
#ifndef TOLVARIC_IMAGE_KERNELS_VECTOR128_H
#define TOLVARIC_IMAGE_KERNELS_VECTOR128_H

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scale/kernels/Vector128.h"

namespace tolvaric {
namespace image {
namespace kernels {
namespace {

struct V128 : vectors::Vector128 {
    static constexpr int kLanes = 4;  // of 32 bits

    static T Add(T a, T b) { return _mm_add_epi32(a, b); }
    static T Sub(T a, T b) { return _mm_sub_epi32(a, b); }
    static T Greater(T a, T b) { return _mm_cmpgt_epi32(a, b); }
    template <int N> static T ShiftLeft(T v) { return _mm_slli_epi32(v, N); }
    template <int N> static T ShiftRightSigned(T v) { return _mm_srai_epi32(v, N); }
    static T MultiplyAdd16(T a, T b) { return _mm_madd_epi16(a, b); }
    // The lanes' signs, lane k in bit k.
    static int Signs(T v) { return _mm_movemask_ps(_mm_castsi128_ps(v)); }

    // kLanes bytes, zero-extended to one lane each.
    static T Widen(const unsigned char* p) {
        int word;
        std::memcpy(&word, p, 4);
        const T zero = Zero();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
    }
    // Lane k takes lane k - 1; lane 0 takes `first`.
    static T Up(T v, std::int32_t first) { return Or(_mm_slli_si128(v, 4), _mm_cvtsi32_si128(first)); }
    // a where the mask's bytes are set, b elsewhere.
    static T Select(T mask, T a, T b) { return Or(And(mask, a), AndNot(mask, b)); }
    // Lanes between 0 and 255. SSE2 has no 32-bit minimum and maximum, but
    // the 16-bit ones, and the lanes fit in 16 bits.
    static T Clamp255(T v) {
        const T w = _mm_packs_epi32(v, v);
        const T c = _mm_min_epi16(_mm_max_epi16(w, Zero()), _mm_set1_epi16(255));
        return _mm_unpacklo_epi16(c, Zero());
    }
    // lo | hi << 16, both between 0 and 255.
    static T Pair16(T lo, T hi) { return Or(lo, _mm_slli_epi32(hi, 16)); }

    // Bytes: the bit of `count` (0 to 7) of each into its bit 7.
    static T BitToTop(T v, int count) { return _mm_sll_epi16(v, _mm_cvtsi32_si128(7 - count)); }
    // Bytes: the bit of `count` of each into bit 0, the others cleared.
    static T BitToBottom(T v, int count) { return And(_mm_srl_epi16(v, _mm_cvtsi32_si128(count)), Set8(1)); }
    // The bytes of each group of eight in reverse order, so that MoveMask
    // puts the first one in the top bit of its byte, as dots are stored.
    static T Reverse8(T v) {
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B);
        return Or(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    }
    // Unsigned bytes a <= b, as 0xFF.
    static T AtMost8(T a, T b) { return _mm_cmpeq_epi8(_mm_min_epu8(a, b), a); }
    // MoveMask as the dot bytes of kBytes pixels.
    static void StoreDots(unsigned char* out, unsigned bits) {
        out[0] = static_cast<unsigned char>(bits);
        out[1] = static_cast<unsigned char>(bits >> 8);
    }

    // 16 steps of the skewed rows: out[16 * s + ... ] hold, for step s,
    // byte s of each of the four rows, row k at out[4 * s + k].
    static void Transpose16(const unsigned char* const rows[kLanes], unsigned char* out) {
        const T r0 = Load(rows[0]), r1 = Load(rows[1]), r2 = Load(rows[2]), r3 = Load(rows[3]);
        const T a0 = _mm_unpacklo_epi8(r0, r1), a1 = _mm_unpackhi_epi8(r0, r1);
        const T b0 = _mm_unpacklo_epi8(r2, r3), b1 = _mm_unpackhi_epi8(r2, r3);
        Store(out, _mm_unpacklo_epi16(a0, b0));
        Store(out + 16, _mm_unpackhi_epi16(a0, b0));
        Store(out + 32, _mm_unpacklo_epi16(a1, b1));
        Store(out + 48, _mm_unpackhi_epi16(a1, b1));
    }
};

// Pixels 0 to 3 of bytes 0 to 11 as 32-bit lanes R, G, B, 0.
inline __m128i Spread(__m128i v) {
    const __m128i low3 = _mm_setr_epi32(0xFFFFFF, 0, 0, 0);
    __m128i p = _mm_and_si128(v, low3);
    p = _mm_or_si128(p, _mm_and_si128(_mm_slli_si128(v, 1), _mm_slli_si128(low3, 4)));
    p = _mm_or_si128(p, _mm_and_si128(_mm_slli_si128(v, 2), _mm_slli_si128(low3, 8)));
    return _mm_or_si128(p, _mm_and_si128(_mm_slli_si128(v, 3), _mm_slli_si128(low3, 12)));
}

// R x 19595 + G x 38470 + B x 7471 of lanes R, G, B, 0. The green weight
// does not fit a signed 16-bit factor, so green is counted twice:
// 38470 = 32767 + 5703.
inline __m128i LightnessSum(__m128i p) {
    const __m128i rb = _mm_and_si128(p, _mm_set1_epi32(0x00FF00FF));
    const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0xFF));
    return _mm_add_epi32(_mm_madd_epi16(rb, _mm_set1_epi32(7471 << 16 | 19595)),
                         _mm_madd_epi16(_mm_or_si128(g, _mm_slli_epi32(g, 16)), _mm_set1_epi32(5703 << 16 | 32767)));
}

// Two doubles a vector, for the family split's choice, which must round as
// the scalar code does.
struct D128 {
    using T = __m128d;
    static constexpr int kLanes = 2, kSlack = 0;
    static T Set(double v) { return _mm_set1_pd(v); }
    static void Unpack(const unsigned char* p, T v[3], T& sum) {
        for (int c = 0; c < 3; ++c) v[c] = _mm_setr_pd(p[c], p[3 + c]);
        sum = _mm_setr_pd(p[0] * 19595 + p[1] * 38470 + p[2] * 7471, p[3] * 19595 + p[4] * 38470 + p[5] * 7471);
    }
    static T Add(T a, T b) { return _mm_add_pd(a, b); }
    static T Sub(T a, T b) { return _mm_sub_pd(a, b); }
    static T Mul(T a, T b) { return _mm_mul_pd(a, b); }
    static T Less(T a, T b) { return _mm_cmplt_pd(a, b); }
    static T NotLess(T a, T b) { return _mm_cmpge_pd(a, b); }
    static T Select(T mask, T a, T b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
    static int Signs(T v) { return _mm_movemask_pd(v); }
};

// Four floats a vector, for the family split's first, rough choice.
struct F128 {
    using T = __m128;
    static constexpr int kLanes = 4, kSlack = 2;  // a load of 16 bytes for 12
    static T Set(double v) { return _mm_set1_ps(static_cast<float>(v)); }
    // Pixel k's red, green and blue into lane k, and from there one
    // channel a lane, and the lightness sum.
    static void Unpack(const unsigned char* p, T v[3], T& sum) {
        Split(Spread(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), v, sum);
    }
    // Lanes R, G, B, 0 into the channels and the lightness sum.
    static void Split(__m128i q, T v[3], T& sum) {
        const __m128i byte = _mm_set1_epi32(0xFF);
        v[0] = _mm_cvtepi32_ps(_mm_and_si128(q, byte));
        v[1] = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(q, 8), byte));
        v[2] = _mm_cvtepi32_ps(_mm_srli_epi32(q, 16));
        sum = _mm_cvtepi32_ps(LightnessSum(q));
    }
    static T Add(T a, T b) { return _mm_add_ps(a, b); }
    static T Sub(T a, T b) { return _mm_sub_ps(a, b); }
    static T Mul(T a, T b) { return _mm_mul_ps(a, b); }
    static T And(T a, T b) { return _mm_and_ps(a, b); }
    static T Less(T a, T b) { return _mm_cmplt_ps(a, b); }
    static T NotLess(T a, T b) { return _mm_cmpge_ps(a, b); }
    static T Select(T mask, T a, T b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
    static int Signs(T v) { return _mm_movemask_ps(v); }
};

}  // namespace
}  // namespace kernels
}  // namespace image
}  // namespace tolvaric

#endif
