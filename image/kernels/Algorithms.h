// Internal: the picture kernels written once over a vector type V
// (Vector128.h, V256 in Avx2.cpp): dots against a threshold pattern and
// error diffusion across rows.
//
// Error diffusion is serial along a row, but each row needs of the row
// above only the pixels up to two to the right of its own: so one lane of
// a vector runs each of kLanes rows at once, each row kLag pixels behind
// the one above it (a wavefront), and the errors a row leaves for the next
// pass one lane down. Every lane computes what the scalar code computes, in
// the same order, so the dots are the same bytes.
//
// Everything here has internal linkage on purpose (see Vector128.h).
#ifndef TOLVARIC_IMAGE_KERNELS_ALGORITHMS_H
#define TOLVARIC_IMAGE_KERNELS_ALGORITHMS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/kernels/KernelTable.h"

namespace tolvaric {
namespace image {
namespace kernels {
namespace {

// Bit 7 - (i & 7) of out[i >> 3] set where grey[i] <= limit[i & 31].
template <class V>
std::size_t Dots(const unsigned char* grey, const unsigned char limit[32], unsigned char* out, std::size_t pixels) {
    using T = typename V::T;
    constexpr std::size_t n = V::kBytes;
    const T limits[2] = {V::Reverse8(V::Load(limit)), V::Reverse8(V::Load(limit + n % 32))};
    std::size_t i = 0;
    for (; i + n <= pixels; i += n) {
        const T black = V::AtMost8(V::Reverse8(V::Load(grey + i)), limits[(i / n) & 1]);
        V::StoreDots(out + i / 8, V::MoveMask(black));
    }
    return i;
}

// ORs `n` dots packed from bit 7 of bits[0] into a cleared row at bit x0;
// the bits of bits[] past n are 0. Writes no byte the dots do not reach.
void PutBits(unsigned char* row, std::size_t x0, const unsigned char* bits, std::size_t n) {
    if (n == 0) return;
    unsigned char* out = row + x0 / 8;
    const unsigned s = static_cast<unsigned>(x0 & 7);
    const std::size_t bytes = (n + 7) / 8;
    if (s == 0) {
        std::memcpy(out, bits, bytes);
        return;
    }
    const std::size_t last = (s + n - 1) / 8;
    for (std::size_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<unsigned char>(out[i] | bits[i] >> s);
        if (i + 1 <= last) out[i + 1] = static_cast<unsigned char>(out[i + 1] | bits[i] << (8 - s));
    }
}

// The wavefront. Row k of a strip is kLag pixels behind row k - 1: with a
// lag of 2 a lane would need the errors of the lane above from the step
// just before, and the move between lanes would lengthen every step; with 3
// they were made two steps earlier.
constexpr int kLag = 3;

template <class V>
struct Wave {
    static constexpr int kN = V::kLanes;
    static constexpr std::size_t kSkew = static_cast<std::size_t>(kLag) * (kN - 1);
    // Steps of a strip: every lane's pixels, and one more for the errors
    // under the last pixel of the last row.
    static std::size_t Steps(std::size_t width) { return width + kSkew + 1; }
    // A strip's errors for the next one, a vector a step; read kSkew + 1
    // steps ahead of where they are written.
    static std::size_t History(std::size_t width) { return (Steps(width) + kSkew + 1) * kN; }
};

// Rows of a strip into steps: step t holds pixel t - kLag * k of row k at
// out[t * kN + k], for every pixel in the row. Entries outside the rows are
// never written (the caller clears them once).
template <class V>
void Skew(const unsigned char* const rows[V::kLanes], std::size_t width, unsigned char* out) {
    constexpr int n = V::kLanes;
    const std::size_t skew = Wave<V>::kSkew, steps = Wave<V>::Steps(width);
    for (std::size_t t = 0; t < steps; t += 16) {
        if (t >= skew && t + 16 <= width) {
            const unsigned char* from[n];
            for (int k = 0; k < n; ++k) from[k] = rows[k] + (t - static_cast<std::size_t>(kLag) * k);
            V::Transpose16(from, out + t * n);
            continue;
        }
        for (std::size_t s = t; s < t + 16 && s < steps; ++s)
            for (int k = 0; k < n; ++k) {
                const std::size_t lag = static_cast<std::size_t>(kLag) * k;
                if (s >= lag && s - lag < width) out[s * n + k] = rows[k][s - lag];
            }
    }
}

// Which lanes hold a pixel of their row: t - kLag * k in [0, width).
template <class V>
struct Active {
    typename V::T x, width;
    Active(std::size_t t, std::size_t w) {
        alignas(32) std::int32_t lanes[V::kLanes];
        for (int k = 0; k < V::kLanes; ++k) lanes[k] = static_cast<std::int32_t>(t) - kLag * k;
        x = V::Load(lanes);
        width = V::Set32(static_cast<std::int32_t>(w));
    }
    typename V::T Mask() const { return V::And(V::Greater(x, V::Set32(-1)), V::Greater(width, x)); }
    void Next() { x = V::Add(x, V::Set32(1)); }
};

// One channel's errors in a lane, as the scalar loop keeps them.
template <class V, bool atkinson>
struct Errors {
    using T = typename V::T;
    T next = V::Zero(), afterNext = V::Zero();  // for the next pixels of the row
    T belowPrevious = V::Zero(), below = V::Zero();
    T pending = V::Zero();  // Atkinson: the row above's error under this pixel, for the row below
    T sent1 = V::Zero(), sent2 = V::Zero();  // what the last two steps sent down
    T carried1 = V::Zero(), carried2 = V::Zero();

