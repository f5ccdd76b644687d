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
struct Table {
    size_t (*double8)(const uint8_t* map, const unsigned char* in, unsigned char* out, size_t n);
    size_t (*doubleNibbles)(const uint8_t* table, unsigned char keep, unsigned char flip, const unsigned char* in,
                            unsigned char* out, size_t n);
};

void AddSse2(Table& table);
void AddSsse3(Table& table);

}  // namespace kernels
}  // namespace resample
}  // namespace tolvaric

#endif
