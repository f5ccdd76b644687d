// Internal: the thin 256-bit operations that the AVX2 kernels of every
// layer share, as Vector128.h beside it does on 128 bits.
#ifndef TOLVARIC_SCALE_KERNELS_VECTOR256_H
#define TOLVARIC_SCALE_KERNELS_VECTOR256_H

#include <immintrin.h>

#include <cstddef>

namespace tolvaric {
namespace vectors {
namespace {

struct Vector256 {
    using T = __m256i;
    static constexpr std::size_t kBytes = 32;

    static T Load(const void* p) { return _mm256_loadu_si256(static_cast<const T*>(p)); }
    static void Store(void* p, T v) { _mm256_storeu_si256(static_cast<T*>(p), v); }
    static T Zero() { return _mm256_setzero_si256(); }
    static T Set8(int byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
    static T Set16(int word) { return _mm256_set1_epi16(static_cast<short>(word)); }
    static T Set32(int dword) { return _mm256_set1_epi32(dword); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }  // ~a & b
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
    static T Add8(T a, T b) { return _mm256_add_epi8(a, b); }
    static T Sub8(T a, T b) { return _mm256_sub_epi8(a, b); }
    static T Equal8(T a, T b) { return _mm256_cmpeq_epi8(a, b); }
    static unsigned MoveMask(T v) { return static_cast<unsigned>(_mm256_movemask_epi8(v)); }
};

}  // namespace
}  // namespace vectors
}  // namespace tolvaric

#endif
