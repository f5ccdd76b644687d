// Internal: which vector instruction sets the processor offers, and which of
// them the library's kernels use. Not part of the exported interface.
#ifndef TOLVARIC_PLATFORM_CPU_H
#define TOLVARIC_PLATFORM_CPU_H

#include "base/KernelLevels.h"

namespace tolvaric {
namespace platform {

// Each level includes the ones below it. The scalar code is the reference
// that every vector kernel must equal byte for byte.
// kAvx512 is AVX-512 BW and VL, with VBMI and GFNI (the kernels of that
// level use all four).
enum class VectorLevel { kScalar = 0, kSse2 = 1, kSsse3 = 2, kAvx2 = 3, kAvx512 = 4 };
constexpr int kVectorLevels = kKernelLevels;

// "scalar", "sse2", "ssse3", "avx2", "avx512".
const char* VectorLevelName(VectorLevel level);

// The highest level that the processor (and, for AVX2 and AVX-512, the
// operating system's saving of the wide registers) supports; asked once.
VectorLevel SupportedVectorLevel();

// The level the kernels use: the supported one, unless a test or fuzz
// target has chosen a lower one.
VectorLevel UsedVectorLevel();

// For tests and fuzz targets only: makes the kernels use `level` from the
// next operation on. False, and no change, when the processor lacks it.
bool UseVectorLevel(VectorLevel level);

}  // namespace platform
}  // namespace tolvaric

#endif
