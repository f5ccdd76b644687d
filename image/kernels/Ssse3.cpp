// SSSE3 kernels: the SSE2 ones with byte shuffles, which move pixels of
// three bytes into lanes and reverse the groups of eight of the dots in one
// step each.
#include <tmmintrin.h>

#include "image/kernels/Algorithms.h"
#include "image/kernels/Vector128.h"

namespace tolvaric {
namespace image {
namespace kernels {

namespace {

struct V128s : V128 {
    static T Reverse8(T v) {
        return _mm_shuffle_epi8(v, _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8));
    }
};

// F128 with one shuffle for the pixels' lanes.
struct F128s : F128 {
    static void Unpack(const unsigned char* p, T v[3], T& sum) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        Split(_mm_shuffle_epi8(x, _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1)), v, sum);
    }
};

// Four grey levels from the four pixels of bytes 0 to 11 of v (bytes from
// `at` on): red and blue as 16-bit pairs, green twice, since its weight
// does not fit a signed 16-bit factor (38470 = 32767 + 5703).
template <int at>
__m128i Grey4(__m128i v) {
    const __m128i redBlue = _mm_setr_epi8(at + 0, -1, at + 2, -1, at + 3, -1, at + 5, -1, at + 6, -1, at + 8, -1, at + 9, -1,
                                          at + 11, -1);
    const __m128i greens = _mm_setr_epi8(at + 1, -1, at + 1, -1, at + 4, -1, at + 4, -1, at + 7, -1, at + 7, -1, at + 10, -1,
                                         at + 10, -1);
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(v, redBlue), _mm_set1_epi32(7471 << 16 | 19595)),
                                      _mm_madd_epi16(_mm_shuffle_epi8(v, greens), _mm_set1_epi32(5703 << 16 | 32767)));
    return _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(32768)), 16);
}

std::size_t Grey(const unsigned char* rgb, std::size_t pixels, unsigned char* grey) {
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16, rgb += 48) {
        // The last four pixels from a load that ends with them.
        const __m128i a = Grey4<0>(V128::Load(rgb)), b = Grey4<0>(V128::Load(rgb + 12));
        const __m128i c = Grey4<0>(V128::Load(rgb + 24)), d = Grey4<4>(V128::Load(rgb + 32));
        V128::Store(grey + i, _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    }
    return i;
}

}  // namespace

void AddSsse3(Table& table) {
    table.grey = Grey;
    table.dots = Dots<V128s>;
    table.scratch = ScratchOf<V128s>;
    table.diffuse = DiffuseOf<V128s>;
    table.twoInk = TwoInkOf<V128s>;
    table.family = FamilyOf<F128s, D128>;
    table.familyDots = FamilyDots<V128s>;
    table.familyScratch = FamilyScratchOf<V128s>;
    table.familyDiffuse = FamilyDiffuseOf<V128s>;
}

}  // namespace kernels
}  // namespace image
}  // namespace tolvaric
