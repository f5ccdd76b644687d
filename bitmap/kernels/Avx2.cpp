// AVX2 kernels: the same kernels at 256 bits, each finishing its row with
// the 128-bit ones. Byte shuffles and unpacks work within each 16-byte half,
// so the tables sit in both halves, and where the halves would come out
// interleaved the data is reordered by 64- or 32-bit quarters.
#include <immintrin.h>

#include "bitmap/kernels/KernelTable.h"
#include "bitmap/kernels/Ssse3Blocks.h"
#include "scale/kernels/Vector256.h"

namespace tolvaric {
namespace conv {
namespace kernels {

namespace {

struct V256 : vectors::Vector256 {

    static T Table(const unsigned char* sixteen) { return _mm256_broadcastsi128_si256(V128::Load(sixteen)); }
    template <int N> static T ShiftRight16(T v) { return _mm256_srli_epi16(v, N); }
    template <int N> static T ShiftLeft16(T v) { return _mm256_slli_epi16(v, N); }
    static T Low8(T a, T b) { return _mm256_unpacklo_epi8(a, b); }
    static T High8(T a, T b) { return _mm256_unpackhi_epi8(a, b); }
    static T Low16(T a, T b) { return _mm256_unpacklo_epi16(a, b); }
    static T High16(T a, T b) { return _mm256_unpackhi_epi16(a, b); }
    static T Low32(T a, T b) { return _mm256_unpacklo_epi32(a, b); }
    static T High32(T a, T b) { return _mm256_unpackhi_epi32(a, b); }
    static T Shuffle(T table, T index) { return _mm256_shuffle_epi8(table, index); }
    static T MultiplyAddBytes(T a, T b) { return _mm256_maddubs_epi16(a, b); }
    static T MultiplyAddWords(T a, T b) { return _mm256_madd_epi16(a, b); }

    // 64-bit quarters 0, 2 | 1, 3: the unpacks of the low and of the high
    // bytes of each half then each run in order over both halves.
    static T Spread(T v) { return _mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 1, 2, 0)); }

    static __m128i Low(T v) { return _mm256_castsi256_si128(v); }
    static __m128i High(T v) { return _mm256_extracti128_si256(v, 1); }

    static void Put(unsigned char* out, size_t step, T v, bool room) {
        if (step == 1) return Store(out, v);
        V128s::Put(out, step, Low(v), true);  // the high half follows
        V128s::Put(out + 16 * step, step, High(v), room);
    }
    // c[i] holds row bytes 2i, 2i + 1 in its low half and 16 + 2i, 17 + 2i in its high half.
    static void PutBlock(unsigned char* out, size_t step, const T c[8], size_t, bool room) {
        if (step == 1) {
            // Whole stores: the low halves of c[i], c[i + 1], then their high halves 128 bytes on.
            for (size_t i = 0; i < 8; i += 2) {
                Store(out + 16 * i, _mm256_permute2x128_si256(c[i], c[i + 1], 0x20));
                Store(out + 128 + 16 * i, _mm256_permute2x128_si256(c[i], c[i + 1], 0x31));
            }
            return;
        }
        for (size_t i = 0; i < 8; ++i) {
            V128s::Put(out + 16 * i * step, step, Low(c[i]), true);
            V128s::Put(out + (128 + 16 * i) * step, step, High(c[i]), room);
        }
    }

    static bool CanPutGroups(size_t groups) { return V128s::CanPutGroups(groups); }
    static void PutGroups(unsigned char* out, const T* g, size_t groups) {
        if (groups == 2) return V128s::PutPairs<V256>(out, g[0], g[1]);
        const __m128i low[3] = {Low(g[0]), Low(g[1]), Low(g[2])}, high[3] = {High(g[0]), High(g[1]), High(g[2])};
        V128s::PutGroups(out, low, 3);
        V128s::PutGroups(out + 48, high, 3);
    }
    // As PutBlock, the halves of each group's c[i] interleaved. Three groups
    // by shuffles of whole vectors, which keep to their halves: the low half
    // makes the output at 16 * i, the high half that at 128 + 16 * i.
    static void PutBlockGroups(unsigned char* out, const T (*c)[8], size_t groups, size_t) {
        if (groups == 3) {
            T index[3][3];
            for (int v = 0; v < 3; ++v)
                for (int k = 0; k < 3; ++k) index[v][k] = Table(reinterpret_cast<const unsigned char*>(kThreeGroups[v][k]));
            for (size_t i = 0; i < 8; ++i)
                for (int v = 0; v < 3; ++v) {
                    const T bytes = Or(Or(Shuffle(c[0][i], index[v][0]), Shuffle(c[1][i], index[v][1])),
                                       Shuffle(c[2][i], index[v][2]));
                    V128::Store(out + 3 * 16 * i + 16 * v, Low(bytes));
                    V128::Store(out + 3 * (128 + 16 * i) + 16 * v, High(bytes));
                }
            return;
        }
        for (size_t i = 0; i < 8; ++i) {
            const size_t last = groups - 1;
            const __m128i low[3] = {Low(c[0][i]), Low(c[1][i]), Low(c[last][i])};
            const __m128i high[3] = {High(c[0][i]), High(c[1][i]), High(c[last][i])};
            V128s::PutGroups(out + 16 * i * groups, low, groups);
            V128s::PutGroups(out + (128 + 16 * i) * groups, high, groups);
        }
    }

