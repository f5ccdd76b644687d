// Internal: the picture kernels of the instruction-set level in use. Not
// part of the exported interface.
#ifndef TOLVARIC_IMAGE_KERNELS_H
#define TOLVARIC_IMAGE_KERNELS_H

#include "image/kernels/KernelTable.h"

namespace tolvaric {
namespace image {

// The table for the level the platform says to use; a step takes it once,
// at its start. Every table is made on first use, thread-safely.
const kernels::Table& Kernels();

}  // namespace image
}  // namespace tolvaric

#endif
