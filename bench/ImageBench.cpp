// The picture library's steps on a receipt-width photo (576 x 4096 RGB),
// each against memcpy of the picture's 8-bit grey plane in the same run, on
// the scalar kernel path and on the best one the processor has.
//   build/release/bin/tolvaric_image_bench
#include <cstdint>
#include <vector>

#include "BenchSupport.h"
#include "KernelPath.h"
#include "image/Steps.h"
#include "support/TestPictures.h"

namespace {

using namespace tolvaric::image;

// Times the picture steps one by one over a synthetic photo that is built once and shared. Each
// benchmark wraps its step in a lambda for Run, which takes the kernel path from a benchmark
// argument, makes a BMP frame for the step to write into, times the loop and reports the rate and
// the memcpy ratio. The registrations supply the arguments, whose order must match the indices the
// benchmarks read.
constexpr std::uint32_t kWidth = 576, kHeight = 4096;
// 576 * 4096 = 2359296 pixels, which is also the byte size of the grey plane and so of the memcpy
// reference; the RGB photo takes three times that.
constexpr std::size_t kPlane = static_cast<std::size_t>(kWidth) * kHeight;

const RgbImage& Photo() {
    static const RgbImage photo = [] {
        RgbImage p;
        p.width = kWidth;
        p.height = kHeight;
        p.pixels.resize(kPlane * 3);
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                // The scene repeated every 512 rows, with a little noise so
                // that no two rows are alike.
                const auto c = testing_support::Scene(static_cast<int>(x), static_cast<int>(y % 512), kWidth, 512);
                std::uint8_t* o = &p.pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3];
                // The shift binds before the mask, so this is 0 to 7 less 4, a range of -4 to 3: x
                // = 1, y = 0 gives 7919 >> 3 = 989, 989 & 7 = 5, noise 1.
                const int noise = static_cast<int>((x * 7919u + y * 104729u) >> 3 & 7) - 4;
                // Clamped because the cast would wrap: red 254 with noise 3 is 257, which would be
                // stored as 1 instead of 255.
                o[0] = static_cast<std::uint8_t>(c.r + noise < 0 ? 0 : c.r + noise > 255 ? 255 : c.r + noise);
                o[1] = c.g;
                o[2] = c.b;
            }
        return p;
    }();
    return photo;
}

const Plane& GreyPhoto() {
    static const Plane grey = [] {
        Plane g;
        g.width = kWidth;
        g.height = kHeight;
        g.pixels.resize(kPlane);
        Grey(Photo().pixels.data(), kPlane, g.pixels.data());
        return g;
    }();
    return grey;
}

// The kernel path is the benchmark's argument `pathArg`.
template <class Step>
void Run(benchmark::State& state, int pathArg, int bitCount, Step step) {
    const bench_support::PathOf path(state, state.range(pathArg));
    if (!path.Ok()) return;
    BmpFrame frame;
    MakeBmp(kWidth, kHeight, bitCount, {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}}, 203, frame);
    bench_support::IterationTimer timer;
    for (auto _ : state) {
        step(frame.rows);
        benchmark::DoNotOptimize(frame.file.data());
        benchmark::ClobberMemory();
    }
    // Taken before the memcpy reference runs, since the timer measures up to this call and would
    // count those copies too.
    const double perIteration = timer.SecondsPer(state);
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(kPlane), benchmark::Counter::kIsIterationInvariantRate);
    bench_support::ReportMemcpyRatio(state, perIteration, kPlane);
}

void ImageGrey(benchmark::State& state) {
    // Sized once outside the loop, so that no iteration pays for the allocation.
    std::vector<std::uint8_t> grey(kPlane);
    Run(state, 0, 1, [&](const DotRows&) { Grey(Photo().pixels.data(), kPlane, grey.data()); });
}
void ImageThreshold(benchmark::State& state) {
    Run(state, 0, 1, [](const DotRows& rows) { Threshold(GreyPhoto(), 128, rows); });
}
void ImageBayer(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    // The size holds argument 0 here, so the path is argument 1, the order in which Sizes
    // registers them.
    Run(state, 1, 1, [size](const DotRows& rows) { Ordered(GreyPhoto(), size, rows); });
}
void ImageFloydSteinberg(benchmark::State& state) {
    Run(state, 0, 1, [](const DotRows& rows) { Diffuse(GreyPhoto(), Dither::FloydSteinberg, false, rows); });
}
void ImageAtkinson(benchmark::State& state) {
    Run(state, 0, 1, [](const DotRows& rows) { Diffuse(GreyPhoto(), Dither::Atkinson, false, rows); });
}
void ImageTwoColour(benchmark::State& state) {
    Run(state, 0, 8, [](const DotRows& rows) { TwoColour(Photo(), {255, 0, 0}, Dither::FloydSteinberg, false, rows); });
}
void ImageFamilySplit(benchmark::State& state) {
    Run(state, 0, 8, [](const DotRows& rows) { FamilySplit(Photo(), {255, 0, 0}, Dither::FloydSteinberg, false, 128, rows); });
}
void ImageHalving(benchmark::State& state) {
    RgbImage half;
    Run(state, 0, 1, [&](const DotRows&) { Resample(Photo(), kWidth / 2, kHeight / 2, half); });
}

// The scalar path, then the best one.
std::vector<int64_t> PathsToRun() {
    std::vector<int64_t> paths{0};
    // Where the best path is the scalar one, adding it would run the same case twice.
    if (bench_support::LastPath() > 0) paths.push_back(bench_support::LastPath());
    return paths;
}

void Paths(benchmark::internal::Benchmark* b) {
    for (int64_t path : PathsToRun()) b->Arg(path);
    b->ArgNames({"path"})->Unit(benchmark::kMillisecond);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t size : {4, 8})
        for (int64_t path : PathsToRun()) b->Args({size, path});
    b->ArgNames({"size", "path"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(ImageGrey)->Apply(Paths);
BENCHMARK(ImageThreshold)->Apply(Paths);
BENCHMARK(ImageBayer)->Apply(Sizes);
BENCHMARK(ImageFloydSteinberg)->Apply(Paths);
BENCHMARK(ImageAtkinson)->Apply(Paths);
BENCHMARK(ImageTwoColour)->Apply(Paths);
BENCHMARK(ImageFamilySplit)->Apply(Paths);
BENCHMARK(ImageHalving)->Apply(Paths);

}  // namespace