    // Each half of a and b holds four output bytes (a0..a3 | a4..a7): packed
    // to a0..a3 b0..b3 | a4..a7 b4..b7, then put in order by 32-bit quarters.
    static void PutNibbleBytes(unsigned char* out, T a, T b) {
        const T words = _mm256_packs_epi32(a, b);  // every lane is below 256: nothing saturates
        const T bytes = _mm256_packus_epi16(words, words);
        V128::Store(out, Low(_mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0))));
    }
};

size_t Raster8(const DotMasks& m, const unsigned char* bottom, size_t stride, size_t rows, unsigned char* out,
               size_t bytesPerRow, size_t pixels) {
    const Lookup<V256> t(m);
    const Lookup<V128s> h(m);
    return EachRow(bottom, stride, rows, out, bytesPerRow, [&](const unsigned char* in, unsigned char* o) {
        return Raster8Blocks<V128s>(h, in, o, pixels, Raster8Blocks<V256>(t, in, o, pixels, 0));
    });
}

size_t Raster4(const DotMasks& m, const unsigned char* bottom, size_t stride, size_t rows, unsigned char* out,
               size_t bytesPerRow, size_t pixels) {
    const Lookup<V256> t(m);
    const Lookup<V128s> h(m);
    return EachRow(bottom, stride, rows, out, bytesPerRow, [&](const unsigned char* in, unsigned char* o) {
        return Raster4Blocks<V128s>(h, in, o, pixels, Raster4Blocks<V256>(t, in, o, pixels, 0));
    });
}

size_t Copy1(const unsigned char* bottom, size_t stride, size_t rows, unsigned char* out, size_t bytesPerRow, size_t bytes,
             unsigned char flip, unsigned char last) {
    const BitRows b{bottom, stride, rows, out, bytesPerRow, bytes};
    if (bytes >= V256::kBytes) return CopyRows<V256, V128>(b, flip, last);
    return bytes >= V128::kBytes ? CopyRows<V128, V64>(b, flip, last) : 0;
}

size_t Column8(const DotMasks& m, const unsigned char* const rows[8], unsigned char* out, size_t step, size_t columns) {
    const size_t x = Column8Blocks<V256>(Lookup<V256>(m), rows, out, step, columns, 0);
    return Column8Blocks<V128s>(Lookup<V128s>(m), rows, out, step, columns, x);
}

size_t Column4(const DotMasks& m, const unsigned char* const rows[8], unsigned char* out, size_t step, size_t columns) {
    const size_t x = Column4Blocks<V256>(Lookup<V256>(m), rows, out, step, columns, 0);
    return Column4Blocks<V128s>(Lookup<V128s>(m), rows, out, step, columns, x);
}

size_t Column1(const unsigned char* const rows[8], unsigned char flip, unsigned char* out, size_t step, size_t columns) {
    const size_t j = Column1Blocks<V128s>(rows, flip, out, step, columns, Column1Blocks<V256>(rows, flip, out, step, columns, 0));
    return 8 * Column1Half<V128s>(rows, flip, out, step, columns, j);
}

size_t Band8(const DotMasks& m, const unsigned char* const* rows, size_t groups, unsigned char* out, size_t columns) {
    const size_t x = Band8Blocks<V256>(Lookup<V256>(m), rows, groups, out, columns, 0);
    return Band8Blocks<V128s>(Lookup<V128s>(m), rows, groups, out, columns, x);
}

size_t Band4(const DotMasks& m, const unsigned char* const* rows, size_t groups, unsigned char* out, size_t columns) {
    const size_t x = Band4Blocks<V256>(Lookup<V256>(m), rows, groups, out, columns, 0);
    return Band4Blocks<V128s>(Lookup<V128s>(m), rows, groups, out, columns, x);
}

size_t Band1(const unsigned char* const* rows, unsigned char flip, size_t groups, unsigned char* out, size_t columns) {
    const size_t j = Band1Blocks<V128s>(rows, flip, groups, out, columns, Band1Blocks<V256>(rows, flip, groups, out, columns, 0));
    return 8 * Band1Half<V128s>(rows, flip, groups, out, columns, j);
}

}  // namespace

// Every entry of the table, in its order, but the runs of 1-bit bands.
void AddAvx2(Table& table) {
    table = Table{Raster8, Raster4, Copy1, Column8, Column4, Column1, Band8, Band4, Band1, table.bands1};
}

}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric
