// SSE2 kernels of scaling: an 8-bit row doubled. The map is a table of 256
// values, so its lookups stay scalar; the doubling of the bytes is one
// unpack for every 16 of them.
#include <emmintrin.h>

#include "scale/kernels/KernelTable.h"

namespace tolvaric {
namespace resample {
namespace kernels {

namespace {

inline uint64_t Mapped8(const uint8_t* map, const unsigned char* in) {
    uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = v << 8 | map[in[k]];
    return v;
}

size_t Double8(const uint8_t* map, const unsigned char* in, unsigned char* out, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_set_epi64x(static_cast<long long>(Mapped8(map, in + i + 8)),
                                         static_cast<long long>(Mapped8(map, in + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(v, v));
    }
    return i;
}

}  // namespace

void AddSse2(Table& table) { table.double8 = Double8; }

}  // namespace kernels
}  // namespace resample
}  // namespace tolvaric
