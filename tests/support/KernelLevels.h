// For the tests that run code on each kernel path: the paths the processor
// has, a guard that puts the path in use back, and the calls from a
// misaligned stack on each path.
#ifndef TOLVARIC_TESTS_KERNELLEVELS_H
#define TOLVARIC_TESTS_KERNELLEVELS_H

#include <cstdint>
#include <set>
#include <vector>

#include "platform/Cpu.h"

namespace testing_support {

// Puts the level used before back when a test ends.
class ScopedLevel {
public:
    ScopedLevel() : before_(tolvaric::platform::UsedVectorLevel()) {}
    ~ScopedLevel() { tolvaric::platform::UseVectorLevel(before_); }
    ScopedLevel(const ScopedLevel&) = delete;
    ScopedLevel& operator=(const ScopedLevel&) = delete;

private:
    tolvaric::platform::VectorLevel before_;
};

// Every vector level the processor has, lowest first.
inline std::vector<tolvaric::platform::VectorLevel> VectorPaths() {
    std::vector<tolvaric::platform::VectorLevel> levels;
    for (int l = 1; l <= static_cast<int>(tolvaric::platform::SupportedVectorLevel()); ++l)
        levels.push_back(static_cast<tolvaric::platform::VectorLevel>(l));
    return levels;
}

// On each vector path, from a stack moved down by 4, 8, 12 and 16 bytes:
// call(offset) makes the misaligned call and returns its stack address
// modulo 16, check(level, offset) compares its result. Returns the
// misalignments the calls started at.
template <class Call, class Check>
std::set<std::uintptr_t> OnEveryPathMisaligned(Call call, Check check) {
    const ScopedLevel restore;
    std::set<std::uintptr_t> seen;
    for (tolvaric::platform::VectorLevel level : VectorPaths()) {
        tolvaric::platform::UseVectorLevel(level);
        for (unsigned offset : {4u, 8u, 12u, 16u}) {
            seen.insert(call(offset));
            check(level, offset);
        }
    }
    return seen;
}

}  // namespace testing_support

#endif
