// Internal: the band kernels that have vector forms, as a table of plain
// function pointers, one table per instruction set. Not part of the
// exported interface.
//
// The files of the vector kernels are compiled for their own instruction
// set, so this header holds declarations and plain data only: an inline
// function or template shared with the rest of the library could be merged
// with its vector-compiled copy and then run on a processor without it.
#ifndef TOLVARIC_BITMAP_KERNELS_KERNELTABLE_H
#define TOLVARIC_BITMAP_KERNELS_KERNELTABLE_H

#include <cstddef>

namespace tolvaric {
namespace conv {
namespace kernels {

// Which pixel values print, in the forms that byte shuffles look up; made
// once per conversion from the 256 printed flags.
struct DotMasks {
    // 8-bit value v prints when bit (v >> 4) & 7 of eight[v >> 7][v & 15] is set.
    unsigned char eight[2][16];
    // 4-bit value v prints when four[v] is 0xFF (else 0).
    unsigned char four[16];
};

// Every kernel does a leading part of its rows (or group of rows) and
// returns how much: the caller's scalar code does the rest, so a kernel that
// does nothing is always correct, and the tails stay scalar.
//   raster8, raster4, copy1: `rows` band rows in one call (a call a row
//     would cost as much as a receipt's row itself): band row r comes from
//     the stored row at bottom + (rows - 1 - r) * stride and goes to
//     out + r * bytesPerRow. Return what they did of each row, the same for
//     every row.
//   raster8, raster4: `pixels` pixels of each row to raster bytes, dot 0
//     in bit 7; return the pixels done, a multiple of 8.
//   copy1: `bytes` bytes of each 1-bit row, each XORed with `flip` (0 or
//     0xFF), the last one then ANDed with `last`; returns `bytes` when it
//     did the rows, 0 when it left them all to the caller.
//   column8, column4: the eight rows of a group (row k to bit 7 - k), one
//     output byte a column at out[x * step]; the bytes between them are
//     kept. Returns the columns done, column4 an even number.
//   column1: the same for 1-bit rows, each row byte XORed with `flip` first;
//     returns the columns done, a multiple of 8.
//   band8, band4, band1: a whole band of `groups` full groups (2 or 3),
//     rows[8 * groups], whose column bytes lie `groups` apart: group k's
//     byte of column x is out[x * groups + k], and the kernel writes all of
//     them, in one pass. Return the columns done (0: none, the caller then
//     fills the groups one by one); band1 a multiple of 8, band4 of 2.
//   bands1: `bands` bands of `groups` (1 to 3) full groups of 1-bit rows in
//     one call, band b's rows at top + (8 * groups * b + i) * rowStep
//     (i = 8 * group + row), its bytes from out + b * bandBytes as band1
//     lays them out (column1's, step 1, for one group); rows XORed with
//     `flip` first. Returns the columns done in every band, a multiple of 8
//     (0: none, the caller then fills the bands itself).
struct Table {
    size_t (*raster8)(const DotMasks& masks, const unsigned char* bottom, size_t stride, size_t rows,
                      unsigned char* out, size_t bytesPerRow, size_t pixels);
    size_t (*raster4)(const DotMasks& masks, const unsigned char* bottom, size_t stride, size_t rows,
                      unsigned char* out, size_t bytesPerRow, size_t pixels);
    size_t (*copy1)(const unsigned char* bottom, size_t stride, size_t rows, unsigned char* out, size_t bytesPerRow,
                    size_t bytes, unsigned char flip, unsigned char last);
    size_t (*column8)(const DotMasks& masks, const unsigned char* const rows[8], unsigned char* out, size_t step,
                      size_t columns);
    size_t (*column4)(const DotMasks& masks, const unsigned char* const rows[8], unsigned char* out, size_t step,
                      size_t columns);
    size_t (*column1)(const unsigned char* const rows[8], unsigned char flip, unsigned char* out, size_t step,
                      size_t columns);
    size_t (*band8)(const DotMasks& masks, const unsigned char* const* rows, size_t groups, unsigned char* out,
                    size_t columns);
    size_t (*band4)(const DotMasks& masks, const unsigned char* const* rows, size_t groups, unsigned char* out,
                    size_t columns);
    size_t (*band1)(const unsigned char* const* rows, unsigned char flip, size_t groups, unsigned char* out,
                    size_t columns);
    size_t (*bands1)(const unsigned char* top, std::ptrdiff_t rowStep, size_t groups, size_t bands, unsigned char flip,
                     unsigned char* out, size_t bandBytes, size_t columns);
};

// Each instruction set's file replaces the entries it does better; the
// others stay those of the level below.
void AddSse2(Table& table);
void AddSsse3(Table& table);
void AddAvx2(Table& table);
void AddAvx512(Table& table);

}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric

#endif
