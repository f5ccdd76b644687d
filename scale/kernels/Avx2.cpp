// AVX2 kernels of scaling: the SSSE3 doubling at 256 bits. Shuffles and
// unpacks work within each 16-byte half, so the input's 64-bit quarters
// are put in the order 0, 2 | 1, 3 first, and the unpacks then run in
// order over both halves.
#include <immintrin.h>

#include "scale/kernels/KernelTable.h"

namespace tolvaric {
namespace resample {
namespace kernels {

namespace {

size_t DoubleNibbles(const uint8_t* table, unsigned char keep, unsigned char flip, const unsigned char* in,
                     unsigned char* out, size_t n) {
    const __m256i t = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
    const __m256i k = _mm256_set1_epi8(static_cast<char>(keep)), f = _mm256_set1_epi8(static_cast<char>(flip));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)),
                                                   _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i b = _mm256_xor_si256(_mm256_and_si256(v, k), f);
        const __m256i high = _mm256_shuffle_epi8(t, _mm256_and_si256(_mm256_srli_epi16(b, 4), nibble));
        const __m256i low = _mm256_shuffle_epi8(t, _mm256_and_si256(b, nibble));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), _mm256_unpacklo_epi8(high, low));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i + 32), _mm256_unpackhi_epi8(high, low));
    }
    return i;
}

}  // namespace

void AddAvx2(Table& table) { table.doubleNibbles = DoubleNibbles; }

}  // namespace kernels
}  // namespace resample
}  // namespace tolvaric
