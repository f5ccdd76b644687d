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

// Sixteen rows a strip, in two vectors of eight: the errors of the upper
// pass to the lower in registers, and the two chains of each step overlap.
constexpr int kLanes = 8, kRows = 2 * kLanes;
constexpr std::size_t kSkew = static_cast<std::size_t>(kLag) * (kRows - 1);
constexpr std::size_t kLowerLag = static_cast<std::size_t>(kLag) * kLanes;
// Lanes count pixels in 16 bits: wider pictures take the 32-bit lanes.
constexpr std::size_t kMaxWidth = 16384;

std::size_t Steps(std::size_t width) { return width + kSkew + 1; }
// Lanes of the lower vector's errors sent down (and carried, Atkinson),
// read by the next strip kSkew + 1 steps ahead of where they are written.
std::size_t History(std::size_t width) { return (Steps(width) + kSkew + 1) * kLanes; }

// Steps of the skewed rows, whole groups of sixteen.
std::size_t SkewSteps(std::size_t width) { return (Steps(width) + 15) / 16 * 16; }
// Zeros either side of a row in the padded copies, so that every group of
// sixteen steps is read whole.
constexpr std::size_t kPad = 48;
std::size_t PaddedRow(std::size_t width) { return kPad + width + kSkew + 32; }

std::size_t OneInkBytes(std::size_t width) {
    return 2 * History(width) * sizeof(std::int16_t) + 2 * SkewSteps(width) * kLanes + 2 * (Steps(width) + 16) +
           kLanes * PaddedRow(width) + (width + 7) / 8 + 1;
}

std::size_t Scratch(std::size_t width, bool twoInk) {
    if (twoInk || width > kMaxWidth) return ScratchOf<V128>(width, twoInk);
    return OneInkBytes(width);
}

// Lane 0 from lane 7 of `above`, lane k from lane k - 1 of v.
v128_t Up(v128_t above, v128_t v) { return wasm_i16x8_shuffle(above, v, 7, 8, 9, 10, 11, 12, 13, 14); }

