// Shared by the benchmarks that run on each kernel path: the path of a
// benchmark is its argument `path` (0 scalar, 1 SSE2, 2 SSSE3, 3 AVX2, 4 AVX-512).
#ifndef TOLVARIC_BENCH_KERNELPATH_H
#define TOLVARIC_BENCH_KERNELPATH_H

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/Cpu.h"

namespace bench_support {

// Chooses the kernel path `level` until the benchmark ends, and labels the
// benchmark with its name.
class PathOf {
public:
    PathOf(benchmark::State& state, int64_t level) : before_(tolvaric::platform::UsedVectorLevel()) {
        const auto chosen = static_cast<tolvaric::platform::VectorLevel>(level);
        ok_ = tolvaric::platform::UseVectorLevel(chosen);
        state.SetLabel(tolvaric::platform::VectorLevelName(chosen));
        if (!ok_) state.SkipWithError("the processor has no such path");
    }
    ~PathOf() { tolvaric::platform::UseVectorLevel(before_); }
    PathOf(const PathOf&) = delete;
    PathOf& operator=(const PathOf&) = delete;
    bool Ok() const { return ok_; }

private:
    tolvaric::platform::VectorLevel before_;
    bool ok_ = false;
};

// The paths to run: the scalar one and each vector one the processor has.
inline int64_t LastPath() { return static_cast<int64_t>(tolvaric::platform::SupportedVectorLevel()); }

}  // namespace bench_support

#endif
