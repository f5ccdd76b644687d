// WebAssembly's own 128-bit kernels, over the SSSE3 level of that build.
// The one-ink diffusion runs the wavefront of Algorithms.h on eight 16-bit
// lanes, eight rows a strip: the SSE forms it replaces keep four 32-bit
// lanes, and their lane moves and sign masks translate to several wasm
// instructions each. Every error stays within +-128 (the sums below
// +-8200), so 16 bits hold what the scalar code's 32 bits do.
#include <wasm_simd128.h>

#include "image/kernels/Algorithms.h"
#include "image/kernels/Vector128.h"

namespace tolvaric {
namespace image {
namespace kernels {

namespace {

constexpr int kRows = 8;
constexpr std::size_t kSkew = static_cast<std::size_t>(kLag) * (kRows - 1);
// Lanes count pixels in 16 bits: wider pictures take the 32-bit lanes.
constexpr std::size_t kMaxWidth = 16384;

std::size_t Steps(std::size_t width) { return width + kSkew + 1; }
// Lanes of the errors sent down (and carried, Atkinson), read kSkew + 1
// steps ahead of where they are written.
std::size_t History(std::size_t width) { return (Steps(width) + kSkew + 1) * kRows; }

std::size_t OneInkBytes(std::size_t width) {
    return 2 * History(width) * sizeof(std::int16_t) + Steps(width) * kRows + Steps(width) + 16 + (width + 7) / 8 + 1;
}

std::size_t Scratch(std::size_t width, bool twoInk) {
    if (twoInk || width > kMaxWidth) return ScratchOf<V128>(width, twoInk);
    return OneInkBytes(width);
}

// Lane 0 from lane 7 of `above`, lane k from lane k - 1 of v.
v128_t Up(v128_t above, v128_t v) { return wasm_i16x8_shuffle(above, v, 7, 8, 9, 10, 11, 12, 13, 14); }

// Sixteen steps of the skewed rows: row k's byte s lands at out[8 s + k].
void Transpose16(const unsigned char* const rows[kRows], unsigned char* out) {
    v128_t r[kRows];
    for (int k = 0; k < kRows; ++k) r[k] = wasm_v128_load(rows[k]);
    v128_t a[8], b[8];
    for (int k = 0; k < 4; ++k) {
        a[2 * k] = wasm_i8x16_shuffle(r[2 * k], r[2 * k + 1], 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        a[2 * k + 1] = wasm_i8x16_shuffle(r[2 * k], r[2 * k + 1], 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    }
    // b[4 h + 2 q + p]: rows 4 h to 4 h + 3, steps 8 q + 4 p to 8 q + 4 p + 3.
    for (int h = 0; h < 2; ++h)
        for (int q = 0; q < 2; ++q) {
            const v128_t lo = a[4 * h + q], hi = a[4 * h + 2 + q];
            b[4 * h + 2 * q] = wasm_i16x8_shuffle(lo, hi, 0, 8, 1, 9, 2, 10, 3, 11);
            b[4 * h + 2 * q + 1] = wasm_i16x8_shuffle(lo, hi, 4, 12, 5, 13, 6, 14, 7, 15);
        }
    for (int j = 0; j < 4; ++j) {
        wasm_v128_store(out + 32 * j, wasm_i32x4_shuffle(b[j], b[4 + j], 0, 4, 1, 5));
        wasm_v128_store(out + 32 * j + 16, wasm_i32x4_shuffle(b[j], b[4 + j], 2, 6, 3, 7));
    }
}

// Step t holds pixel t - kLag k of row k at out[8 t + k]; other entries
// are never written (the caller clears them once).
void Skew(const unsigned char* const rows[kRows], std::size_t width, unsigned char* out) {
    const std::size_t steps = Steps(width);
    for (std::size_t t = 0; t < steps; t += 16) {
        if (t >= kSkew && t + 16 <= width) {
            const unsigned char* from[kRows];
            for (int k = 0; k < kRows; ++k) from[k] = rows[k] + (t - static_cast<std::size_t>(kLag) * k);
            Transpose16(from, out + t * kRows);
            continue;
        }
        for (std::size_t s = t; s < t + 16 && s < steps; ++s)
            for (int k = 0; k < kRows; ++k) {
                const std::size_t lag = static_cast<std::size_t>(kLag) * k;
                if (s >= lag && s - lag < width) out[s * kRows + k] = rows[k][s - lag];
            }
    }
}

// The errors of each lane, as Errors in Algorithms.h keeps them.
struct State {
    v128_t next = wasm_i16x8_splat(0), afterNext = wasm_i16x8_splat(0);
    v128_t belowPrevious = wasm_i16x8_splat(0), below = wasm_i16x8_splat(0), pending = wasm_i16x8_splat(0);
    v128_t sent1 = wasm_i16x8_splat(0), sent2 = wasm_i16x8_splat(0);
    v128_t carried1 = wasm_i16x8_splat(0), carried2 = wasm_i16x8_splat(0);
};

// Steps [from, to). `masked`: some lane is outside its row, lane k's pixel
// t - kLag k in [0, width) or its error is dropped.
template <bool atkinson, bool masked>
void Run(std::size_t from, std::size_t to, std::size_t width, const unsigned char* skew, std::int16_t* sent,
         std::int16_t* carried, unsigned char* dots, State& st) {
    constexpr int shift = atkinson ? 3 : 4;
    constexpr std::size_t ahead = (kSkew + 1) * kRows;
    const v128_t half = wasm_i16x8_splat(1 << (shift - 1)), white = wasm_i16x8_splat((128 << shift) - 1);
    const v128_t full = wasm_i16x8_splat(255), none = wasm_i16x8_splat(-1);
    const v128_t w = wasm_i16x8_splat(static_cast<std::int16_t>(width));
    v128_t x = wasm_i16x8_sub(wasm_i16x8_splat(static_cast<std::int16_t>(from)),
                              wasm_i16x8_make(0, kLag, 2 * kLag, 3 * kLag, 4 * kLag, 5 * kLag, 6 * kLag, 7 * kLag));
    for (std::size_t t = from; t < to; ++t) {
        const std::size_t at = t * kRows;
        const v128_t in = Up(wasm_v128_load(sent + at + ahead), st.sent2);
        const v128_t g = wasm_v128_or(wasm_i16x8_shl(wasm_u16x8_load8x8(skew + at), shift), half);
        const v128_t s = wasm_i16x8_add(wasm_i16x8_add(g, in), st.next);
        const v128_t isWhite = wasm_i16x8_gt(s, white);
        v128_t e = wasm_i16x8_sub(wasm_i16x8_shr(s, shift), wasm_v128_and(isWhite, full));
        if (masked) {
            e = wasm_v128_and(e, wasm_v128_and(wasm_i16x8_gt(x, none), wasm_i16x8_gt(w, x)));
            x = wasm_i16x8_add(x, wasm_i16x8_splat(1));
        }
        dots[t] = static_cast<unsigned char>(wasm_i16x8_bitmask(isWhite));
        v128_t send;
        if (atkinson) {
            send = wasm_i16x8_add(wasm_i16x8_add(st.pending, st.belowPrevious), e);
            const v128_t carry = st.below;
            st.pending = Up(wasm_v128_load(carried + at + ahead), st.carried2);
            st.belowPrevious = wasm_i16x8_add(st.below, e);
            st.next = wasm_i16x8_add(st.afterNext, e);
            st.afterNext = e;
            wasm_v128_store(carried + at, carry);
            st.carried2 = st.carried1;
            st.carried1 = carry;
        } else {
            send = wasm_i16x8_add(st.belowPrevious, wasm_i16x8_add(wasm_i16x8_add(e, e), e));
            st.belowPrevious = wasm_i16x8_add(st.below, wasm_i16x8_add(wasm_i16x8_shl(e, 2), e));
            st.next = wasm_i16x8_sub(wasm_i16x8_shl(e, 3), e);
        }
        st.below = e;
        wasm_v128_store(sent + at, send);
        st.sent2 = st.sent1;
        st.sent1 = send;
    }
}

template <bool atkinson>
void DiffuseAll(const unsigned char* grey, std::size_t width, std::size_t height, Rows out, void* scratch) {
    const std::size_t steps = Steps(width), history = History(width);
    auto* sent = static_cast<std::int16_t*>(scratch);
    std::int16_t* carried = sent + history;
    auto* skew = reinterpret_cast<unsigned char*>(carried + history);
    unsigned char* dots = skew + steps * kRows;
    unsigned char* bits = dots + steps + 16;
    const std::size_t full = width < kSkew ? 0 : width;  // steps kSkew to here have every lane in its row
    for (std::size_t y0 = 0; y0 < height; y0 += kRows) {
        const std::size_t rows = height - y0 < static_cast<std::size_t>(kRows) ? height - y0 : kRows;
        const unsigned char* from[kRows];
        for (int k = 0; k < kRows; ++k) from[k] = grey + StripRow(y0, rows, k) * width;
        Skew(from, width, skew);
        State st;
        if (full) {
            Run<atkinson, true>(0, kSkew, width, skew, sent, carried, dots, st);
            Run<atkinson, false>(kSkew, full, width, skew, sent, carried, dots, st);
            Run<atkinson, true>(full, steps, width, skew, sent, carried, dots, st);
        } else {
            Run<atkinson, true>(0, steps, width, skew, sent, carried, dots, st);
        }
        // Row k's dots: black where bit k of its step is clear.
        for (std::size_t k = 0; k < rows; ++k) {
            const unsigned char* d = dots + kLag * k;
            const int up = 7 - static_cast<int>(k);
            std::size_t x = 0;
            for (; x + 16 <= width; x += 16) {
                const v128_t v = wasm_i8x16_shuffle(wasm_i8x16_shl(wasm_v128_load(d + x), up), wasm_i8x16_splat(0), 7, 6, 5,
                                                    4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
                const unsigned black = ~static_cast<unsigned>(wasm_i8x16_bitmask(v));
                bits[x / 8] = static_cast<unsigned char>(black);
                bits[x / 8 + 1] = static_cast<unsigned char>(black >> 8);
            }
            std::memset(bits + x / 8, 0, (width + 7) / 8 - x / 8);
            for (; x < width; ++x)
                if (!((d[x] >> k) & 1)) bits[x / 8] = static_cast<unsigned char>(bits[x / 8] | 0x80u >> (x & 7));
            PutBits(out.base + static_cast<std::ptrdiff_t>(y0 + k) * out.stride, out.x0, bits, width);
        }
    }
}

bool Diffuse(bool atkinson, const unsigned char* grey, std::size_t width, std::size_t height, Rows out, void* scratch) {
    if (width > kMaxWidth) return DiffuseOf<V128>(atkinson, grey, width, height, out, scratch);
    if (atkinson) DiffuseAll<true>(grey, width, height, out, scratch);
    else DiffuseAll<false>(grey, width, height, out, scratch);
    return true;
}

}  // namespace

void AddWasm128(Table& table) {
    table.scratch = Scratch;
    table.diffuse = Diffuse;
}

}  // namespace kernels
}  // namespace image
}  // namespace tolvaric
