// Internal: the vector kernels of scaling for an instruction-set level.
// Scaling sits below the platform layer, so its caller, which asks the
// platform, names the level. Not part of the exported interface.
#ifndef TOLVARIC_SCALE_VECTOR_H
#define TOLVARIC_SCALE_VECTOR_H

#include "scale/kernels/KernelTable.h"

namespace tolvaric {
namespace resample {

// Level 0 is the scalar code alone (every entry null: the kernels take the
// general road); 1 SSE2, 2 SSSE3, 3 AVX2, as platform::VectorLevel numbers
// them. A level the build has no kernels for gives the ones it has.
const kernels::Table& VectorKernels(int level);

}  // namespace resample
}  // namespace tolvaric

#endif
