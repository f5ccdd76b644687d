// What every fuzz target shares: a failed check aborts, so that libFuzzer
// keeps the input.
#ifndef TOLVARIC_FUZZ_FUZZSUPPORT_H
#define TOLVARIC_FUZZ_FUZZSUPPORT_H

#include <cstdio>
#include <cstdlib>

#include "support/FuzzExercise.h"

namespace fuzz_support {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

inline const testing_support::ExerciseOptions& Options() {
    static const testing_support::ExerciseOptions options = [] {
        testing_support::ExerciseOptions o;
        o.fail = Fail;
        return o;
    }();
    return options;
}

}  // namespace fuzz_support

#endif
