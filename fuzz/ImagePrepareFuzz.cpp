#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "support/ImageExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testing_support::ExercisePrepare(data, size, fuzz_support::Options());
    return 0;
}
