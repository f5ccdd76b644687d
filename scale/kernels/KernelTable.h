// Internal: the scaling kernels that have vector forms, as a table of plain
// function pointers, one table per instruction set. Not part of the
// exported interface. Like bitmap/kernels/KernelTable.h, and for the same
// reason, it holds declarations and plain data only.
#ifndef TOLVARIC_SCALE_KERNELS_KERNELTABLE_H
#define TOLVARIC_SCALE_KERNELS_KERNELTABLE_H

#include <cstddef>
#include <cstdint>

namespace tolvaric {
namespace resample {
namespace kernels {

// Doubling: each source pixel of a row becomes two target pixels of its
// mapped value; each kernel does the leading source bytes of the row and
// returns how many, the caller's own code doing the rest.
//   double8: out[2i] = out[2i + 1] = map[in[i]].
//   doubleNibbles: with b = (in[i] & keep) ^ flip, out[2i] = table[b >> 4]
//     and out[2i + 1] = table[b & 15]: a 4-bit row (table: each value's
//     mapped nibble twice) or a 1-bit one (table: each nibble's bits
//     twice; keep and flip give its two values' target bits).
// Halving of a grey picture's 8-bit rows r0 and r1 (every colour has
// red = green = blue) to the first target pixels of a row of n, of which it
// returns how many. Each source value v gives
// m(v): map[v], or without a map, with u = v ^ flip (flip 0 or 0xFF),
// u >> 3 in the default mode and u itself when smoothing. Of target pixel x's four source values a, b (2x, 2x + 1
// of r0) and c, d (the same of r1):
//   default mode: out[x] = grey[m(a) & m(b) & m(c) & m(d)], each m below 32;
//   smoothing: out[x] = grey[(m(a) + m(b) + m(c) + m(d) + 2) >> 5].
// Halving of 1-bit rows: `rows` target rows, row j from the source rows at
// r0 + j * step and that + pair, to out + j * outStep, each source row of
// `bytes` bytes. Each pair of pixels of both rows gives target pixel x (bit
// 7 - x % 8 of its out[x / 8], pixel 0 in bit 7) the bit ink[k] & 1 of the
// count k (0 to 4) of its ones, each ink[k] 0 or all ones. Does the same
// leading source bytes of each row, an even number, and returns how many;
// writes the target bytes they make alone.
struct Table {
    size_t (*double8)(const uint8_t* map, const unsigned char* in, unsigned char* out, size_t n);
    size_t (*doubleNibbles)(const uint8_t* table, unsigned char keep, unsigned char flip, const unsigned char* in,
                            unsigned char* out, size_t n);
    size_t (*halveGrey)(const uint8_t* map, unsigned char flip, const uint8_t* grey, bool smooth,
                        const unsigned char* r0, const unsigned char* r1, unsigned char* out, size_t n);
    size_t (*halveBits)(const uint64_t ink[5], const unsigned char* r0, ptrdiff_t pair, ptrdiff_t step,
                        unsigned char* out, ptrdiff_t outStep, size_t rows, size_t bytes);
};

void AddSse2(Table& table);
void AddSsse3(Table& table);
void AddAvx2(Table& table);

}  // namespace kernels
}  // namespace resample
}  // namespace tolvaric

#endif
