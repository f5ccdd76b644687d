// Internal: the band kernels of the instruction-set level in use. Not part
// of the exported interface.
#ifndef TOLVARIC_BITMAP_KERNELS_H
#define TOLVARIC_BITMAP_KERNELS_H

#include "bitmap/kernels/KernelTable.h"

namespace tolvaric {
namespace conv {
namespace kernels {

// The table for the level the platform says to use; a conversion takes it
// once, at its start. Every table is made on first use, thread-safely.
const Table& Active();

// The masks of the 256 printed flags (1 prints, 0 does not) of a classifier.
void MakeDotMasks(const unsigned char printed[256], DotMasks& masks);

}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric

#endif
