// Internal: the band kernels by instruction-set level. Not part of the
// exported interface.
#ifndef TOLVARIC_BITMAP_KERNELS_H
#define TOLVARIC_BITMAP_KERNELS_H

#include "bitmap/kernels/KernelTable.h"

namespace tolvaric {
namespace conv {
namespace kernels {

// The table of `level` (0 scalar, where every kernel does nothing, to 4
// AVX-512, as platform::VectorLevel numbers them); a level the build has
// no kernels for gives the ones it has. Made on first use, thread-safely.
const Table& ForLevel(int level);

// The table of the level the platform says to use; a conversion takes it
// once, at its start.
const Table& Active();

// The masks of the 256 printed flags (1 prints, 0 does not) of a classifier.
void MakeDotMasks(const unsigned char printed[256], DotMasks& masks);

}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric

#endif
