// Band conversions of a receipt-width picture (576 dots), against memcpy of
// its bit data in the same run, through the classes and through the C
// interface (one bands object reused, as a service would), on the scalar
// kernel path and on the best one the processor has. Arguments: bit count,
// rows, band height in dots (raster rows per band; 8 * bytes per column),
// c:1 for the C interface, and the path (0 scalar, 1 SSE2, 2 SSSE3, 3 AVX2, 4 AVX-512).
// Besides the time: the bytes one conversion allocates, its peak heap use
// and the bytes of its bands.
//   build/release/bin/tolvaric_bench --benchmark_filter=Conversion
#include <cstdint>
#include <string>
#include <vector>

#include "Allocations.h"
#include "BenchSupport.h"
#include "KernelPath.h"
#include "support/BmpBuilder.h"
#include "tolvaric/PtrTransBitmap.h"
#include "tolvaric/tolvaric.h"

namespace {

constexpr int kWidth = 576;
constexpr long kPlaneColour = 0x00336699;

// Pseudo-random pixels over a palette of dark, light and one plane colour,
// so that every table path takes part. `inkFirst` puts the dark entry
// first, which is how most 1-bit files are written.
std::string Picture(uint16_t depth, int rows, bool inkFirst) {
    using testing_support::Rgb;
    testing_support::BmpBuilder b(kWidth, rows, depth);
    std::vector<Rgb> palette;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    if (depth == 1) {
        palette = inkFirst ? std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}} : std::vector<Rgb>{{255, 255, 255}, {0, 0, 0}};
    } else {
        for (int i = 0; i < (1 << depth); ++i)
            palette.push_back({static_cast<uint8_t>(next() >> 24), static_cast<uint8_t>(next() >> 24),
                               static_cast<uint8_t>(next() >> 24)});
        palette[3] = {0x99, 0x66, 0x33};  // kPlaneColour
    }
    std::string bits = b.BitData();
    for (char& c : bits) c = static_cast<char>(next() >> 24);
    return b.Palette(palette).Bits(bits).Build();
}

// The library's byte strings allocate through the counted allocator.
bool LibraryAllocationsCounted() {
    if (!bench_support::AllocationsCountable()) return false;
    bench_support::StartCounting();
    { const CString s('x', 1000); }
    return bench_support::BytesAllocated() >= 1001;
}

enum class Kind { Raster, Column };

// Converts through the classes (argument c:0) or through the C interface
// (c:1), which converts into one bands object again and again. The two run
// one after the other for each case, so that they meet the same load on the
// machine.
void Convert(benchmark::State& state, Kind kind, long color, bool inkFirst) {
    const auto depth = static_cast<uint16_t>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const long dots = static_cast<long>(state.range(2));
    const bool throughC = state.range(3) != 0;
    const bench_support::PathOf path(state, state.range(4));
    if (!path.Ok()) return;
    const std::string image = Picture(depth, rows, inkFirst);
    CPtrTransBitmap bmp;
    long extended = 0;
    tolvaric_bitmap* c = tolvaric_bitmap_new();
    tolvaric_bands* out = tolvaric_bands_new();
    if (bmp.SetBitmap(image.data(), static_cast<long>(image.size()), extended) != OPOS_SUCCESS ||
        tolvaric_bitmap_load_memory(c, image.data(), image.size(), nullptr) != TOLVARIC_SUCCESS) {
        state.SkipWithError("picture did not load");
        return;
    }
    const size_t bitBytes = static_cast<size_t>(bmp.GetBitData().GetLength());

    const auto convertC = [&] {
        return kind == Kind::Raster ? tolvaric_bitmap_raster(c, dots, color, out)
                                    : tolvaric_bitmap_column(c, dots / 8, 0, 1, color, out);
    };
    const auto convert = [&](CStringArray& into) {
        return kind == Kind::Raster ? bmp.TransToRaster(into, dots, color) : bmp.TransToColumn(into, dots / 8, 0, 1, color);
    };

    CStringArray bands;
    bench_support::IterationTimer timer;
    if (throughC) {
        for (auto _ : state) {
            benchmark::DoNotOptimize(convertC());
            benchmark::DoNotOptimize(tolvaric_bands_at(out, 0, nullptr));
        }
    } else {
        for (auto _ : state) {
            benchmark::DoNotOptimize(convert(bands));
            benchmark::DoNotOptimize(bands.GetSize());
        }
    }
    const double perIteration = timer.SecondsPer(state);
    if ((throughC ? tolvaric_bands_count(out) : static_cast<size_t>(bands.GetSize())) == 0)
        state.SkipWithError("no bands");
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(kWidth) * rows, benchmark::Counter::kIsIterationInvariantRate);
    bench_support::ReportMemcpyRatio(state, perIteration, bitBytes);

    // One more conversion, counted: through the classes into an empty
    // array, whose peak is its bands, the array's element for each and the
    // heap's share of each block; through the C interface into the bands
    // object already used, which allocates nothing more.
    if (LibraryAllocationsCounted()) {
        CStringArray fresh;
        bench_support::StartCounting();
        if (throughC)
            convertC();
        else
            convert(fresh);
        // Read before the counters, whose own entries allocate.
        const auto allocated = static_cast<double>(bench_support::BytesAllocated());
        const auto peak = static_cast<double>(bench_support::PeakAboveStart());
        double bandBytes = 0;
        if (throughC) {
            for (size_t i = 0; i < tolvaric_bands_count(out); ++i) {
                size_t length = 0;
                tolvaric_bands_at(out, i, &length);
                bandBytes += static_cast<double>(length);
            }
        } else {
            for (int i = 0; i < fresh.GetSize(); ++i) bandBytes += fresh[i].GetLength();
        }
        state.counters["alloc_B"] = allocated;
        state.counters["peak_B"] = peak;
        state.counters["bands_B"] = bandBytes;
    }
    tolvaric_bands_free(out);
    tolvaric_bitmap_free(c);
}

