// AVX2 kernels: the grey levels and the dots at 256 bits. Byte shuffles
// work within each 16-byte half, so each half takes four pixels of its own
// and the results are put back in order by 32-bit quarters.
#include <immintrin.h>

#include "image/kernels/Algorithms.h"
#include "scale/kernels/Vector256.h"

namespace tolvaric {
namespace image {
namespace kernels {

namespace {

// The operations of Algorithms.h on 256 bits: eight rows at once in the
// wavefront.
struct V256 : vectors::Vector256 {
    static constexpr int kLanes = 8;  // of 32 bits

    static T Add(T a, T b) { return _mm256_add_epi32(a, b); }
    static T Sub(T a, T b) { return _mm256_sub_epi32(a, b); }
    static T Greater(T a, T b) { return _mm256_cmpgt_epi32(a, b); }
    template <int N> static T ShiftLeft(T v) { return _mm256_slli_epi32(v, N); }
    template <int N> static T ShiftRightSigned(T v) { return _mm256_srai_epi32(v, N); }
    static T MultiplyAdd16(T a, T b) { return _mm256_madd_epi16(a, b); }
    static int Signs(T v) { return _mm256_movemask_ps(_mm256_castsi256_ps(v)); }

    static T Widen(const unsigned char* p) {
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    static T Up(T v, std::int32_t first) {
        const T moved = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
        return _mm256_blend_epi32(moved, _mm256_castsi128_si256(_mm_cvtsi32_si128(first)), 1);
    }
    static T Select(T mask, T a, T b) { return _mm256_blendv_epi8(b, a, mask); }
    static T Clamp255(T v) { return _mm256_min_epi32(_mm256_max_epi32(v, Zero()), Set32(255)); }
    static T Pair16(T lo, T hi) { return Or(lo, _mm256_slli_epi32(hi, 16)); }

    static T BitToTop(T v, int count) { return _mm256_sll_epi16(v, _mm_cvtsi32_si128(7 - count)); }
    static T BitToBottom(T v, int count) { return And(_mm256_srl_epi16(v, _mm_cvtsi32_si128(count)), Set8(1)); }
    static T Reverse8(T v) {
        const __m128i groups = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
        return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(groups));
    }
    static T AtMost8(T a, T b) { return _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), a); }
    static void StoreDots(unsigned char* out, unsigned bits) {
        for (int k = 0; k < 4; ++k) out[k] = static_cast<unsigned char>(bits >> (8 * k));
    }

    // 16 steps of the skewed rows, row k of step s at out[8 * s + k].
    static void Transpose16(const unsigned char* const rows[kLanes], unsigned char* out) {
        __m128i r[8], a[8], b[8];
        for (int k = 0; k < 8; ++k) r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k]));
        for (int k = 0; k < 4; ++k) {
            a[2 * k] = _mm_unpacklo_epi8(r[2 * k], r[2 * k + 1]);  // steps 0 to 7 of rows 2k, 2k + 1
            a[2 * k + 1] = _mm_unpackhi_epi8(r[2 * k], r[2 * k + 1]);
        }
        for (int h = 0; h < 2; ++h)
            for (int q = 0; q < 2; ++q) {
                // Steps 8h + 4q to 8h + 4q + 3 of rows 0 to 3 and 4 to 7.
                b[4 * h + 2 * q] = q ? _mm_unpackhi_epi16(a[h], a[2 + h]) : _mm_unpacklo_epi16(a[h], a[2 + h]);
                b[4 * h + 2 * q + 1] = q ? _mm_unpackhi_epi16(a[4 + h], a[6 + h]) : _mm_unpacklo_epi16(a[4 + h], a[6 + h]);
            }
        for (int g = 0; g < 4; ++g) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * g), _mm_unpacklo_epi32(b[2 * g], b[2 * g + 1]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * g + 16), _mm_unpackhi_epi32(b[2 * g], b[2 * g + 1]));
        }
    }
};

// The shuffle that takes channel c of four pixels into 32-bit lanes.
__m128i Channel(int c) {
    const char b = static_cast<char>(c), z = -1;
    return _mm_setr_epi8(b, z, z, z, static_cast<char>(b + 3), z, z, z, static_cast<char>(b + 6), z, z, z,
                         static_cast<char>(b + 9), z, z, z);
}

// The shuffles that take four pixels' red and blue, and green twice, into
// 16-bit pairs for the lightness sum: green's weight does not fit a signed
// 16-bit factor (38470 = 32767 + 5703).
__m128i RedBlue() { return _mm_setr_epi8(0, -1, 2, -1, 3, -1, 5, -1, 6, -1, 8, -1, 9, -1, 11, -1); }
__m128i Greens() { return _mm_setr_epi8(1, -1, 1, -1, 4, -1, 4, -1, 7, -1, 7, -1, 10, -1, 10, -1); }

// Pixels 0 to 3 of the low half of v and 4 to 7 of the high half: R x 19595
// + G x 38470 + B x 7471 each.
__m256i LightnessSum8(__m256i v) {
    return _mm256_add_epi32(
        _mm256_madd_epi16(_mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(RedBlue())), _mm256_set1_epi32(7471 << 16 | 19595)),
        _mm256_madd_epi16(_mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(Greens())), _mm256_set1_epi32(5703 << 16 | 32767)));
}