// Sixteen steps of eight skewed rows: row k's byte s lands at out[8 s + k].
void Transpose16(const unsigned char* const rows[kLanes], unsigned char* out) {
    v128_t r[kLanes];
    for (int k = 0; k < kLanes; ++k) r[k] = wasm_v128_load(rows[k]);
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

// Eight rows lagging `lag0` + kLag k: step t holds pixel t - lag0 - kLag k
// of row k at out[8 t + k], 0 outside the row. `padded`: the caller's
// room for eight padded rows, their margins cleared.
void Skew(const unsigned char* const rows[kLanes], std::size_t lag0, std::size_t width, unsigned char* padded,
          unsigned char* out) {
    const std::size_t stride = PaddedRow(width);
    // By vectors: a memcpy this long leaves the module for the engine's own.
    for (int k = 0; k < kLanes; ++k) {
        unsigned char* to = padded + k * stride + kPad;
        std::size_t x = 0;
        for (; x + 16 <= width; x += 16) wasm_v128_store(to + x, wasm_v128_load(rows[k] + x));
        for (; x < width; ++x) to[x] = rows[k][x];
    }
    for (std::size_t t = 0; t < SkewSteps(width); t += 16) {
        const unsigned char* from[kLanes];
        for (int k = 0; k < kLanes; ++k)
            from[k] = padded + k * stride + kPad + t - lag0 - static_cast<std::size_t>(kLag) * k;
        Transpose16(from, out + t * kLanes);
    }
}

// The errors of each lane of one vector, as Errors in Algorithms.h keeps
// them.
struct State {
    v128_t next = wasm_i16x8_splat(0), afterNext = wasm_i16x8_splat(0);
    v128_t belowPrevious = wasm_i16x8_splat(0), below = wasm_i16x8_splat(0), pending = wasm_i16x8_splat(0);
    v128_t sent1 = wasm_i16x8_splat(0), sent2 = wasm_i16x8_splat(0);
    v128_t carried1 = wasm_i16x8_splat(0), carried2 = wasm_i16x8_splat(0);
};

template <bool atkinson>
struct Step {
    static constexpr int shift = atkinson ? 3 : 4;
    v128_t half = wasm_i16x8_splat(1 << (shift - 1)), white = wasm_i16x8_splat((128 << shift) - 1);
    v128_t full = wasm_i16x8_splat(255);

    // One pixel of each lane: its error, and whether it is white. `in` is
    // what the row above left under it; `mask` drops lanes outside their
    // row. v = g + ((in + next + half) >> shift) as one shift of the sum,
    // next added last: it is the only term the step before makes.
    v128_t Pixel(const unsigned char* levels, v128_t in, State& st, v128_t& isWhite, v128_t mask, bool masked) const {
        const v128_t g = wasm_v128_or(wasm_i16x8_shl(wasm_u16x8_load8x8(levels), shift), half);
        const v128_t s = wasm_i16x8_add(wasm_i16x8_add(g, in), st.next);
        isWhite = wasm_i16x8_gt(s, white);
        v128_t e = wasm_i16x8_sub(wasm_i16x8_shr(s, shift), wasm_v128_and(isWhite, full));
        if (masked) e = wasm_v128_and(e, mask);
        return e;
    }
    // The error e spread; `carriedIn`: Atkinson's two-rows-down from above.
    static v128_t Spread(v128_t e, v128_t carriedIn, State& st, v128_t& carry) {
        v128_t send;
        if (atkinson) {
            send = wasm_i16x8_add(wasm_i16x8_add(st.pending, st.belowPrevious), e);
            carry = st.below;
            st.pending = carriedIn;
            st.belowPrevious = wasm_i16x8_add(st.below, e);
            st.next = wasm_i16x8_add(st.afterNext, e);
            st.afterNext = e;
            st.carried2 = st.carried1;
            st.carried1 = carry;
        } else {
            send = wasm_i16x8_add(st.belowPrevious, wasm_i16x8_mul(e, wasm_i16x8_splat(3)));
            st.belowPrevious = wasm_i16x8_add(st.below, wasm_i16x8_mul(e, wasm_i16x8_splat(5)));
            st.next = wasm_i16x8_sub(wasm_i16x8_shl(e, 3), e);
        }
        st.below = e;
        st.sent2 = st.sent1;
        st.sent1 = send;
        return send;
    }
};

struct Strip {
    const unsigned char* skew[2];  // upper and lower rows
    std::int16_t* sent;
    std::int16_t* carried;
    unsigned char* dots[2];  // bit k: row k (of the upper or lower eight) white
};

// Steps [from, to). `masked`: some lane is outside its row, lane k's pixel
// t - kLag k in [0, width) or its error is dropped.
template <bool atkinson, bool masked>
void Run(std::size_t from, std::size_t to, std::size_t width, const Strip& m, State (&state)[2]) {
    constexpr std::size_t ahead = (kSkew + 1) * kLanes;
    const Step<atkinson> step;
    // Copies whose address is never taken stay in registers: the stores
    // through char pointers below could otherwise alias them.
    State a = state[0], b = state[1];
    const v128_t none = wasm_i16x8_splat(-1), w = wasm_i16x8_splat(static_cast<std::int16_t>(width));
    v128_t x = wasm_i16x8_sub(wasm_i16x8_splat(static_cast<std::int16_t>(from)),
                              wasm_i16x8_make(0, kLag, 2 * kLag, 3 * kLag, 4 * kLag, 5 * kLag, 6 * kLag, 7 * kLag));
    const v128_t lower = wasm_i16x8_splat(static_cast<std::int16_t>(kLowerLag));
    for (std::size_t t = from; t < to; ++t) {
        const std::size_t at = t * kLanes;
        v128_t maskA = none, maskB = none;
        if (masked) {
            const v128_t y = wasm_i16x8_sub(x, lower);
            maskA = wasm_v128_and(wasm_i16x8_gt(x, none), wasm_i16x8_gt(w, x));
            maskB = wasm_v128_and(wasm_i16x8_gt(y, none), wasm_i16x8_gt(w, y));
            x = wasm_i16x8_add(x, wasm_i16x8_splat(1));
        }
        // The upper rows take from the last strip's lowest row, the lower
        // from the upper's, both sent two steps ago.
        const v128_t inA = Up(wasm_v128_load(m.sent + at + ahead), a.sent2), inB = Up(a.sent2, b.sent2);
        v128_t whiteA, whiteB, carry = none;
        const v128_t eA = step.Pixel(m.skew[0] + at, inA, a, whiteA, maskA, masked);
        const v128_t eB = step.Pixel(m.skew[1] + at, inB, b, whiteB, maskB, masked);
        const unsigned white = static_cast<unsigned>(wasm_i8x16_bitmask(wasm_i8x16_narrow_i16x8(whiteA, whiteB)));
        m.dots[0][t] = static_cast<unsigned char>(white);
        m.dots[1][t] = static_cast<unsigned char>(white >> 8);
        const v128_t carriedA = atkinson ? Up(wasm_v128_load(m.carried + at + ahead), a.carried2) : none;
        const v128_t carriedB = atkinson ? Up(a.carried2, b.carried2) : none;
        Step<atkinson>::Spread(eA, carriedA, a, carry);
        wasm_v128_store(m.sent + at, Step<atkinson>::Spread(eB, carriedB, b, carry));
        if (atkinson) wasm_v128_store(m.carried + at, carry);
    }
    state[0] = a;
    state[1] = b;
}

template <bool atkinson>
void DiffuseAll(const unsigned char* grey, std::size_t width, std::size_t height, Rows out, void* scratch) {
    const std::size_t steps = Steps(width), history = History(width);
    Strip m;
    m.sent = static_cast<std::int16_t*>(scratch);
    m.carried = m.sent + history;
    auto* bytes = reinterpret_cast<unsigned char*>(m.carried + history);
    unsigned char* skew[2] = {bytes, bytes + SkewSteps(width) * kLanes};
    m.skew[0] = skew[0];
    m.skew[1] = skew[1];
    m.dots[0] = skew[1] + SkewSteps(width) * kLanes;
    m.dots[1] = m.dots[0] + steps + 16;
    unsigned char* padded = m.dots[1] + steps + 16;
    unsigned char* bits = padded + kLanes * PaddedRow(width);
    const std::size_t full = width < kSkew ? 0 : width;  // steps kSkew to here have every lane in its row
    for (std::size_t y0 = 0; y0 < height; y0 += kRows) {
        const std::size_t rows = height - y0 < static_cast<std::size_t>(kRows) ? height - y0 : kRows;
        for (int h = 0; h < 2; ++h) {
            const unsigned char* from[kLanes];
            for (int k = 0; k < kLanes; ++k) from[k] = grey + StripRow(y0, rows, kLanes * h + k) * width;
            Skew(from, kLowerLag * h, width, padded, skew[h]);
        }
        State state[2];
        if (full) {
            Run<atkinson, true>(0, kSkew, width, m, state);
            Run<atkinson, false>(kSkew, full, width, m, state);
            Run<atkinson, true>(full, steps, width, m, state);
        } else {
            Run<atkinson, true>(0, steps, width, m, state);
        }
        // Row k's dots: black where its bit of its step is clear. Rows that
        // start on a whole byte take them straight; others through `bits`.
        const bool whole = out.x0 % 8 == 0;
        for (std::size_t k = 0; k < rows; ++k) {
            unsigned char* row = out.base + static_cast<std::ptrdiff_t>(y0 + k) * out.stride;
            unsigned char* to = whole ? row + out.x0 / 8 : bits;
            const unsigned char* d = m.dots[k / kLanes] + kLag * k;
            const int bit = static_cast<int>(k % kLanes);
            const v128_t mine = wasm_i8x16_splat(static_cast<std::int8_t>(1 << bit)), zero = wasm_i8x16_splat(0);
            std::size_t x = 0;
            for (; x + 16 <= width; x += 16) {
                // Each group of eight reversed, so that the first dot lands in bit 7.
                const v128_t black = wasm_i8x16_eq(wasm_v128_and(wasm_v128_load(d + x), mine), zero);
                const auto b = static_cast<std::uint16_t>(wasm_i8x16_bitmask(
                    wasm_i8x16_shuffle(black, zero, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8)));
                std::memcpy(to + x / 8, &b, 2);  // the first eight in the first byte
            }
            std::memset(to + x / 8, 0, (width + 7) / 8 - x / 8);
            for (; x < width; ++x)
                if (!((d[x] >> bit) & 1)) to[x / 8] = static_cast<unsigned char>(to[x / 8] | 0x80u >> (x & 7));
            if (!whole) PutBits(row, out.x0, bits, width);
        }
    }
}

bool Diffuse(bool atkinson, const unsigned char* grey, std::size_t width, std::size_t height, Rows out, void* scratch) {
    if (width > kMaxWidth) return DiffuseOf<V128>(atkinson, grey, width, height, out, scratch);
    if (atkinson) DiffuseAll<true>(grey, width, height, out, scratch);
    else DiffuseAll<false>(grey, width, height, out, scratch);
    return true;
}

// Four RGBA pixels' R x 19595 + G x 38470 + B x 7471 + 32768, a 32-bit lane
// each, its grey level in the upper 16 bits: red and blue by one dot
// product, green (doubled, 38470 being too large for a 16-bit factor) by
// another.
v128_t GreySums(v128_t rgba) {
    const v128_t rb = wasm_v128_and(rgba, wasm_i32x4_splat(0x00FF00FF));
    const v128_t gg = wasm_i8x16_swizzle(rgba, wasm_i8x16_make(1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1));
    const v128_t sum = wasm_i32x4_add(wasm_i32x4_dot_i16x8(rb, wasm_i32x4_splat(7471 << 16 | 19595)),
                                      wasm_i32x4_dot_i16x8(gg, wasm_i32x4_splat(19235 << 16 | 19235)));
    return wasm_i32x4_add(sum, wasm_i32x4_splat(32768));
}

// The levels of eight pixels' sums, a 16-bit lane each: narrowed as they
// stand, each upper half (the level) passes whole and each lower half
// saturates into a byte that the shift then drops. Fewer steps than
// shifting and narrowing twice, which the engines spell out at length.
v128_t Levels(v128_t a, v128_t b) { return wasm_u16x8_shr(wasm_u8x16_narrow_i16x8(GreySums(a), GreySums(b)), 8); }

std::size_t OpaqueGrey(const unsigned char* rgba, std::size_t pixels, unsigned char* grey, bool& opaque) {
    v128_t all = wasm_i32x4_splat(-1);
    std::size_t x = 0;
    for (; x + 16 <= pixels; x += 16, rgba += 64) {
        const v128_t a = wasm_v128_load(rgba), b = wasm_v128_load(rgba + 16), c = wasm_v128_load(rgba + 32),
                     d = wasm_v128_load(rgba + 48);
        all = wasm_v128_and(all, wasm_v128_and(wasm_v128_and(a, b), wasm_v128_and(c, d)));
        wasm_v128_store(grey + x, wasm_u8x16_narrow_i16x8(Levels(a, b), Levels(c, d)));
    }
    const v128_t alpha = wasm_i32x4_splat(static_cast<std::int32_t>(0xFF000000u));
    if (!wasm_i32x4_all_true(wasm_i32x4_eq(wasm_v128_and(all, alpha), alpha))) opaque = false;
    return x;
}

}  // namespace

void AddWasm128(Table& table) {
    table.opaqueGrey = OpaqueGrey;
    table.scratch = Scratch;
    table.diffuse = Diffuse;
}

}  // namespace kernels
}  // namespace image
}  // namespace tolvaric
