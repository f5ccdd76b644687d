// AVX2 kernels: the grey levels and the dots at 256 bits. Byte shuffles
// work within each 16-byte half, so each half takes four pixels of its own
// and the results are put back in order by 32-bit quarters.
#include <immintrin.h>

#include "image/kernels/Algorithms.h"

namespace tolvaric {
namespace image {
namespace kernels {

namespace {

// What Dots needs, on 256 bits.
struct V256 {
    using T = __m256i;
    static constexpr std::size_t kBytes = 32;
    static T Load(const void* p) { return _mm256_loadu_si256(static_cast<const T*>(p)); }
    static T Reverse8(T v) {
        const __m128i groups = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
        return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(groups));
    }
    static T AtMost8(T a, T b) { return _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), a); }
    static unsigned TopBits(T v) { return static_cast<unsigned>(_mm256_movemask_epi8(v)); }
    static void StoreDots(unsigned char* out, unsigned bits) {
        for (int k = 0; k < 4; ++k) out[k] = static_cast<unsigned char>(bits >> (8 * k));
    }
};

// Eight grey levels from pixels 0 to 3 of the low half of v and 4 to 7 of
// the high half, as in Ssse3.cpp (green counted twice: 38470 = 32767 + 5703).
__m256i Grey8(__m256i v) {
    const __m256i redBlue = _mm256_broadcastsi128_si256(_mm_setr_epi8(0, -1, 2, -1, 3, -1, 5, -1, 6, -1, 8, -1, 9, -1, 11, -1));
    const __m256i greens = _mm256_broadcastsi128_si256(_mm_setr_epi8(1, -1, 1, -1, 4, -1, 4, -1, 7, -1, 7, -1, 10, -1, 10, -1));
    const __m256i sum =
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(v, redBlue), _mm256_set1_epi32(7471 << 16 | 19595)),
                         _mm256_madd_epi16(_mm256_shuffle_epi8(v, greens), _mm256_set1_epi32(5703 << 16 | 32767)));
    return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(32768)), 16);
}

// Pixels 8j to 8j + 7: two loads of 16 bytes, 12 bytes apart.
__m256i Pixels8(const unsigned char* p) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

std::size_t Grey(const unsigned char* rgb, std::size_t pixels, unsigned char* grey) {
    std::size_t i = 0;
    // The last load of a block reads 4 bytes past it: two more pixels
    // must follow.
    for (; i + 34 <= pixels; i += 32, rgb += 96) {
        const __m256i a = Grey8(Pixels8(rgb)), b = Grey8(Pixels8(rgb + 24));
        const __m256i c = Grey8(Pixels8(rgb + 48)), d = Grey8(Pixels8(rgb + 72));
        // Quarters: pixels 0-3, 8-11, 16-19, 24-27 in the low half, the
        // others in the high one.
        const __m256i mixed = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(grey + i),
                            _mm256_permutevar8x32_epi32(mixed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
    }
    return i;
}

}  // namespace

void AddAvx2(Table& table) {
    table.grey = Grey;
    table.dots = Dots<V256>;
}

}  // namespace kernels
}  // namespace image
}  // namespace tolvaric
