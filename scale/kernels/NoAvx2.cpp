// WebAssembly has no AVX2: its level keeps the kernels of the level below.
#include "scale/kernels/KernelTable.h"

namespace tolvaric {
namespace resample {
namespace kernels {

void AddAvx2(Table&) {}

}  // namespace kernels
}  // namespace resample
}  // namespace tolvaric
