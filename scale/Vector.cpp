// The kernel tables of scaling, one per instruction-set level. From level 1
// on the fast roads of doubling and halving run, with their scalar parts
// where a level has no kernel; level 0 keeps the general road, the
// reference they are tested against.
#include "scale/Vector.h"

#include "base/KernelLevels.h"

namespace tolvaric {
namespace resample {

namespace {

size_t NoNibbles(const uint8_t*, unsigned char, unsigned char, const unsigned char*, unsigned char*, size_t) { return 0; }
size_t NoBytes(const uint8_t*, const unsigned char*, unsigned char*, size_t) { return 0; }

struct Tables {
    kernels::Table byLevel[kKernelLevels];
    Tables() {
        FillKernelLevels(byLevel, kernels::Table{nullptr, nullptr, nullptr, nullptr},
                         kernels::Table{NoBytes, NoNibbles, nullptr, nullptr}, {
#if defined(TOLVARIC_X86_KERNELS)
                             kernels::AddSse2, kernels::AddSsse3, kernels::AddAvx2
#endif
                         });
    }
};

}  // namespace

const kernels::Table& VectorKernels(int level) {
    static const Tables tables;  // made on first use, thread-safely
    return tables.byLevel[level < 0 ? 0 : level >= kKernelLevels ? kKernelLevels - 1 : level];
}

}  // namespace resample
}  // namespace tolvaric
