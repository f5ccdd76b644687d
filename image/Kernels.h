// Internal: the picture kernels by instruction-set level. Not part of the
// exported interface.
#ifndef TOLVARIC_IMAGE_KERNELS_H
#define TOLVARIC_IMAGE_KERNELS_H

#include "image/kernels/KernelTable.h"

namespace tolvaric {
namespace image {
namespace kernels {

// The table of `level` (0 scalar, where every kernel does nothing, to 4
// AVX-512, as platform::VectorLevel numbers them); a level the build has
// no kernels for gives the ones it has. Made on first use, thread-safely.
const Table& ForLevel(int level);

// The table of the level the platform says to use; a step takes it once,
// at its start.
const Table& Active();

}  // namespace kernels
}  // namespace image
}  // namespace tolvaric

#endif