    // The sum that the pixel's error adds to, from the lane above two steps
    // ago (lane 0: from the last strip, `fromAbove`).
    T In(const std::int32_t* fromAbove) const { return V::Up(sent2, fromAbove[V::kLanes - 1]); }

    // The pixel's error e is known: what goes down for the cell left of it.
    void Spread(T e, const std::int32_t* carriedFromAbove, std::int32_t* sendTo, std::int32_t* carryTo) {
        T send;
        if (atkinson) {
            // 1/8 each to the next two of the row, the three below and the
            // one two rows down, which the lane below adds in a step later.
            send = V::Add(V::Add(pending, belowPrevious), e);
            const T carry = below;
            pending = V::Up(carried2, carriedFromAbove[V::kLanes - 1]);
            belowPrevious = V::Add(below, e);
            next = V::Add(afterNext, e);
            afterNext = e;
            V::Store(carryTo, carry);
            carried2 = carried1;
            carried1 = carry;
        } else {
            // 7/16 to the next; 3, 5, 1 below the previous, this and the next.
            send = V::Add(belowPrevious, V::Add(V::Add(e, e), e));
            belowPrevious = V::Add(below, V::Add(V::template ShiftLeft<2>(e), e));
            next = V::Sub(V::template ShiftLeft<3>(e), e);
        }
        below = e;
        V::Store(sendTo, send);
        sent2 = sent1;
        sent1 = send;
    }
};

// Scratch of the one-ink kernel: the errors sent down and carried (int32,
// first), the skewed grey levels, the dots of each step and one packed row.
template <class V>
std::size_t DiffuseScratch(std::size_t width) {
    using W = Wave<V>;
    return 2 * W::History(width) * 4 + W::Steps(width) * W::kN + (W::Steps(width) + V::kBytes) + (width + 7) / 8 + 1;
}

template <class V, bool atkinson, bool masked>
void DiffuseSteps(std::size_t from, std::size_t to, const unsigned char* skew, std::int32_t* sent,
                  std::int32_t* carried, unsigned char* dots, Errors<V, atkinson>& errors, Active<V>& active) {
    using T = typename V::T;
    constexpr int n = V::kLanes, shift = atkinson ? 3 : 4;
    const std::size_t ahead = (Wave<V>::kSkew + 1) * n;
    const T half = V::Set32(1 << (shift - 1)), white = V::Set32((128 << shift) - 1), full = V::Set32(255);
    for (std::size_t t = from; t < to; ++t) {
        const std::size_t at = t * n;
        // v = g + ((in + next + half) >> shift) as one shift of the sum.
        const T s = V::Add(V::Add(V::Or(V::template ShiftLeft<shift>(V::Widen(skew + at)), half), errors.In(sent + at + ahead)),
                           errors.next);
        const T isWhite = V::Greater(s, white);
        T e = V::Sub(V::template ShiftRightSigned<shift>(s), V::And(isWhite, full));
        if (masked) {
            e = V::And(e, active.Mask());
            active.Next();
        }
        dots[t] = static_cast<unsigned char>(V::Signs(isWhite));
        errors.Spread(e, carried + at + ahead, sent + at, carried + at);
    }
}

template <bool on>
struct Masked {
    static constexpr bool value = on;
};

// The steps of one strip in three runs: those with a lane outside its row
// (the first kSkew and those past the width) masked, the others not.
template <class V, class Run>
void EachRun(std::size_t width, Run run) {
    using W = Wave<V>;
    const std::size_t steps = W::Steps(width);
    const std::size_t full = width < W::kSkew ? 0 : width;  // steps from kSkew to here have every lane in its row
    Active<V> active(0, width);
    const std::size_t start = full ? W::kSkew : steps;
    run(Masked<true>(), 0, start, active);
    if (full) {
        run(Masked<false>(), start, full, active);
        Active<V> tail(full, width);
        run(Masked<true>(), full, steps, tail);
    }
}

// Row k of strip y0 (the last row again for the lanes below the picture).
inline std::size_t StripRow(std::size_t y0, std::size_t rows, int k) {
    return y0 + (static_cast<std::size_t>(k) < rows ? static_cast<std::size_t>(k) : rows - 1);
}

template <class V, bool atkinson>
void DiffuseAll(const unsigned char* grey, std::size_t width, std::size_t height, Rows out, void* scratch) {
    using W = Wave<V>;
    constexpr int n = V::kLanes;
    const std::size_t steps = W::Steps(width), history = W::History(width);
    auto* sent = static_cast<std::int32_t*>(scratch);
    std::int32_t* carried = sent + history;
    auto* skew = reinterpret_cast<unsigned char*>(carried + history);
    unsigned char* dots = skew + steps * n;
    unsigned char* bits = dots + steps + V::kBytes;
    for (std::size_t y0 = 0; y0 < height; y0 += n) {
        const std::size_t rows = height - y0 < static_cast<std::size_t>(n) ? height - y0 : n;
        const unsigned char* from[n];
        for (int k = 0; k < n; ++k) from[k] = grey + StripRow(y0, rows, k) * width;
        Skew<V>(from, width, skew);
        Errors<V, atkinson> errors;
        EachRun<V>(width, [&](auto masked, std::size_t t0, std::size_t t1, Active<V>& active) {
            DiffuseSteps<V, atkinson, decltype(masked)::value>(t0, t1, skew, sent, carried, dots, errors, active);
        });
        // The dots of each row: white where its lane's bit is set.
        for (std::size_t k = 0; k < rows; ++k) {
            const unsigned char* d = dots + kLag * k;
            std::size_t x = 0;
            for (; x + V::kBytes <= width; x += V::kBytes)
                V::StoreDots(bits + x / 8, ~V::MoveMask(V::Reverse8(V::BitToTop(V::Load(d + x), static_cast<int>(k)))));
            std::memset(bits + x / 8, 0, (width + 7) / 8 - x / 8);
            for (; x < width; ++x)
                if (!((d[x] >> k) & 1)) bits[x / 8] = static_cast<unsigned char>(bits[x / 8] | 0x80u >> (x & 7));
            PutBits(out.base + static_cast<std::ptrdiff_t>(y0 + k) * out.stride, out.x0, bits, width);
        }
    }
}

// Scratch of the two-ink kernel: for each channel the errors sent down
// and carried (int32, first) and its skewed levels; the ink and the black
// lanes of each step; the strip's rows split into channels.
template <class V>
struct InkScratch {
    std::int32_t* sent[3];
    std::int32_t* carried[3];
    unsigned char* skew[3];
    unsigned char* inks;
    unsigned char* blacks;
    unsigned char* planes[3];

