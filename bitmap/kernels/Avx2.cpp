// AVX2 kernels: the SSSE3 and SSE2 ones at 256 bits, each finishing its row
// with the 128-bit blocks. Byte shuffles and unpacks work within each
// 128-bit half, so the tables sit in both halves, and where the halves
// would come out interleaved the input's 64-bit quarters are reordered first.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "bitmap/kernels/KernelTable.h"
#include "bitmap/kernels/Ssse3Blocks.h"

namespace tolvaric {
namespace conv {
namespace kernels {

namespace {

inline __m256i Load32(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store32(unsigned char* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

inline void Put32(unsigned char* out, size_t step, __m256i v) {
    if (step == 1) return Store32(out, v);
    Put16(out, step, _mm256_castsi256_si128(v));
    Put16(out + 16 * step, step, _mm256_extracti128_si256(v, 1));
}

inline void PutBits32(unsigned char* out, unsigned bits) {
    const auto v = static_cast<uint32_t>(bits);
    std::memcpy(out, &v, 4);
}

// 64-bit quarters 0, 2 | 1, 3: after an in-half unpack of the low and the
// high bytes, each result then runs in order over both halves.
inline __m256i SpreadQuarters(__m256i v) { return _mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 1, 2, 0)); }

struct Lookup256 {
    __m256i low, high, four, bit;
    explicit Lookup256(const DotMasks& m)
        : low(_mm256_broadcastsi128_si256(Load16(m.eight[0]))), high(_mm256_broadcastsi128_si256(Load16(m.eight[1]))),
          four(_mm256_broadcastsi128_si256(Load16(m.four))),
          bit(_mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64,
                               -128, 1, 2, 4, 8, 16, 32, 64, -128)) {}
    // The same tables for the 128-bit blocks that end a row.
    Lookup128 Half() const {
        return Lookup128(_mm256_castsi256_si128(low), _mm256_castsi256_si128(high), _mm256_castsi256_si128(four),
                         _mm256_castsi256_si128(bit));
    }
};

inline __m256i Printed8(__m256i v, const Lookup256& t) {
    const __m256i index = _mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0x8F)));
    const __m256i byte =
        _mm256_or_si256(_mm256_shuffle_epi8(t.low, index),
                        _mm256_shuffle_epi8(t.high, _mm256_xor_si256(index, _mm256_set1_epi8(static_cast<char>(0x80)))));
    const __m256i bit = _mm256_shuffle_epi8(t.bit, _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F)));
    return _mm256_cmpeq_epi8(_mm256_and_si256(byte, bit), bit);
}

inline __m256i Printed4Low(__m256i v, const Lookup256& t) {
    return _mm256_shuffle_epi8(t.four, _mm256_and_si256(v, _mm256_set1_epi8(0x0F)));
}
inline __m256i Printed4High(__m256i v, const Lookup256& t) {
    return _mm256_shuffle_epi8(t.four, _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F)));
}

inline __m256i AddRow(__m256i acc, __m256i printed) { return _mm256_sub_epi8(_mm256_add_epi8(acc, acc), printed); }

size_t Raster8(const DotMasks& m, const unsigned char* in, unsigned char* out, size_t pixels) {
    const Lookup256 t(m);
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1,
                                             0, 15, 14, 13, 12, 11, 10, 9, 8);
    size_t x = 0;
    for (; x + 32 <= pixels; x += 32)
        PutBits32(out + x / 8, static_cast<unsigned>(
                                   _mm256_movemask_epi8(Printed8(_mm256_shuffle_epi8(Load32(in + x), reverse), t))));
    return Raster8Blocks(t.Half(), in, out, pixels, x);
}

size_t Raster4(const DotMasks& m, const unsigned char* in, unsigned char* out, size_t pixels) {
    const Lookup256 t(m);
    const __m256i nibbles = _mm256_set1_epi8(0x0F);
    const __m256i high2 = _mm256_and_si256(t.four, _mm256_set1_epi8(2)), low1 = _mm256_and_si256(t.four, _mm256_set1_epi8(1));
    // As Dots4 and Pack4 in Ssse3Blocks.h, 128 pixels a round.
    auto pack = [&](const unsigned char* p) {
        const __m256i v = Load32(p);
        const __m256i dots =
            _mm256_or_si256(_mm256_shuffle_epi8(high2, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibbles)),
                            _mm256_shuffle_epi8(low1, _mm256_and_si256(v, nibbles)));
        return _mm256_madd_epi16(_mm256_maddubs_epi16(dots, _mm256_set1_epi32(0x01041040)), _mm256_set1_epi16(1));
    };
    size_t x = 0;
    for (; x + 128 <= pixels; x += 128) {
        // Output bytes a0..a7 of the first 32 row bytes, b0..b7 of the next:
        // the packs leave a0..a3 b0..b3 in the low half, a4..a7 b4..b7 in the high.
        const __m256i words = _mm256_packs_epi32(pack(in + x / 2), pack(in + x / 2 + 32));
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0));
        Store16(out + x / 8, _mm256_castsi256_si128(ordered));
    }
    return Raster4Blocks(t.Half(), in, out, pixels, x);
}

