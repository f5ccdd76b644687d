// Shared by the benchmarks: every figure is reported beside the time that
// memcpy of the same bytes takes in the same run, as a ratio, because the
// machines are shared and absolute times say little.
#ifndef TOLVARIC_BENCH_BENCHSUPPORT_H
#define TOLVARIC_BENCH_BENCHSUPPORT_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench_support {

// Seconds that one memcpy of `bytes` bytes takes, best of a few rounds.
// Both buffers start on a page: where the heap happens to put two vectors,
// a destination a few bytes past the source's offset in a page slows the
// copy several times over, and the reference would follow the heap's layout.
inline double MemcpySeconds(size_t bytes) {
    constexpr size_t kPage = 4096;
    const size_t span = (bytes + kPage - 1) / kPage * kPage;
    std::vector<char> buffer(2 * span + kPage, 1);
    const auto base = reinterpret_cast<uintptr_t>(buffer.data());
    char* from = buffer.data() + ((kPage - base % kPage) % kPage);
    char* to = from + span;
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const int reps = bytes < (1 << 16) ? 200 : 20;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < reps; ++i) {
            std::memcpy(to, from, bytes);
            benchmark::DoNotOptimize(to);
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (took.count() / reps < best) best = took.count() / reps;
    }
    return best;
}

// Call after the timing loop: adds "x_memcpy", the time of one iteration
// over the time of memcpy of `bytes` bytes, measured now, and that time
// itself, "memcpy_ns", so that a reader sees which cache the copy ran from.
inline void ReportMemcpyRatio(benchmark::State& state, double secondsPerIteration, size_t bytes) {
    const double reference = MemcpySeconds(bytes);
    state.counters["x_memcpy"] = secondsPerIteration / reference;
    state.counters["memcpy_ns"] = reference * 1e9;
}

// Seconds per iteration of a finished loop, from the wall clock around it.
class IterationTimer {
public:
    IterationTimer() : start_(std::chrono::steady_clock::now()) {}
    double SecondsPer(benchmark::State& state) const {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
        return state.iterations() ? took.count() / static_cast<double>(state.iterations()) : 0.0;
    }

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace bench_support

#endif
