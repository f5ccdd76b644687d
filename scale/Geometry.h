// Internal: which source pixels make each target pixel, along one axis of a
// scaling, for the default mode and for smoothing.
#ifndef TOLVARIC_SCALE_GEOMETRY_H
#define TOLVARIC_SCALE_GEOMETRY_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolvaric {
namespace resample {

// Default mode: target j takes source pixels [lo[j], hi[j]). Along the longer
// side pixel k lands on ((2k + 1) * shorter - 1) / (2 * longer) of the
// shorter one, counted from the left and from the top of the picture.
struct Spans {
    std::vector<int32_t> lo, hi;
    int step = 0;  // 1: one source pixel each; 2: pixels 2j and 2j + 1; 0: uneven
};

Spans DefaultSpans(int32_t source, int32_t target);

// Smoothing: target j covers [j * s, (j + 1) * s) and source i covers
// [i * t, (i + 1) * t), with s / t the reduced ratio source / target; the
// weight of source i is the overlap, and the weights of a target add up to s.
struct Weights {
    std::vector<int32_t> lo;       // first source pixel of target j
    std::vector<uint32_t> first;   // where target j's weights start; target + 1 entries
    std::vector<uint32_t> weight;
    int64_t total = 0;             // s
    uint32_t count = 0;            // when every target has `count` pixels of weight `same`
    uint32_t same = 0;
};

Weights SmoothWeights(int32_t source, int32_t target);

// Targets a and b take the same source pixels with the same weights.
bool SameRows(const Weights& w, size_t a, size_t b);

}  // namespace resample
}  // namespace tolvaric

#endif
