// StretchData on a receipt-width 8-bit image (and the same picture at 1 bit:
// its dark pixels), to double and to half size, with and without smoothing,
// on each kernel path. Arguments: bit count, path, and for 8 bits the
// palette (0 grey, each value its own grey, as greyscale files have; 1 the
// same greys inverted; 2 colours), which decides the halvings' road. Each
// call is timed alone (the fresh copy of the image it scales is not) and
// reported against memcpy of the bit data it produces; beside it the peak
// heap use of one call.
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

enum Palette { kGrey = 0, kInvertedGrey = 1, kColour = 2, kPalettes = 3 };

// Grey levels: a gradient with noise, crossed by dark strokes and blocks, as
// a scanned logo or a rendered receipt would be; at 1 bit, the pixels below
// middle grey. The colour palette gives each value a colour of its own.
std::string MakeSourceImage(uint16_t depth, int palette) {
    testing_support::BmpBuilder b(kWidth, kHeight, depth);
    uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    if (depth == 8) {
        std::vector<testing_support::Rgb> entries(256);
        for (int i = 0; i < 256; ++i) {
            const auto g = static_cast<uint8_t>(palette == kInvertedGrey ? 255 - i : i);
            entries[i] = {g, g, g};
            if (palette == kColour)
                entries[i] = {static_cast<uint8_t>(next() >> 24), static_cast<uint8_t>(next() >> 24), g};
        }
        b.Palette(entries);
    } else {
        b.Palette({testing_support::kBlack, testing_support::kWhite});
    }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            next();
            unsigned v = static_cast<unsigned>(x * 255 / kWidth) ^ (seed >> 27);
            if ((x / 24 + y / 40) % 7 == 0 || x % 97 < 2 || y % 61 < 3) v = seed >> 30;  // near black
            b.Pixel(x, y, depth == 8 ? v & 255 : (v & 255) >= 128);
        }
    return b.Build();
}

const std::string& SourceImage(uint16_t depth, int palette) {
    static const std::vector<std::string> images = [] {
        std::vector<std::string> made;
        for (int p = 0; p < kPalettes; ++p) made.push_back(MakeSourceImage(8, p));
        made.push_back(MakeSourceImage(1, 0));
        return made;
    }();
    return depth == 8 ? images[static_cast<size_t>(palette)] : images.back();
}

void Stretch(benchmark::State& state, long width, long height, int smooth) {
    const auto depth = static_cast<uint16_t>(state.range(0));
    const bench_support::PathOf path(state, state.range(1));
    if (!path.Ok()) return;
    CPtrTransBitmap original;
    long extended = 0;
    const std::string& bytes = SourceImage(depth, static_cast<int>(state.range(2)));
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

// At 8 bits with each palette and at 1 bit, on the scalar path and on each
// vector path this processor has.
void Paths(benchmark::internal::Benchmark* b) {
    for (int64_t depth : {8, 1})
        for (int64_t palette = 0; palette < (depth == 8 ? kPalettes : 1); ++palette)
            for (int64_t level = 0; level <= bench_support::LastPath(); ++level) b->Args({depth, level, palette});
    b->ArgNames({"bits", "path", "palette"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(StretchDoubleDefault)->Apply(Paths);
BENCHMARK(StretchDoubleSmooth)->Apply(Paths);
BENCHMARK(StretchHalfDefault)->Apply(Paths);
BENCHMARK(StretchHalfSmooth)->Apply(Paths);

}  // namespace
