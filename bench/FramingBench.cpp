// Framing the bands of a receipt-width 1-bit picture into a job, against
// memcpy of the job's bytes in the same run: the bands are made once, so
// this is what the headers and the one copy cost. Arguments: the preset
// (0 raster, 1 column) and rows.
//   build/release/bin/tolvaric_bench --benchmark_filter=Framing
#include <string>

#include "BenchSupport.h"
#include "support/BmpBuilder.h"
#include "tolvaric/Framing.h"
#include "tolvaric/PtrTransBitmap.h"

namespace {

void FramingBands(benchmark::State& state) {
    const bool raster = state.range(0) == 0;
    const int rows = static_cast<int>(state.range(1));
    testing_support::BmpBuilder b(576, rows, 1);
    std::string bits = b.BitData();
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<char>(i * 2654435761u >> 24);
    const std::string image = b.Palette({{0, 0, 0}, {255, 255, 255}}).Bits(bits).Build();
    CPtrTransBitmap bitmap;
    long extended = 0;
    bitmap.SetBitmap(image.data(), static_cast<long>(image.size()), extended);

    tolvaric::FrameOptions options;
    options.preset = raster ? tolvaric::FramePreset::Raster : tolvaric::FramePreset::Column;
    options.rowsPerBand = 255;
    options.maxBandBytes = 4096;
    tolvaric::FramePlan plan;
    tolvaric::PlanFrame(bitmap.GetWidth(), bitmap.GetHeight(), options, plan);
    CStringArray bands;
    if (raster) bitmap.TransToRaster(bands, plan.rowsPerBand, -1);
    else bitmap.TransToColumn(bands, plan.bytesPerColumn, 0, 1, -1);

    CString job;
    const bench_support::IterationTimer timer;
    for (auto _ : state) {
        tolvaric::FrameBands(bands, options, plan, job);
        benchmark::DoNotOptimize(job.GetString());
    }
    bench_support::ReportMemcpyRatio(state, timer.SecondsPer(state), static_cast<size_t>(job.GetLength()));
}

BENCHMARK(FramingBands)->ArgNames({"column", "rows"})->ArgsProduct({{0, 1}, {512, 8192}});

}  // namespace
