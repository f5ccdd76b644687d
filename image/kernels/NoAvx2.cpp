// WebAssembly has no AVX2: its level keeps the kernels of the level below.
#include "image/kernels/KernelTable.h"

namespace tolvaric {
namespace image {
namespace kernels {

void AddAvx2(Table&) {}

}  // namespace kernels
}  // namespace image
}  // namespace tolvaric