    static std::size_t Bytes(std::size_t width) {
        using W = Wave<V>;
        return 3 * (2 * W::History(width) * 4 + W::Steps(width) * W::kN + W::kN * width) + 2 * (W::Steps(width) + V::kBytes);
    }
    InkScratch(void* scratch, std::size_t width) {
        using W = Wave<V>;
        auto* words = static_cast<std::int32_t*>(scratch);
        for (int c = 0; c < 3; ++c) {
            sent[c] = words;
            carried[c] = words + W::History(width);
            words += 2 * W::History(width);
        }
        auto* bytes = reinterpret_cast<unsigned char*>(words);
        for (int c = 0; c < 3; ++c, bytes += W::Steps(width) * W::kN) skew[c] = bytes;
        inks = bytes;
        blacks = inks + W::Steps(width) + V::kBytes;
        bytes = blacks + W::Steps(width) + V::kBytes;
        for (int c = 0; c < 3; ++c, bytes += W::kN * width) planes[c] = bytes;
    }
};

template <class V, bool atkinson, bool masked>
void InkSteps(std::size_t from, std::size_t to, const Inks& inks, InkScratch<V>& m, Errors<V, atkinson> (&errors)[3],
              Active<V>& active) {
    using T = typename V::T;
    constexpr int n = V::kLanes, shift = atkinson ? 3 : 4;
    const std::size_t ahead = (Wave<V>::kSkew + 1) * n;
    const T half = V::Set32(1 << (shift - 1)), full = V::Set32(255), zero = V::Zero();
    const T blackWeights = V::Set32(6 << 16 | 3), blackLimit = V::Set32(1275);
    T redGreen[2], blue[2], offset[2], ink[3];
    for (int k = 0; k < 2; ++k) {
        redGreen[k] = V::Set32(static_cast<std::int32_t>(static_cast<std::uint16_t>(inks.toInk[k][0]) |
                                                         static_cast<std::uint32_t>(static_cast<std::uint16_t>(inks.toInk[k][1])) << 16));
        blue[k] = V::Set32(static_cast<std::uint16_t>(inks.toInk[k][2]));
        offset[k] = V::Set32(inks.offset[k]);
    }
    for (int c = 0; c < 3; ++c) ink[c] = V::Set32(inks.ink[c]);
    for (std::size_t t = from; t < to; ++t) {
        const std::size_t at = t * n;
        T v[3];
        for (int c = 0; c < 3; ++c) {
            // v = clamp(p + ((in + next + half) >> shift)), as one shift of the sum.
            const T s = V::Add(V::Add(V::Or(V::template ShiftLeft<shift>(V::Widen(m.skew[c] + at)), half),
                                      errors[c].In(m.sent[c] + at + ahead)),
                               errors[c].next);
            v[c] = V::Clamp255(V::template ShiftRightSigned<shift>(s));
        }
        const T rg = V::Pair16(v[0], v[1]);
        const T isBlack = V::Greater(blackLimit, V::Add(V::MultiplyAdd16(rg, blackWeights), v[2]));
        T isInk = V::Greater(zero, V::Add(V::Add(V::MultiplyAdd16(rg, redGreen[0]), V::MultiplyAdd16(v[2], blue[0])), offset[0]));
        isInk = V::And(isInk, V::Greater(zero, V::Add(V::Add(V::MultiplyAdd16(rg, redGreen[1]), V::MultiplyAdd16(v[2], blue[1])),
                                                      offset[1])));
        const T white = V::AndNot(V::Or(isInk, isBlack), full);
        const T mask = masked ? active.Mask() : V::Zero();
        if (masked) active.Next();
        for (int c = 0; c < 3; ++c) {
            T e = V::Sub(v[c], V::Or(V::And(isInk, ink[c]), white));
            if (masked) e = V::And(e, mask);
            errors[c].Spread(e, m.carried[c] + at + ahead, m.sent[c] + at, m.carried[c] + at);
        }
        m.inks[t] = static_cast<unsigned char>(V::Signs(isInk));
        m.blacks[t] = static_cast<unsigned char>(V::Signs(V::AndNot(isInk, isBlack)));
    }
}

// Each row of a strip as palette indices: 2 where its lane's ink bit is
// set, 1 where its black bit is.
template <class V>
void PutIndices(const unsigned char* inks, const unsigned char* blacks, std::size_t y0, std::size_t rows, std::size_t width,
                Rows out) {
    for (std::size_t k = 0; k < rows; ++k) {
        const unsigned char* i = inks + kLag * k;
        const unsigned char* b = blacks + kLag * k;
        unsigned char* row = out.base + static_cast<std::ptrdiff_t>(y0 + k) * out.stride + out.x0;
        const int lane = static_cast<int>(k);
        std::size_t x = 0;
        for (; x + V::kBytes <= width; x += V::kBytes) {
            const typename V::T ink = V::BitToBottom(V::Load(i + x), lane);
            V::Store(row + x, V::Or(V::Add8(ink, ink), V::BitToBottom(V::Load(b + x), lane)));
        }
        for (; x < width; ++x) row[x] = static_cast<unsigned char>(((i[x] >> k) & 1) * 2 + ((b[x] >> k) & 1));
    }
}

template <class V, bool atkinson>
void InksAll(const Inks& inks, const unsigned char* rgb, std::size_t width, std::size_t height, Rows out, void* scratch) {
    constexpr int n = V::kLanes;
    InkScratch<V> m(scratch, width);
    for (std::size_t y0 = 0; y0 < height; y0 += n) {
        const std::size_t rows = height - y0 < static_cast<std::size_t>(n) ? height - y0 : n;
        for (int k = 0; k < n; ++k) {
            const unsigned char* p = rgb + StripRow(y0, rows, k) * width * 3;
            for (std::size_t x = 0; x < width; ++x, p += 3)
                for (int c = 0; c < 3; ++c) m.planes[c][static_cast<std::size_t>(k) * width + x] = p[c];
        }
        for (int c = 0; c < 3; ++c) {
            const unsigned char* from[n];
            for (int k = 0; k < n; ++k) from[k] = m.planes[c] + static_cast<std::size_t>(k) * width;
            Skew<V>(from, width, m.skew[c]);
        }
        Errors<V, atkinson> errors[3];
        EachRun<V>(width, [&](auto masked, std::size_t t0, std::size_t t1, Active<V>& active) {
            InkSteps<V, atkinson, decltype(masked)::value>(t0, t1, inks, m, errors, active);
        });
        PutIndices<V>(m.inks, m.blacks, y0, rows, width, out);
    }
}

// The table entries of the diffusions, for a level's vector type.
template <class V>
std::size_t ScratchOf(std::size_t width, bool twoInk) {
    return twoInk ? InkScratch<V>::Bytes(width) : DiffuseScratch<V>(width);
}

template <class V>
bool DiffuseOf(bool atkinson, const unsigned char* grey, std::size_t width, std::size_t height, Rows out, void* scratch) {
    if (atkinson) DiffuseAll<V, true>(grey, width, height, out, scratch);
    else DiffuseAll<V, false>(grey, width, height, out, scratch);
    return true;
}

template <class V>
bool TwoInkOf(const Inks& inks, bool atkinson, const unsigned char* rgb, std::size_t width, std::size_t height, Rows out,
              void* scratch) {
    if (atkinson) InksAll<V, true>(inks, rgb, width, height, out, scratch);
    else InksAll<V, false>(inks, rgb, width, height, out, scratch);
    return true;
}

// The family split's choice, as Families::Ink in image/TwoColour.cpp: each
// operation of the scalar code on doubles, in its order, so that every
// rounding is the same (the lightness is a whole number over 65536, exact).
// D::Unpack gives the red, green and blue of kLanes pixels and their
// 19595 r + 38470 g + 7471 b, reading up to kSlack pixels past them. The
// same over floats (F128, F256) is the rough choice of FamilyOf.
template <class D>
struct FamilyChoice {
    using T = typename D::T;
    T c255, scale, light, toWhite, toBlack, weight[3], ink[3], fromWhite[3];

