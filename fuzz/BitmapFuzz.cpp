/*
 * Puts each input through the shared bitmap exercise on one kernel path.
 */
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::UsePathOf(size);
    testing_support::ExerciseBitmap(data, size, fuzz_support::Options());
    return 0;
}