size_t Copy1(const unsigned char* in, unsigned char* out, size_t bytes, unsigned char flip) {
    if (bytes < 32) return CopyBlocks16(in, out, bytes, flip, 0);
    const __m256i f = _mm256_set1_epi8(static_cast<char>(flip));
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32) Store32(out + i, _mm256_xor_si256(Load32(in + i), f));
    if (i < bytes) Store32(out + bytes - 32, _mm256_xor_si256(Load32(in + bytes - 32), f));
    return bytes;
}

size_t Column8(const DotMasks& m, const unsigned char* const rows[8], unsigned char* out, size_t step, size_t columns) {
    const Lookup256 t(m);
    size_t x = 0;
    for (; x + 32 <= columns; x += 32) {
        __m256i acc = _mm256_setzero_si256();
        for (int k = 0; k < 8; ++k) acc = AddRow(acc, Printed8(Load32(rows[k] + x), t));
        Put32(out + x * step, step, acc);
    }
    return Column8Blocks(t.Half(), rows, out, step, columns, x);
}

size_t Column4(const DotMasks& m, const unsigned char* const rows[8], unsigned char* out, size_t step, size_t columns) {
    const Lookup256 t(m);
    size_t x = 0;
    for (; x + 64 <= columns; x += 64) {
        __m256i left = _mm256_setzero_si256(), right = _mm256_setzero_si256();
        for (int k = 0; k < 8; ++k) {
            const __m256i v = SpreadQuarters(Load32(rows[k] + x / 2));
            const __m256i low = Printed4Low(v, t), high = Printed4High(v, t);
            left = AddRow(left, _mm256_unpacklo_epi8(high, low));
            right = AddRow(right, _mm256_unpackhi_epi8(high, low));
        }
        Put32(out + x * step, step, left);
        Put32(out + (x + 32) * step, step, right);
    }
    return Column4Blocks(t.Half(), rows, out, step, columns, x);
}

template <int Shift>
inline __m256i Exchange(__m256i x, long long lowBits) {
    const __m256i m = _mm256_set1_epi64x(lowBits);
    const __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi64(x, Shift), x), m);
    return _mm256_xor_si256(_mm256_xor_si256(x, t), _mm256_slli_epi64(t, Shift));
}

// As TransposeBlocks in Sse2Blocks.h.
inline __m256i TransposeBlocks(__m256i x) {
    x = Exchange<36>(x, 0x000000000F0F0F0FLL);
    x = Exchange<18>(x, 0x0000333300003333LL);
    return Exchange<9>(x, 0x0055005500550055LL);
}

// 32 column bytes a block: the unpacks of GatherRows16 in each half, so
// that c[i] holds column bytes 2i, 2i + 1 in its low half and 16 + 2i,
// 17 + 2i in its high half.
size_t Column1(const unsigned char* const rows[8], unsigned char flip, unsigned char* out, size_t step, size_t columns) {
    const size_t bytes = columns / 8;
    const __m256i f = _mm256_set1_epi8(static_cast<char>(flip));
    size_t j = 0;
    for (; j + 32 <= bytes; j += 32) {
        __m256i r[8];
        for (int k = 0; k < 8; ++k) r[k] = _mm256_xor_si256(Load32(rows[k] + j), f);
        const __m256i a0 = _mm256_unpacklo_epi8(r[0], r[1]), a1 = _mm256_unpackhi_epi8(r[0], r[1]);
        const __m256i a2 = _mm256_unpacklo_epi8(r[2], r[3]), a3 = _mm256_unpackhi_epi8(r[2], r[3]);
        const __m256i a4 = _mm256_unpacklo_epi8(r[4], r[5]), a5 = _mm256_unpackhi_epi8(r[4], r[5]);
        const __m256i a6 = _mm256_unpacklo_epi8(r[6], r[7]), a7 = _mm256_unpackhi_epi8(r[6], r[7]);
        const __m256i b0 = _mm256_unpacklo_epi16(a0, a2), b1 = _mm256_unpackhi_epi16(a0, a2);
        const __m256i b2 = _mm256_unpacklo_epi16(a1, a3), b3 = _mm256_unpackhi_epi16(a1, a3);
        const __m256i b4 = _mm256_unpacklo_epi16(a4, a6), b5 = _mm256_unpackhi_epi16(a4, a6);
        const __m256i b6 = _mm256_unpacklo_epi16(a5, a7), b7 = _mm256_unpackhi_epi16(a5, a7);
        const __m256i c[8] = {_mm256_unpacklo_epi32(b0, b4), _mm256_unpackhi_epi32(b0, b4),
                              _mm256_unpacklo_epi32(b1, b5), _mm256_unpackhi_epi32(b1, b5),
                              _mm256_unpacklo_epi32(b2, b6), _mm256_unpackhi_epi32(b2, b6),
                              _mm256_unpacklo_epi32(b3, b7), _mm256_unpackhi_epi32(b3, b7)};
        for (int i = 0; i < 8; ++i) {
            const __m256i v = TransposeBlocks(c[i]);
            unsigned char* at = out + (8 * j + 16 * static_cast<size_t>(i)) * step;
            Put16(at, step, _mm256_castsi256_si128(v));
            Put16(at + 128 * step, step, _mm256_extracti128_si256(v, 1));
        }
    }
    return 8 * Column1Blocks(rows, flip, out, step, columns, j);
}

}  // namespace

void AddAvx2(Table& table) {
    table.raster8 = Raster8;
    table.raster4 = Raster4;
    table.copy1 = Copy1;
    table.column8 = Column8;
    table.column4 = Column4;
    table.column1 = Column1;
}

}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric
