// WebAssembly has no AVX2: its level keeps the kernels of the level below.
#include "bitmap/kernels/KernelTable.h"

namespace tolvaric {
namespace conv {
namespace kernels {

void AddAvx2(Table&) {}

}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric
