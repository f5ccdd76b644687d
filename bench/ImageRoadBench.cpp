// From picture file to print job, in process, on the pictures the test
// picture maker writes (tolvaric_make_testdata --bench): the streamed road
// (PrepareJobMemory), the road it replaces (prepare, load, frame) and the
// decoding alone by the same decoder, each road as a ratio to the decoding
// measured in the same run ("x_decode"), and the most heap it held.
//   build/release/bin/tolvaric_road_bench
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Allocations.h"
#include "BenchSupport.h"
#include "image/Sniff.h"
#include "image/Steps.h"
#include "platform/PictureCodec.h"
#include "support/LargePictures.h"
#include "tolvaric/Framing.h"
#include "tolvaric/Image.h"
#include "tolvaric/PtrTransBitmap.h"

namespace {

using namespace tolvaric::image;

const std::vector<std::pair<std::string, std::string>>& Pictures() {
    static const auto pictures = large_pictures::BenchPictures();
    return pictures;
}

Options PaperOptions() {
    Options o;
    o.paperWidth = 576;  // 80 mm: wider pictures shrink to it
    o.dither = Dither::FloydSteinberg;
    return o;
}

void Decoded(const std::string& file) {
    Picture picture;
    if (Decode(file.data(), file.size(), picture) != Error::None) std::abort();
    benchmark::DoNotOptimize(picture.rgba.data());
}

// What the road's decoder does alone: the rows as the road takes them (RGB
// or grey when opaque, a JPEG at its reduced scale), thrown away.
struct Discard final : tolvaric::platform::RowSink {
    bool TakesFewerChannels() const override { return true; }
    bool Start(std::uint32_t, std::uint32_t, int) override { return true; }
    bool Rows(const std::uint8_t* rows, std::uint32_t) override {
        benchmark::DoNotOptimize(rows);
        return true;
    }
};

void DecodedAsTheRoad(const std::string& file) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
    const Sniffed s = Sniff(data, file.size());
    const int scale = s.kind == Kind::Jpeg ? DecodeScale(PaperOptions(), s.width, s.height, false) : 1;
    Discard discard;
    if (s.kind == Kind::Bmp ||
        tolvaric::platform::DecodePictureRows(FormatOf(s.kind), data, file.size(), s.width, s.height, scale, discard) !=
            Error::None)
        std::abort();
}

void Streamed(const std::string& file) {
    CString job;
    if (PrepareJobMemory(file.data(), file.size(), PaperOptions(), tolvaric::FrameOptions(), job) != Error::None)
        std::abort();
    benchmark::DoNotOptimize(job.GetString());
}

void Threaded(const std::string& file) {
    CString job;
    JobOptions more;
    more.threads = true;
    if (PrepareJobMemory(file.data(), file.size(), PaperOptions(), tolvaric::FrameOptions(), job, nullptr, more) !=
        Error::None)
        std::abort();
    benchmark::DoNotOptimize(job.GetString());
}

void Prepared(const std::string& file) {
    std::vector<std::uint8_t> bmp;
    if (PrepareMemory(file.data(), file.size(), PaperOptions(), bmp) != Error::None) std::abort();
    CPtrTransBitmap bitmap;
    long extended = 0;
    bitmap.SetBitmap(reinterpret_cast<const char*>(bmp.data()), static_cast<long>(bmp.size()), extended);
    CString job;
    if (tolvaric::FrameJob(bitmap, tolvaric::FrameOptions(), job) != tolvaric::FrameStatus::Ok) std::abort();
    benchmark::DoNotOptimize(job.GetString());
}

// The median of a few runs of `step`, in seconds.
template <class Step>
double Median(Step step, int runs) {
    std::vector<double> took;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        took.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(took.begin(), took.end());
    return took[took.size() / 2];
}

// range(0): the picture; range(1): 0 decoding alone, 1 streamed road, 2 prepare, load and frame,
// 3 the streamed road with threads (a second one above 4 Mpixel only), 4 the road's own decoding alone.
void Road(benchmark::State& state) {
    const auto& picture = Pictures()[static_cast<size_t>(state.range(0))];
    const std::string& file = picture.second;
    void (*const steps[])(const std::string&) = {Decoded, Streamed, Prepared, Threaded, DecodedAsTheRoad};
    const auto step = steps[state.range(1)];
    state.SetLabel(picture.first);
    step(file);  // warm: tables and the allocator
    bench_support::IterationTimer timer;
    for (auto _ : state) step(file);
    const double perIteration = timer.SecondsPer(state);
    state.counters["x_decode"] = perIteration / Median([&] { Decoded(file); }, 9);
    if (bench_support::AllocationsCountable()) {
        bench_support::StartCounting();
        step(file);
        state.counters["peak_heap_MB"] = static_cast<double>(bench_support::PeakAboveStart()) / 1e6;
    }
}

void Cases(benchmark::internal::Benchmark* b) {
    for (int64_t p = 0; p < static_cast<int64_t>(Pictures().size()); ++p)
        for (int64_t road : {0, 1, 2, 3, 4}) b->Args({p, road});
    b->ArgNames({"picture", "road"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(Road)->Apply(Cases);

}  // namespace
