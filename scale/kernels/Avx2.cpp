// AVX2 kernels of scaling: 8-bit halvings of grey pictures, 32 target
// pixels a round. The target value of a pixel comes from a 5-bit grey
// (0 to 31), a lookup of 32 entries: two byte shuffles and a blend. A
// source value's own grey, where it is not the value itself, is a lookup
// of 256 entries: sixteen shuffles of 16-entry slices, chosen among by the
// value's high bits in four rounds of blends.
#include <immintrin.h>

#include "scale/kernels/KernelTable.h"

namespace tolvaric {
namespace resample {
namespace kernels {

namespace {

using V = __m256i;

V Load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
V Table16(const uint8_t* sixteen) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteen)));
}

// Bytes below 32 to their entry of a 32-entry table.
struct Lookup32 {
    V low, high;
    explicit Lookup32(const uint8_t* table) : low(Table16(table)), high(Table16(table + 16)) {}
    V operator()(V k) const {
        // Bit 4 of each byte to its bit 7, which the blend reads; nothing
        // crosses into the byte above, as k < 32.
        return _mm256_blendv_epi8(_mm256_shuffle_epi8(low, k), _mm256_shuffle_epi8(high, k), _mm256_slli_epi16(k, 3));
    }
};

// Bytes to their entry of a 256-entry table.
struct Lookup256 {
    const uint8_t* table;
    V operator()(V v) const {
        const V index = _mm256_and_si256(v, _mm256_set1_epi8(0x0F));
        V s[16];
        for (int h = 0; h < 16; ++h) s[h] = _mm256_shuffle_epi8(Table16(table + 16 * h), index);
        // Rounds on bits 4, 5, 6 and 7 of v, each moved to bit 7 of its byte.
        const V bit4 = _mm256_slli_epi16(v, 3), bit5 = _mm256_slli_epi16(v, 2), bit6 = _mm256_slli_epi16(v, 1);
        for (int h = 0; h < 8; ++h) s[h] = _mm256_blendv_epi8(s[2 * h], s[2 * h + 1], bit4);
        for (int h = 0; h < 4; ++h) s[h] = _mm256_blendv_epi8(s[2 * h], s[2 * h + 1], bit5);
        for (int h = 0; h < 2; ++h) s[h] = _mm256_blendv_epi8(s[2 * h], s[2 * h + 1], bit6);
        return _mm256_blendv_epi8(s[0], s[1], v);
    }
};

// The low bytes of the 16-bit lanes of a and b, in order: packing works
// within each 128-bit half, so its 64-bit quarters are put back in order.
V PackLow(V a, V b) {
    const V low = _mm256_set1_epi16(0x00FF);
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_and_si256(a, low), _mm256_and_si256(b, low)),
                                    _MM_SHUFFLE(3, 1, 2, 0));
}

// Mapped: source values through `map` (else the default mode's key v >> 3
// is taken after the ANDs, which it commutes with).
template <bool Smooth, bool Mapped>
size_t HalveGreyRounds(const uint8_t* map, const uint8_t* grey, const unsigned char* r0, const unsigned char* r1,
                       unsigned char* out, size_t n) {
    const Lookup32 target(grey);
    const Lookup256 own{map};
    const auto m = [&](V v) { return Mapped ? own(v) : v; };
    size_t x = 0;
    for (; x + 32 <= n; x += 32) {
        // Source pixels 2x to 2x + 31 and 2x + 32 to 2x + 63 of both rows.
        const V a0 = m(Load(r0 + 2 * x)), a1 = m(Load(r0 + 2 * x + 32));
        const V b0 = m(Load(r1 + 2 * x)), b1 = m(Load(r1 + 2 * x + 32));
        V k;
        if (Smooth) {
            // Sums of pixel pairs in 16-bit lanes, then of the two rows' pairs.
            const V ones = _mm256_set1_epi8(1), two = _mm256_set1_epi16(2);
            const V s0 = _mm256_add_epi16(_mm256_maddubs_epi16(a0, ones), _mm256_maddubs_epi16(b0, ones));
            const V s1 = _mm256_add_epi16(_mm256_maddubs_epi16(a1, ones), _mm256_maddubs_epi16(b1, ones));
            k = PackLow(_mm256_srli_epi16(_mm256_add_epi16(s0, two), 5), _mm256_srli_epi16(_mm256_add_epi16(s1, two), 5));
        } else {
            const V v0 = _mm256_and_si256(a0, b0), v1 = _mm256_and_si256(a1, b1);
            // Each pair's AND in the low byte of its 16-bit lane.
            k = PackLow(_mm256_and_si256(v0, _mm256_srli_epi16(v0, 8)), _mm256_and_si256(v1, _mm256_srli_epi16(v1, 8)));
            if (!Mapped) k = _mm256_and_si256(_mm256_srli_epi16(k, 3), _mm256_set1_epi8(0x1F));
        }
        _mm256_storeu_si256(reinterpret_cast<V*>(out + x), target(k));
    }
    return x;
}

size_t HalveGrey(const uint8_t* map, const uint8_t* grey, bool smooth, const unsigned char* r0,
                 const unsigned char* r1, unsigned char* out, size_t n) {
    if (smooth)
        return map ? HalveGreyRounds<true, true>(map, grey, r0, r1, out, n)
                   : HalveGreyRounds<true, false>(map, grey, r0, r1, out, n);
    return map ? HalveGreyRounds<false, true>(map, grey, r0, r1, out, n)
               : HalveGreyRounds<false, false>(map, grey, r0, r1, out, n);
}

}  // namespace

void AddAvx2(Table& table) { table.halveGrey = HalveGrey; }

}  // namespace kernels
}  // namespace resample
}  // namespace tolvaric
