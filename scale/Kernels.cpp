// The kernel tables of scaling, one per instruction-set level. The scalar
// table's kernels do nothing: the fast roads of doubling and halving
// (Exact.cpp) then do all of a row with their own code, which is the
// reference the vector kernels are tested against.
#include "scale/Kernels.h"

#include "base/KernelLevels.h"

namespace tolvaric {
namespace resample {
namespace kernels {

namespace {

size_t NoBytes(const uint8_t*, const unsigned char*, unsigned char*, size_t) { return 0; }
size_t NoNibbles(const uint8_t*, unsigned char, unsigned char, const unsigned char*, unsigned char*, size_t) { return 0; }
size_t NoGrey(const uint8_t*, unsigned char, const uint8_t*, bool, const unsigned char*, const unsigned char*,
              unsigned char*, size_t) {
    return 0;
}
size_t NoBits(const uint64_t*, const unsigned char*, ptrdiff_t, ptrdiff_t, unsigned char*, ptrdiff_t, size_t, size_t) {
    return 0;
}

struct Tables {
    Table byLevel[kKernelLevels];
    Tables() {
        const Table none{NoBytes, NoNibbles, NoGrey, NoBits};
        FillKernelLevels(byLevel, none, none, {
#if defined(TOLVARIC_X86_KERNELS)
            AddSse2, AddSsse3, AddAvx2
#endif
        });
    }
};

}  // namespace

const Table& ForLevel(int level) {
    static const Tables tables;
    return tables.byLevel[KernelLevelIndex(level)];
}

}  // namespace kernels
}  // namespace resample
}  // namespace tolvaric
