// SSSE3 kernels: 4- and 8-bit pixels classified by byte shuffles, then packed
// into raster bytes or gathered row by row into column bytes.
#include "bitmap/kernels/KernelTable.h"
#include "bitmap/kernels/Ssse3Blocks.h"

namespace tolvaric {
namespace conv {
namespace kernels {

namespace {

size_t Raster8(const DotMasks& m, const unsigned char* bottom, size_t stride, size_t rows, unsigned char* out,
               size_t bytesPerRow, size_t pixels) {
    const Lookup<V128s> t(m);
    return EachRow(bottom, stride, rows, out, bytesPerRow, [&](const unsigned char* in, unsigned char* o) {
        return Raster8Blocks<V128s>(t, in, o, pixels, 0);
    });
}

size_t Raster4(const DotMasks& m, const unsigned char* bottom, size_t stride, size_t rows, unsigned char* out,
               size_t bytesPerRow, size_t pixels) {
    const Lookup<V128s> t(m);
    return EachRow(bottom, stride, rows, out, bytesPerRow, [&](const unsigned char* in, unsigned char* o) {
        return Raster4Blocks<V128s>(t, in, o, pixels, 0);
    });
}

size_t Column8(const DotMasks& m, const unsigned char* const rows[8], unsigned char* out, size_t step, size_t columns) {
    return Column8Blocks<V128s>(Lookup<V128s>(m), rows, out, step, columns, 0);
}

size_t Column4(const DotMasks& m, const unsigned char* const rows[8], unsigned char* out, size_t step, size_t columns) {
    return Column4Blocks<V128s>(Lookup<V128s>(m), rows, out, step, columns, 0);
}

// The 1-bit kernels again, for the column stores by shuffles.
size_t Column1(const unsigned char* const rows[8], unsigned char flip, unsigned char* out, size_t step, size_t columns) {
    return 8 * Column1Half<V128s>(rows, flip, out, step, columns, Column1Blocks<V128s>(rows, flip, out, step, columns, 0));
}

size_t Band8(const DotMasks& m, const unsigned char* const* rows, size_t groups, unsigned char* out, size_t columns) {
    return Band8Blocks<V128s>(Lookup<V128s>(m), rows, groups, out, columns, 0);
}

size_t Band4(const DotMasks& m, const unsigned char* const* rows, size_t groups, unsigned char* out, size_t columns) {
    return Band4Blocks<V128s>(Lookup<V128s>(m), rows, groups, out, columns, 0);
}

size_t Band1(const unsigned char* const* rows, unsigned char flip, size_t groups, unsigned char* out, size_t columns) {
    return 8 * Band1Half<V128s>(rows, flip, groups, out, columns, Band1Blocks<V128s>(rows, flip, groups, out, columns, 0));
}

}  // namespace

// Every entry of the table, in its order, but the SSE2 row copy and the runs of 1-bit bands.
void AddSsse3(Table& table) {
    table = Table{Raster8, Raster4, table.copy1, Column8, Column4, Column1, Band8, Band4, Band1, table.bands1};
}

}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric
