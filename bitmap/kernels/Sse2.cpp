// SSE2 kernels: the 1-bit row copy and the 1-bit column transposes. SSE2
// has no byte shuffle to look pixel values up with, so the 4- and 8-bit
// kernels start at SSSE3.
#include "bitmap/kernels/KernelTable.h"
#include "bitmap/kernels/Sse2Blocks.h"

namespace tolvaric {
namespace conv {
namespace kernels {

namespace {

size_t Copy1(const unsigned char* bottom, size_t stride, size_t rows, unsigned char* out, size_t bytesPerRow, size_t bytes,
             unsigned char flip, unsigned char last) {
    if (bytes < V128::kBytes) return 0;
    return CopyRows<V128, V64>(BitRows{bottom, stride, rows, out, bytesPerRow, bytes}, flip, last);
}

size_t Column1(const unsigned char* const rows[8], unsigned char flip, unsigned char* out, size_t step, size_t columns) {
    return 8 * Column1Half<V128>(rows, flip, out, step, columns, Column1Blocks<V128>(rows, flip, out, step, columns, 0));
}

size_t Band1(const unsigned char* const* rows, unsigned char flip, size_t groups, unsigned char* out, size_t columns) {
    return 8 * Band1Half<V128>(rows, flip, groups, out, columns, Band1Blocks<V128>(rows, flip, groups, out, columns, 0));
}

}  // namespace

void AddSse2(Table& table) {
    table.copy1 = Copy1;
    table.column1 = Column1;
    table.band1 = Band1;
}

}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric
