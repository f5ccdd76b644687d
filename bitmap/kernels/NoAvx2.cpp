// WebAssembly has no AVX2 or AVX-512: their levels keep the kernels of the
// level below.
#include "bitmap/kernels/KernelTable.h"

namespace tolvaric {
namespace conv {
namespace kernels {

void AddAvx2(Table&) {}
void AddAvx512(Table&) {}

}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric
