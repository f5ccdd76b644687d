// Internal: the scaling kernels of an instruction-set level. Scaling sits
// below the platform layer, so its caller, which asks the platform, names
// the level. Not part of the exported interface.
#ifndef TOLVARIC_SCALE_KERNELS_H
#define TOLVARIC_SCALE_KERNELS_H

#include "scale/kernels/KernelTable.h"

namespace tolvaric {
namespace resample {
namespace kernels {

// The table of `level` (0 scalar, where every kernel does nothing, to 4
// AVX-512, as platform::VectorLevel numbers them); a level the build has
// no kernels for gives the ones it has. Made on first use, thread-safely.
const Table& ForLevel(int level);

}  // namespace kernels
}  // namespace resample
}  // namespace tolvaric

#endif
