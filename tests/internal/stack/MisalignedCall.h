// Calls a function from a stack that is not 16-byte aligned, as callers
// built by other compilers leave it on 32-bit x86 (they keep only 4 bytes).
#ifndef TOLVARIC_TESTS_MISALIGNEDCALL_H
#define TOLVARIC_TESTS_MISALIGNEDCALL_H

#include <cstdint>

namespace testing_support {

// Moves the stack down by `offset` bytes (a multiple of 4, at least 4), then calls
// fn(arg); returns the stack address at that call modulo 16 (0 where the
// ABI of g++ wants it).
uintptr_t CallMisaligned(unsigned offset, void (*fn)(void*), void* arg);

}  // namespace testing_support

#endif
