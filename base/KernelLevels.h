// Kernel tables by instruction-set level (0 scalar, 1 SSE2, 2 SSSE3, 3 AVX2,
// 4 AVX-512, as the platform numbers them), for each layer that has vector
// kernels.
#ifndef TOLVARIC_BASE_KERNELLEVELS_H
#define TOLVARIC_BASE_KERNELLEVELS_H

#include <initializer_list>

namespace tolvaric {

constexpr int kKernelLevels = 5;

// The table index of `level`: a level past those the build knows gives its
// highest, one below 0 the scalar one.
constexpr int KernelLevelIndex(int level) { return level < 0 ? 0 : level >= kKernelLevels ? kKernelLevels - 1 : level; }

// Level 0 gets `scalar`; from level 1 on, each level is `first` with the
// kernels of it and every level below added, in the order of `adds` (a
// build without vector kernels gives none, and every level is `first`).
template <class Table>
void FillKernelLevels(Table (&byLevel)[kKernelLevels], const Table& scalar, Table first,
                      std::initializer_list<void (*)(Table&)> adds) {
    byLevel[0] = scalar;
    int level = 1;
    for (auto add : adds) {
        if (level == kKernelLevels) break;
        add(first);
        byLevel[level++] = first;
    }
    for (; level < kKernelLevels; ++level) byLevel[level] = first;
}

}  // namespace tolvaric

#endif