    explicit FamilyChoice(const Family& f)
        : c255(D::Set(255)), scale(D::Set(1.0 / 65536)), light(D::Set(f.light)), toWhite(D::Set(f.toWhite)),
          toBlack(D::Set(f.toBlack)), weight{D::Set(3), D::Set(6), D::Set(1)} {
        for (int c = 0; c < 3; ++c) {
            ink[c] = D::Set(f.ink[c]);
            fromWhite[c] = D::Set(f.ink[c] - 255);
        }
    }

    // The distance to the family's colour less that to the grey; the two
    // added, and that to the grey.
    T Difference(const unsigned char* p, T& both, T& grey) const {
        T v[3], sum;
        D::Unpack(p, v, sum);
        const T l = D::Mul(sum, scale);
        const T lighter = D::NotLess(l, light);
        const T towardsWhite = D::Mul(D::Sub(c255, l), toWhite), towardsBlack = D::Mul(l, toBlack);
        T toInk = D::Set(0), toGrey = D::Set(0);
        for (int c = 0; c < 3; ++c) {
            const T family = D::Select(lighter, D::Add(c255, D::Mul(towardsWhite, fromWhite[c])), D::Mul(towardsBlack, ink[c]));
            const T d = D::Sub(v[c], family), g = D::Sub(v[c], l);
            toInk = D::Add(toInk, D::Mul(D::Mul(weight[c], d), d));
            toGrey = D::Add(toGrey, D::Mul(D::Mul(weight[c], g), g));
        }
        both = D::Add(toInk, toGrey);
        grey = toGrey;
        return D::Sub(toInk, toGrey);
    }
    int Inked(const unsigned char* p) const {
        // As toInk < toGrey, which the subtraction keeps: both are finite.
        T both, grey;
        return D::Signs(D::Less(Difference(p, both, grey), D::Set(0)));
    }
};

// Bit k of `inked` into byte k of out, for `lanes` (at most 8) bytes.
inline void PutFamilies(int inked, int lanes, unsigned char* out) {
    std::uint64_t x = static_cast<std::uint8_t>(inked);
    x = (x | x << 28) & 0x0000000F0000000Full;
    x = (x | x << 14) & 0x0003000300030003ull;
    x = (x | x << 7) & 0x0101010101010101ull;
    for (int k = 0; k < lanes; ++k, x >>= 8) out[k] = static_cast<unsigned char>(x);
}

// The ink family's pixels also take their tone from the family's table.
inline void PutTones(int inked, const unsigned char* inkTone, unsigned char* tone) {
    for (unsigned bits = static_cast<unsigned>(inked); bits; bits &= bits - 1) {
        const int k = __builtin_ctz(bits);
        tone[k] = inkTone[tone[k]];
    }
}

// The choice in floats first, twice the lanes. Their distances are off
// those of the doubles by a few roundings of 2^-24 of the distances, and by
// what the family's colour is off (up to 255 x 5 x 2^-24 a channel) times
// twice the weighted sum of the channels' distances, which is at most
// 10 + the distance: so only where the two differ by less than 2^-12 of
// their sum and 2^-6 do the doubles decide. A grey pixel (white and black
// among them) is 0 from the grey in both, and always black's.
template <class F, class D>
std::size_t FamilyOf(const Family& f, const unsigned char* rgb, std::size_t pixels, unsigned char* out, unsigned char* tone) {
    constexpr int n = D::kLanes, m = F::kLanes;
    const FamilyChoice<D> exact(f);
    const FamilyChoice<F> rough(f);
    using T = typename F::T;
    const T part = F::Set(1.0 / 4096), least = F::Set(1.0 / 64), zero = F::Set(0);
    std::size_t i = 0;
    for (; i + m + F::kSlack <= pixels && i + m + D::kSlack <= pixels; i += m) {
        T both, grey;
        const T difference = rough.Difference(rgb + 3 * i, both, grey);
        const T near = F::Add(F::Mul(both, part), least);
        const T close = F::And(F::Less(difference, near), F::Less(F::Sub(zero, near), difference));
        int inked = F::Signs(F::Less(difference, zero));
        if (F::Signs(F::And(close, F::Less(zero, grey)))) {
            inked = 0;
            for (int j = 0; j < m; j += n) inked |= exact.Inked(rgb + 3 * (i + j)) << j;
        }
        PutFamilies(inked, m, out + i);
        PutTones(inked, f.inkTone, tone + i);
    }
    for (; i + n + D::kSlack <= pixels; i += n) {
        const int inked = exact.Inked(rgb + 3 * i);
        PutFamilies(inked, n, out + i);
        PutTones(inked, f.inkTone, tone + i);
    }
    return i;
}

// out[i] = tone[i] <= limit[i & 31] ? 1 + family[i] : 0.
template <class V>
std::size_t FamilyDots(const unsigned char* tone, const unsigned char* family, const unsigned char limit[32], unsigned char* out,
                       std::size_t pixels) {
    using T = typename V::T;
    constexpr std::size_t n = V::kBytes;
    const T limits[2] = {V::Load(limit), V::Load(limit + n % 32)};
    const T one = V::Set8(1);
    std::size_t i = 0;
    for (; i + n <= pixels; i += n) {
        const T dot = V::AtMost8(V::Load(tone + i), limits[(i / n) & 1]);
        V::Store(out + i, V::And(dot, V::Add8(V::Load(family + i), one)));
    }
    return i;
}

// Scratch of the family diffusion: for each family the errors sent down and
// carried (int32, first); the skewed tones and families; the ink and the
// black lanes of each step.
template <class V>
struct FamilyScratch {
    std::int32_t* sent[2];
    std::int32_t* carried[2];
    unsigned char* tones;
    unsigned char* families;
    unsigned char* inks;
    unsigned char* blacks;

