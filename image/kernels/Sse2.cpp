// SSE2 kernels. SSE2 has no byte shuffle, so pixels of three bytes are
// moved into lanes of four by byte shifts and masks.
#include "image/kernels/Algorithms.h"
#include "image/kernels/Vector128.h"

namespace tolvaric {
namespace image {
namespace kernels {

namespace {

// The inverse of Spread (Vector128.h): lanes R, G, B, x to bytes 0 to 11,
// the rest 0.
__m128i Gather(__m128i p) {
    const __m128i low3 = _mm_setr_epi32(0xFFFFFF, 0, 0, 0);
    __m128i v = _mm_and_si128(p, low3);
    v = _mm_or_si128(v, _mm_srli_si128(_mm_and_si128(p, _mm_slli_si128(low3, 4)), 1));
    v = _mm_or_si128(v, _mm_srli_si128(_mm_and_si128(p, _mm_slli_si128(low3, 8)), 2));
    return _mm_or_si128(v, _mm_srli_si128(_mm_and_si128(p, _mm_slli_si128(low3, 12)), 3));
}

// Four grey levels from lanes R, G, B, 0.
__m128i Grey4(__m128i p) { return _mm_srli_epi32(_mm_add_epi32(LightnessSum(p), _mm_set1_epi32(32768)), 16); }

std::size_t Grey(const unsigned char* rgb, std::size_t pixels, unsigned char* grey) {
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16, rgb += 48) {
        const __m128i a = Grey4(Spread(V128::Load(rgb))), b = Grey4(Spread(V128::Load(rgb + 12)));
        const __m128i c = Grey4(Spread(V128::Load(rgb + 24))), d = Grey4(Spread(_mm_srli_si128(V128::Load(rgb + 32), 4)));
        V128::Store(grey + i, _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    }
    return i;
}

// c x a + b x (255 - a) + 128, then (v + (v >> 8)) >> 8, on 16-bit lanes:
// every sum fits, as c x a + b x (255 - a) is at most 255 x 255.
__m128i Blend(__m128i pixels, __m128i background) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, 0xFF), 0xFF);
    const __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(pixels, a),
                                                  _mm_mullo_epi16(background, _mm_sub_epi16(_mm_set1_epi16(255), a))),
                                    _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
}

std::size_t Over(const unsigned char* rgba, std::size_t pixels, const unsigned char bg[3], unsigned char* rgb) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i background = _mm_setr_epi16(bg[0], bg[1], bg[2], 0, bg[0], bg[1], bg[2], 0);
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16, rgba += 64, rgb += 48) {
        __m128i c[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i v = V128::Load(rgba + 16 * k);
            c[k] = Gather(_mm_packus_epi16(Blend(_mm_unpacklo_epi8(v, zero), background),
                                           Blend(_mm_unpackhi_epi8(v, zero), background)));
        }
        V128::Store(rgb, _mm_or_si128(c[0], _mm_slli_si128(c[1], 12)));
        V128::Store(rgb + 16, _mm_or_si128(_mm_srli_si128(c[1], 4), _mm_slli_si128(c[2], 8)));
        V128::Store(rgb + 32, _mm_or_si128(_mm_srli_si128(c[2], 8), _mm_slli_si128(c[3], 4)));
    }
    return i;
}

}  // namespace

void AddSse2(Table& table) {
    table.grey = Grey;
    table.dots = Dots<V128>;
    table.over = Over;
    table.scratch = ScratchOf<V128>;
    table.diffuse = DiffuseOf<V128>;
    table.twoInk = TwoInkOf<V128>;
    table.family = FamilyOf<F128, D128>;
    table.familyDots = FamilyDots<V128>;
    table.familyScratch = FamilyScratchOf<V128>;
    table.familyDiffuse = FamilyDiffuseOf<V128>;
}

}  // namespace kernels
}  // namespace image
}  // namespace tolvaric
