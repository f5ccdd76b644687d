#include "image/kernels/KernelTable.h"
namespace tolvaric { namespace image { namespace kernels {
void AddSsse3(Table&) {}

}}}
