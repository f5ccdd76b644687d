// AVX2 kernels of scaling: 8-bit halvings of grey pictures, 32 target
// pixels a round. The target value of a pixel comes from a 5-bit grey
// (0 to 31), a lookup of 32 entries: two byte shuffles and a blend. A
// source value's own grey, where it is neither the value itself nor its
// inverse (an XOR), is a lookup of 256 entries: sixteen shuffles of
// 16-entry slices, chosen among by the value's high bits in four rounds of
// blends. 1-bit halvings, 32 source bytes a round.
#include <immintrin.h>

#include <cstring>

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

// Mapped: source values through `map` (else XORed with the flip, and the
// default mode's key u >> 3 taken after the ANDs, which it commutes with).
template <bool Smooth, bool Mapped>
size_t HalveGreyRounds(const uint8_t* map, unsigned char flip, const uint8_t* grey, const unsigned char* r0,
                       const unsigned char* r1, unsigned char* out, size_t n) {
    const Lookup32 target(grey);
    const Lookup256 own{map};
    const V f = _mm256_set1_epi8(static_cast<char>(flip));
    const auto m = [&](V v) { return Mapped ? own(v) : _mm256_xor_si256(v, f); };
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

size_t HalveGrey(const uint8_t* map, unsigned char flip, const uint8_t* grey, bool smooth, const unsigned char* r0,
                 const unsigned char* r1, unsigned char* out, size_t n) {
    if (smooth)
        return map ? HalveGreyRounds<true, true>(map, flip, grey, r0, r1, out, n)
                   : HalveGreyRounds<true, false>(map, flip, grey, r0, r1, out, n);
    return map ? HalveGreyRounds<false, true>(map, flip, grey, r0, r1, out, n)
               : HalveGreyRounds<false, false>(map, flip, grey, r0, r1, out, n);
}

// 1-bit halving, as the scalar words do it (scale/Exact.cpp), 32 source
// bytes a step (16 or 8 at a row's end, in the low half of a vector): the
// bit-sliced count of each pair of pairs on the pair's first bit, its
// target bit from the five inks, then bits 7, 5, 3, 1 of each byte packed to
// a nibble by two shuffles, and a byte pair's nibbles to a target byte by a
// multiply-add.
constexpr uint8_t kHighPairs[16] = {0, 0, 4, 4, 0, 0, 4, 4, 8, 8, 12, 12, 8, 8, 12, 12};
constexpr uint8_t kLowPairs[16] = {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3};

// Middle: ink[1] = ink[2] = ink[3], as the default mode always has (the
// AND of two different colours); the bit then needs only whether any of
// the four pixels and whether all of them are 1.
template <bool Middle>
struct BitHalving {
    V ink[5];
    explicit BitHalving(const uint64_t in[5]) {
        for (int k = 0; k < 5; ++k) ink[k] = _mm256_set1_epi8(static_cast<char>(in[k] & 0xFF));
    }
    // Bits of `one` where `pick` has them, else of `zero`.
    static V Choose(V zero, V one, V pick) {
        return _mm256_or_si256(_mm256_andnot_si256(pick, zero), _mm256_and_si256(pick, one));
    }
    // The target bit of each pair of pairs, on the pair's first bit (bits 7,
    // 5, 3, 1 of each byte; the others are left as they come).
    V Bits(V a, V b) const {
        if (Middle) {
            V any = _mm256_or_si256(a, b), all = _mm256_and_si256(a, b);
            any = _mm256_or_si256(any, _mm256_slli_epi64(any, 1));
            all = _mm256_and_si256(all, _mm256_slli_epi64(all, 1));
            return Choose(Choose(ink[0], ink[1], any), ink[4], all);
        }
        const V a1 = _mm256_slli_epi64(a, 1), b1 = _mm256_slli_epi64(b, 1);
        const V s1 = _mm256_xor_si256(a, a1), k1 = _mm256_and_si256(a, a1);
        const V s2 = _mm256_xor_si256(b, b1), k2 = _mm256_and_si256(b, b1);
        const V bit0 = _mm256_xor_si256(s1, s2), carry = _mm256_and_si256(s1, s2);
        const V bit1 = _mm256_xor_si256(_mm256_xor_si256(k1, k2), carry);
        const V bit2 = _mm256_or_si256(_mm256_and_si256(k1, k2), _mm256_and_si256(_mm256_xor_si256(k1, k2), carry));
        // bit2 alone means a count of 4; below it bit1 and bit0 choose.
        const V below = Choose(Choose(ink[0], ink[1], bit0), Choose(ink[2], ink[3], bit0), bit1);
        return Choose(below, ink[4], bit2);
    }
    // The target bytes of a and b (rows 2j and 2j + 1) in the low 128 bits:
    // 16 of 32 source bytes, 8 of 16, 4 of 8.
    __m128i operator()(V a, V b) const {
        const V x = Bits(a, b);
        // The tables read bits 3 and 1 of a nibble alone.
        const V nibbles = _mm256_set1_epi8(0x0F);
        const V nibble =
            _mm256_or_si256(_mm256_shuffle_epi8(Table16(kHighPairs), _mm256_and_si256(_mm256_srli_epi16(x, 4), nibbles)),
                            _mm256_shuffle_epi8(Table16(kLowPairs), _mm256_and_si256(x, nibbles)));
        // Byte 2m's nibble times 16 plus byte 2m + 1's, in 16-bit lanes; then to bytes.
        const V bytes = _mm256_maddubs_epi16(nibble, _mm256_set1_epi16(0x0110));
        return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(bytes, bytes), _MM_SHUFFLE(3, 1, 2, 0)));
    }
};

