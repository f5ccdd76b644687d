#include "image/kernels/KernelTable.h"
namespace tolvaric { namespace image { namespace kernels {
void AddAvx2(Table&) {}
}}}
