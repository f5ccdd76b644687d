// Internal: the fast roads of scaling, exact doublings and halvings, which
// give the bytes of the general kernels. Not part of the exported interface.
#ifndef TOLVARIC_SCALE_EXACT_H
#define TOLVARIC_SCALE_EXACT_H

#include <cstdint>

#include "scale/Resampler.h"
#include "scale/kernels/KernelTable.h"

namespace tolvaric {
namespace resample {

// A doubling in both directions of a 1-, 4- or 8-bit image at its own
// depth, in either mode, with the kernels `k`; false (and nothing written)
// for any other scaling.
bool ExactDouble(const Image& source, int32_t width, int32_t height, int bitCount, const kernels::Table& k,
                 unsigned char* out);

// A halving in both directions of a 1- or 8-bit image at its own depth, in
// either mode, with the kernels `k`; false (and nothing written) for any
// other, and for 8-bit colour pictures in the default mode for targets too
// small to pay for its table.
bool ExactHalve(const Image& source, int32_t width, int32_t height, int bitCount, bool smooth, const kernels::Table& k,
                unsigned char* out);

}  // namespace resample
}  // namespace tolvaric

#endif