V LowHalf(__m128i v) { return _mm256_castsi128_si256(v); }

// Each row a loop of its own and no call, the constants loaded once: a
// receipt's source row is 72 bytes, two rounds and a third that overlaps.
template <bool Middle>
size_t HalveBitRows(const uint64_t ink[5], const unsigned char* r0, ptrdiff_t pair, ptrdiff_t step, unsigned char* out,
                    ptrdiff_t outStep, size_t rows, size_t bytes) {
    const BitHalving<Middle> halve(ink);
    const auto store16 = [](unsigned char* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    if (bytes >= 32) {
        // The last round at an even byte, so that it makes whole target bytes.
        const size_t last = (bytes - 32) & ~size_t{1};
        for (size_t j = 0; j < rows; ++j, r0 += step, out += outStep) {
            const unsigned char* r1 = r0 + pair;
            for (size_t i = 0; i < last; i += 32) store16(out + i / 2, halve(Load(r0 + i), Load(r1 + i)));
            store16(out + last / 2, halve(Load(r0 + last), Load(r1 + last)));
        }
        return last + 32;
    }
    const auto half = [](const unsigned char* p) { return LowHalf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); };
    const auto quarter = [](const unsigned char* p) { return LowHalf(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); };
    for (size_t j = 0; j < rows; ++j, r0 += step, out += outStep) {
        const unsigned char* r1 = r0 + pair;
        size_t i = 0;
        if (bytes >= 16) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), halve(half(r0), half(r1)));
            i = 16;
        }
        if (i + 8 <= bytes) {
            const int t = _mm_cvtsi128_si32(halve(quarter(r0 + i), quarter(r1 + i)));
            std::memcpy(out + i / 2, &t, 4);
        }
    }
    return bytes / 8 * 8;
}

size_t HalveBits(const uint64_t ink[5], const unsigned char* r0, ptrdiff_t pair, ptrdiff_t step, unsigned char* out,
                 ptrdiff_t outStep, size_t rows, size_t bytes) {
    if (ink[1] == ink[2] && ink[2] == ink[3]) return HalveBitRows<true>(ink, r0, pair, step, out, outStep, rows, bytes);
    return HalveBitRows<false>(ink, r0, pair, step, out, outStep, rows, bytes);
}

}  // namespace

void AddAvx2(Table& table) {
    table.halveGrey = HalveGrey;
    table.halveBits = HalveBits;
}

}  // namespace kernels
}  // namespace resample
}  // namespace tolvaric
