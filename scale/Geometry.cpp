// The per-axis geometry of a scaling: spans for the default mode, overlap
// weights for smoothing.
#include "scale/Geometry.h"

#include <cstring>

namespace tolvaric {
namespace resample {

namespace {

// Works out, for one axis at a time, which source pixels feed each target pixel. DefaultSpans
// gives half-open runs for the default mode, and SmoothWeights gives overlap weights on a grid
// that Gcd has reduced. SameRows then compares two finished rows of weights, so that a caller can
// copy a target row instead of summing it again.
int64_t Gcd(int64_t a, int64_t b) {
    while (b != 0) {
        const int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

}  // namespace

Spans DefaultSpans(int32_t source, int32_t target) {
    Spans s;
    s.lo.resize(static_cast<size_t>(target));
    s.hi.resize(static_cast<size_t>(target));
    const int64_t S = source, T = target;
    if (T >= S) {
        for (int64_t j = 0; j < T; ++j) {
            // The - 1 sends a centre that falls on a pixel border to the lower pixel: for 2 to 3,
            // target 1 gives (3 * 2 - 1) / 6 = 0.
            s.lo[static_cast<size_t>(j)] = static_cast<int32_t>(((2 * j + 1) * S - 1) / (2 * T));
            s.hi[static_cast<size_t>(j)] = s.lo[static_cast<size_t>(j)] + 1;
        }
    } else {
        int64_t current = -1;
        for (int64_t i = 0; i < S; ++i) {
            // With T < S this rises by at most one a step, so no target is left without a span; 5
            // to 2 gives 0 0 0 1 1, the spans [0, 3) and [3, 5).
            const int64_t j = ((2 * i + 1) * T - 1) / (2 * S);
            if (j != current) {
                if (current >= 0) s.hi[static_cast<size_t>(current)] = static_cast<int32_t>(i);
                s.lo[static_cast<size_t>(j)] = static_cast<int32_t>(i);
                current = j;
            }
        }
        s.hi[static_cast<size_t>(current)] = source;
    }
    s.step = T >= S ? 1 : S == 2 * T ? 2 : 0;
    return s;
}

Weights SmoothWeights(int32_t source, int32_t target) {
    Weights w;
    const int64_t g = Gcd(source, target);
    const int64_t s = source / g, t = target / g;
    w.total = s;
    w.lo.resize(static_cast<size_t>(target));
    w.first.resize(static_cast<size_t>(target) + 1);
    w.weight.reserve(static_cast<size_t>(source) + static_cast<size_t>(target));
    for (int64_t j = 0; j < target; ++j) {
        const int64_t from = j * s, to = (j + 1) * s;
        // The end rounds up, so a partly covered last pixel counts: for 3 to 2, target 0 covers
        // [0, 3) and takes pixels 0 and 1 with weights 2 and 1.
        const int64_t lo = from / t, hi = (to + t - 1) / t;
        w.lo[static_cast<size_t>(j)] = static_cast<int32_t>(lo);
        w.first[static_cast<size_t>(j)] = static_cast<uint32_t>(w.weight.size());
        for (int64_t i = lo; i < hi; ++i) {
            const int64_t a = i * t > from ? i * t : from;
            const int64_t b = (i + 1) * t < to ? (i + 1) * t : to;
            w.weight.push_back(static_cast<uint32_t>(b - a));
        }
    }
    w.first[static_cast<size_t>(target)] = static_cast<uint32_t>(w.weight.size());
    // Whole-number ratios give every target the same pixels and weights.
    if (s == 1 || t == 1) {
        // For other ratios count stays 0, which sends SumRow to the weight lists.
        w.count = static_cast<uint32_t>(t == 1 ? s : 1);
        w.same = static_cast<uint32_t>(t == 1 ? 1 : s);
    }
    return w;
}

// Equal lo is not enough: for 2 to 3, targets 0 and 1 both start at pixel 0, with weights 2 and 1,
// 1.
bool SameRows(const Weights& w, size_t a, size_t b) {
    const uint32_t na = w.first[a + 1] - w.first[a], nb = w.first[b + 1] - w.first[b];
    return w.lo[a] == w.lo[b] && na == nb &&
           std::memcmp(&w.weight[w.first[a]], &w.weight[w.first[b]], na * sizeof(uint32_t)) == 0;
}

}  // namespace resample
}  // namespace tolvaric
