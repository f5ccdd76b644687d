// Counts what the program allocates, the library included: the benchmark
// program replaces the C allocator (where the C library allows it), and the
// byte strings and arrays allocate through it.
#ifndef TOLVARIC_BENCH_ALLOCATIONS_H
#define TOLVARIC_BENCH_ALLOCATIONS_H

#include <cstdint>

namespace bench_support {

// Starts a count: the bytes allocated and the highest heap use above now.
void StartCounting();
uint64_t BytesAllocated();
uint64_t PeakAboveStart();

// False where the allocator could not be replaced; the counts are then 0.
bool AllocationsCountable();

}  // namespace bench_support

#endif
