// SSSE3 kernels of scaling: 4- and 1-bit rows doubled by byte shuffles of a
// 16-entry table, one for the high and one for the low nibble of each byte.
#include <tmmintrin.h>

#include "scale/kernels/KernelTable.h"

namespace tolvaric {
namespace resample {
namespace kernels {

namespace {

size_t DoubleNibbles(const uint8_t* table, unsigned char keep, unsigned char flip, const unsigned char* in,
                     unsigned char* out, size_t n) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
    const __m128i k = _mm_set1_epi8(static_cast<char>(keep)), f = _mm_set1_epi8(static_cast<char>(flip));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_xor_si128(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), k), f);
        const __m128i high = _mm_shuffle_epi8(t, _mm_and_si128(_mm_srli_epi16(b, 4), nibble));
        const __m128i low = _mm_shuffle_epi8(t, _mm_and_si128(b, nibble));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(high, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(high, low));
    }
    return i;
}

}  // namespace

void AddSsse3(Table& table) { table.doubleNibbles = DoubleNibbles; }

}  // namespace kernels
}  // namespace resample
}  // namespace tolvaric