// Pixels 8j to 8j + 7: two loads of 16 bytes, 12 bytes apart.
__m256i Pixels8(const unsigned char* p) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Four doubles a vector, as D128.
struct D256 {
    using T = __m256d;
    static constexpr int kLanes = 4, kSlack = 2;  // a load of 16 bytes for 12
    static T Set(double v) { return _mm256_set1_pd(v); }
    static void Unpack(const unsigned char* p, T v[3], T& sum) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        for (int c = 0; c < 3; ++c) v[c] = _mm256_cvtepi32_pd(_mm_shuffle_epi8(x, Channel(c)));
        sum = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(x, RedBlue()), _mm_set1_epi32(7471 << 16 | 19595)),
                                               _mm_madd_epi16(_mm_shuffle_epi8(x, Greens()), _mm_set1_epi32(5703 << 16 | 32767))));
    }
    static T Add(T a, T b) { return _mm256_add_pd(a, b); }
    static T Sub(T a, T b) { return _mm256_sub_pd(a, b); }
    static T Mul(T a, T b) { return _mm256_mul_pd(a, b); }
    static T Less(T a, T b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static T NotLess(T a, T b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static T Select(T mask, T a, T b) { return _mm256_blendv_pd(b, a, mask); }
    static int Signs(T v) { return _mm256_movemask_pd(v); }
};

// Eight floats a vector, as F128: pixels 0 to 3 from the low half of a
// load, 4 to 7 from the high half of one 12 bytes on.
struct F256 {
    using T = __m256;
    static constexpr int kLanes = 8, kSlack = 2;
    static T Set(double v) { return _mm256_set1_ps(static_cast<float>(v)); }
    static void Unpack(const unsigned char* p, T v[3], T& sum) {
        const __m256i x = Pixels8(p);
        for (int c = 0; c < 3; ++c) v[c] = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(x, _mm256_broadcastsi128_si256(Channel(c))));
        sum = _mm256_cvtepi32_ps(LightnessSum8(x));
    }
    static T Add(T a, T b) { return _mm256_add_ps(a, b); }
    static T Sub(T a, T b) { return _mm256_sub_ps(a, b); }
    static T Mul(T a, T b) { return _mm256_mul_ps(a, b); }
    static T And(T a, T b) { return _mm256_and_ps(a, b); }
    static T Less(T a, T b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static T NotLess(T a, T b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
    static T Select(T mask, T a, T b) { return _mm256_blendv_ps(b, a, mask); }
    static int Signs(T v) { return _mm256_movemask_ps(v); }
};

// Eight grey levels from pixels 0 to 3 of the low half of v and 4 to 7 of
// the high half.
__m256i Grey8(__m256i v) { return _mm256_srli_epi32(_mm256_add_epi32(LightnessSum8(v), _mm256_set1_epi32(32768)), 16); }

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

// The pair indices (left | right << 8) of channel c of output pixels 0 to
// 3 of each half: pixels 0 and 1 from `first` (bytes 0 to 15 of the
// half's 24), 2 and 3 from `second` (bytes 8 to 23).
template <int c>
__m256i PairIndices(__m256i first, __m256i second) {
    const __m256i fromFirst =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(c, c + 3, -1, -1, 6 + c, 9 + c, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const __m256i fromSecond = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 4 + c, 7 + c, -1, -1, 10 + c, 13 + c, -1, -1));
    return _mm256_or_si256(_mm256_shuffle_epi8(first, fromFirst), _mm256_shuffle_epi8(second, fromSecond));
}

__m256i Halves(const unsigned char* p) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24)), 1);
}

// Gathers are slow on many processors: the shuffles make the indices of
// a run of blocks, top | bottom << 16 for each channel, and plain loads
// look them up.
constexpr std::size_t kHalveRun = 64;

std::size_t Halve(const std::uint16_t* pairs, const unsigned char* level, const unsigned char* top, const unsigned char* bottom,
                  unsigned char* out, std::size_t pixels) {
    alignas(32) std::uint32_t at[3][kHalveRun];
    std::size_t i = 0;
    while (i + 8 <= pixels) {
        const std::size_t run = pixels - i < kHalveRun ? (pixels - i) / 8 * 8 : kHalveRun;
        for (std::size_t x = 0; x < run; x += 8, top += 48, bottom += 48) {
            const __m256i t0 = Halves(top), t1 = Halves(top + 8), b0 = Halves(bottom), b1 = Halves(bottom + 8);
            _mm256_store_si256(reinterpret_cast<__m256i*>(at[0] + x),
                               _mm256_or_si256(PairIndices<0>(t0, t1), _mm256_slli_epi32(PairIndices<0>(b0, b1), 16)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(at[1] + x),
                               _mm256_or_si256(PairIndices<1>(t0, t1), _mm256_slli_epi32(PairIndices<1>(b0, b1), 16)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(at[2] + x),
                               _mm256_or_si256(PairIndices<2>(t0, t1), _mm256_slli_epi32(PairIndices<2>(b0, b1), 16)));
        }
        for (std::size_t x = 0; x < run; ++x, out += 3)
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t w = at[c][x];
                out[c] = level[(pairs[w & 0xFFFF] + pairs[w >> 16] + 1u) >> 1];
            }
        i += run;
    }
    return i;
}

}  // namespace

void AddAvx2(Table& table) {
    table.grey = Grey;
    table.dots = Dots<V256>;
    table.scratch = ScratchOf<V256>;
    table.diffuse = DiffuseOf<V256>;
    table.twoInk = TwoInkOf<V256>;
    table.halve = Halve;
    table.family = FamilyOf<F256, D256>;
    table.familyDots = FamilyDots<V256>;
    table.familyScratch = FamilyScratchOf<V256>;
    table.familyDiffuse = FamilyDiffuseOf<V256>;
}

}  // namespace kernels
}  // namespace image
}  // namespace tolvaric
