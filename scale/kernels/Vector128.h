// Internal: the thin 128-bit operations that the vector kernels of every
// layer share (SSE2); each layer's kernels add their own to them. Here,
// the lowest layer with kernels, so that the layers above include it
// downward.
//
// Everything here has internal linkage on purpose: each including file gets
// its own copy, compiled for its own instruction set, which the linker
// cannot merge with another file's copy and then run on a processor
// without that set.
#ifndef TOLVARIC_SCALE_KERNELS_VECTOR128_H
#define TOLVARIC_SCALE_KERNELS_VECTOR128_H

#include <emmintrin.h>

#include <cstddef>

namespace tolvaric {
namespace vectors {
namespace {

struct Vector128 {
    using T = __m128i;
    static constexpr std::size_t kBytes = 16;

    static T Load(const void* p) { return _mm_loadu_si128(static_cast<const T*>(p)); }
    static void Store(void* p, T v) { _mm_storeu_si128(static_cast<T*>(p), v); }
    static T Zero() { return _mm_setzero_si128(); }
    static T Set8(int byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
    static T Set16(int word) { return _mm_set1_epi16(static_cast<short>(word)); }
    static T Set32(int dword) { return _mm_set1_epi32(dword); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }  // ~a & b
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
    static T Add8(T a, T b) { return _mm_add_epi8(a, b); }
    static T Sub8(T a, T b) { return _mm_sub_epi8(a, b); }
    static T Equal8(T a, T b) { return _mm_cmpeq_epi8(a, b); }
    // The top bit of each byte, byte 0 in bit 0.
    static unsigned MoveMask(T v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
};

}  // namespace
}  // namespace vectors
}  // namespace tolvaric

#endif