    static std::size_t Bytes(std::size_t width) {
        using W = Wave<V>;
        return 2 * (2 * W::History(width) * 4 + W::Steps(width) * W::kN) + 2 * (W::Steps(width) + V::kBytes);
    }
    FamilyScratch(void* scratch, std::size_t width) {
        using W = Wave<V>;
        auto* words = static_cast<std::int32_t*>(scratch);
        for (int k = 0; k < 2; ++k) {
            sent[k] = words;
            carried[k] = words + W::History(width);
            words += 2 * W::History(width);
        }
        tones = reinterpret_cast<unsigned char*>(words);
        families = tones + W::Steps(width) * W::kN;
        inks = families + W::Steps(width) * W::kN;
        blacks = inks + W::Steps(width) + V::kBytes;
    }
};

// A pixel takes and passes on only its own family's error; the other
// family's error meant for it moves on to the next pixel, as the scalar
// code does. Lanes outside their row count as both families with no error,
// so that nothing gathers in them.
template <class V, bool atkinson, bool masked>
void FamilySteps(std::size_t from, std::size_t to, FamilyScratch<V>& m, Errors<V, atkinson> (&errors)[2], Active<V>& active) {
    using T = typename V::T;
    constexpr int n = V::kLanes, shift = atkinson ? 3 : 4;
    const std::size_t ahead = (Wave<V>::kSkew + 1) * n;
    const T half = V::Set32(1 << (shift - 1)), full = V::Set32(255), zero = V::Zero(), all = V::Set32(-1);
    const T middle = V::Set32(128);
    for (std::size_t t = from; t < to; ++t) {
        const std::size_t at = t * n;
        const T inked = V::Greater(V::Widen(m.families + at), zero);
        T in[2];
        for (int k = 0; k < 2; ++k) in[k] = V::Add(errors[k].In(m.sent[k] + at + ahead), errors[k].next);
        // v = clamp(tone + ((in + next + half) >> shift)), as one shift of the sum.
        const T s = V::Add(V::Or(V::template ShiftLeft<shift>(V::Widen(m.tones + at)), half), V::Select(inked, in[1], in[0]));
        const T unclamped = V::template ShiftRightSigned<shift>(s);
        const T v = V::Clamp255(unclamped);
        const T dot = V::Greater(middle, unclamped);  // the same below 128 as v
        T e = V::Sub(v, V::AndNot(dot, full));
        T own[2] = {V::AndNot(inked, all), inked};
        if (masked) {
            const T mask = active.Mask();
            active.Next();
            e = V::And(e, mask);
            for (T& o : own) o = V::Or(o, V::AndNot(mask, all));
        }
        for (int k = 0; k < 2; ++k) {
            const T afterNext = errors[k].afterNext;
            errors[k].Spread(V::And(e, own[k]), m.carried[k] + at + ahead, m.sent[k] + at, m.carried[k] + at);
            errors[k].next = V::Select(own[k], errors[k].next, atkinson ? V::Add(afterNext, in[k]) : in[k]);
            if (atkinson) errors[k].afterNext = V::And(own[k], errors[k].afterNext);
        }
        m.inks[t] = static_cast<unsigned char>(V::Signs(V::And(dot, inked)));
        m.blacks[t] = static_cast<unsigned char>(V::Signs(V::AndNot(inked, dot)));
    }
}

template <class V, bool atkinson>
void FamilyAll(const unsigned char* tone, const unsigned char* family, std::size_t width, std::size_t height, Rows out,
               void* scratch) {
    constexpr int n = V::kLanes;
    FamilyScratch<V> m(scratch, width);
    for (std::size_t y0 = 0; y0 < height; y0 += n) {
        const std::size_t rows = height - y0 < static_cast<std::size_t>(n) ? height - y0 : n;
        const unsigned char* tones[n];
        const unsigned char* families[n];
        for (int k = 0; k < n; ++k) {
            tones[k] = tone + StripRow(y0, rows, k) * width;
            families[k] = family + StripRow(y0, rows, k) * width;
        }
        Skew<V>(tones, width, m.tones);
        Skew<V>(families, width, m.families);
        Errors<V, atkinson> errors[2];
        EachRun<V>(width, [&](auto masked, std::size_t t0, std::size_t t1, Active<V>& active) {
            FamilySteps<V, atkinson, decltype(masked)::value>(t0, t1, m, errors, active);
        });
        PutIndices<V>(m.inks, m.blacks, y0, rows, width, out);
    }
}

template <class V>
std::size_t FamilyScratchOf(std::size_t width) {
    return FamilyScratch<V>::Bytes(width);
}

template <class V>
bool FamilyDiffuseOf(bool atkinson, const unsigned char* tone, const unsigned char* family, std::size_t width,
                     std::size_t height, Rows out, void* scratch) {
    if (atkinson) FamilyAll<V, true>(tone, family, width, height, out, scratch);
    else FamilyAll<V, false>(tone, family, width, height, out, scratch);
    return true;
}

}  // namespace
}  // namespace kernels
}  // namespace image
}  // namespace tolvaric

#endif
