// StretchData on a receipt-width 8-bit image (and the same picture at 1 bit:
// its dark pixels), to double and to half size, with and without smoothing,
// on each kernel path. Arguments: bit count, path. Each call is timed alone
// (the fresh copy of the image it scales is not) and reported against memcpy
// of the bit data it produces; beside it the peak heap use of one call.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Allocations.h"
#include "BenchSupport.h"
#include "KernelPath.h"
#include "support/BmpBuilder.h"
#include "tolvaric/PtrTransBitmap.h"

namespace {

constexpr long kWidth = 576, kHeight = 2048;

// Grey levels: a gradient with noise, crossed by dark strokes and blocks, as
// a scanned logo or a rendered receipt would be; at 1 bit, the pixels below
// middle grey.
std::string MakeSourceImage(uint16_t depth) {
    testing_support::BmpBuilder b(kWidth, kHeight, depth);
    if (depth == 8) {
        std::vector<testing_support::Rgb> greys(256);
        for (int i = 0; i < 256; ++i) greys[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
        b.Palette(greys);
    } else {
        b.Palette({testing_support::kBlack, testing_support::kWhite});
    }
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            unsigned v = static_cast<unsigned>(x * 255 / kWidth) ^ (seed >> 27);
            if ((x / 24 + y / 40) % 7 == 0 || x % 97 < 2 || y % 61 < 3) v = seed >> 30;  // near black
            b.Pixel(x, y, depth == 8 ? v & 255 : (v & 255) >= 128);
        }
    return b.Build();
}

const std::string& SourceImage(uint16_t depth) {
    static const std::string grey = MakeSourceImage(8), bits = MakeSourceImage(1);
    return depth == 8 ? grey : bits;
}

void Stretch(benchmark::State& state, long width, long height, int smooth) {
    const auto depth = static_cast<uint16_t>(state.range(0));
    const bench_support::PathOf path(state, state.range(1));
    if (!path.Ok()) return;
    CPtrTransBitmap original;
    long extended = 0;
    const std::string& bytes = SourceImage(depth);
    if (original.SetBitmap(bytes.data(), static_cast<long>(bytes.size()), extended) != OPOS_SUCCESS) {
        state.SkipWithError("image did not load");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        CPtrTransBitmap work = original;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(work.StretchData(width, height, smooth));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        seconds += took.count();
    }
    const size_t outBytes = static_cast<size_t>((width * depth + 31) / 32 * 4 * height);
    bench_support::ReportMemcpyRatio(state, seconds / static_cast<double>(state.iterations()), outBytes);

    // One scaling, counted: its peak is the new image and the scratch of its rows.
    if (bench_support::AllocationsCountable()) {
        CPtrTransBitmap work = original;
        bench_support::StartCounting();
        work.StretchData(width, height, smooth);
        const auto peak = static_cast<double>(bench_support::PeakAboveStart());
        state.counters["peak_B"] = peak;
        state.counters["image_B"] = static_cast<double>(work.GetBitData().GetLength());
    }
}

void StretchDoubleDefault(benchmark::State& s) { Stretch(s, 2 * kWidth, 2 * kHeight, 0); }
void StretchDoubleSmooth(benchmark::State& s) { Stretch(s, 2 * kWidth, 2 * kHeight, 1); }
void StretchHalfDefault(benchmark::State& s) { Stretch(s, kWidth / 2, kHeight / 2, 0); }
void StretchHalfSmooth(benchmark::State& s) { Stretch(s, kWidth / 2, kHeight / 2, 1); }

// At 8 and 1 bits, on the scalar path and on each vector path this processor has.
void Paths(benchmark::internal::Benchmark* b) {
    for (int64_t depth : {8, 1})
        for (int64_t level = 0; level <= bench_support::LastPath(); ++level) b->Args({depth, level});
    b->ArgNames({"bits", "path"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(StretchDoubleDefault)->Apply(Paths);
BENCHMARK(StretchDoubleSmooth)->Apply(Paths);
BENCHMARK(StretchHalfDefault)->Apply(Paths);
BENCHMARK(StretchHalfSmooth)->Apply(Paths);

}  // namespace