// The floor under every raster case: the same bands made as zeroed byte
// strings and stored, with nothing converted.
void ConversionBandsOnly(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(1));
    const int dots = static_cast<int>(state.range(2));
    const int bytesPerRow = kWidth / 8;
    const size_t bitBytes = static_cast<size_t>(rows) * bytesPerRow;
    CStringArray bands;
    bench_support::IterationTimer timer;
    for (auto _ : state) {
        bands.SetSize(0);
        for (int top = 0; top < rows; top += dots)
            bands.Add(CString('\0', bytesPerRow * (rows - top < dots ? rows - top : dots)));
        benchmark::DoNotOptimize(bands.GetSize());
    }
    const double perIteration = timer.SecondsPer(state);
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(kWidth) * rows, benchmark::Counter::kIsIterationInvariantRate);
    bench_support::ReportMemcpyRatio(state, perIteration, bitBytes);
}

// Every depth, size and band height, through both interfaces, on the
// scalar path and on the processor's best.
void Arguments(benchmark::internal::Benchmark* b, std::vector<int64_t> depths, bool bothInterfaces = true) {
    for (int64_t depth : depths)
        for (int64_t rows : {512, 8192})
            for (int64_t dots : {8, 24}) {
                if (!bothInterfaces) {
                    b->Args({depth, rows, dots});
                    continue;
                }
                for (int64_t path : {int64_t{0}, bench_support::LastPath()})
                    for (int64_t c : {0, 1}) b->Args({depth, rows, dots, c, path});
            }
    if (bothInterfaces)
        b->ArgNames({"bits", "rows", "dots", "c", "path"});
    else
        b->ArgNames({"bits", "rows", "dots"});
}

void ConversionRasterMono(benchmark::State& s) { Convert(s, Kind::Raster, -1, true); }
void ConversionRasterMonoCopy(benchmark::State& s) { Convert(s, Kind::Raster, -1, false); }
void ConversionRasterColour(benchmark::State& s) { Convert(s, Kind::Raster, kPlaneColour, true); }
void ConversionColumnMono(benchmark::State& s) { Convert(s, Kind::Column, -1, true); }
void ConversionColumnColour(benchmark::State& s) { Convert(s, Kind::Column, kPlaneColour, true); }

BENCHMARK(ConversionBandsOnly)->Apply([](auto* b) { Arguments(b, {1}, false); });
BENCHMARK(ConversionRasterMono)->Apply([](auto* b) { Arguments(b, {1, 4, 8}); });
BENCHMARK(ConversionRasterMonoCopy)->Apply([](auto* b) { Arguments(b, {1}); });
BENCHMARK(ConversionRasterColour)->Apply([](auto* b) { Arguments(b, {4, 8}); });
BENCHMARK(ConversionColumnMono)->Apply([](auto* b) { Arguments(b, {1, 4, 8}); });
BENCHMARK(ConversionColumnColour)->Apply([](auto* b) { Arguments(b, {4, 8}); });

}  // namespace
