// BinaryConversion on 1 MiB of data, each direction and text mode, beside
// memcpy of that 1 MiB (decoding also beside memcpy of its text); comma
// lists of 1,000 and 1,000,000 entries, per entry.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchSupport.h"
#include "tolvaric/PtrMisc.h"

namespace {

// Measures the conversion of binary data to text and back, and the parsing of comma lists. Both
// conversion benchmarks start from the same generated bytes and take the text mode as their
// argument; the decoding one first encodes them outside the loop to have input in that mode.
// Inputs are prepared before the timer is made, which keeps their cost out of the reported ratios.
constexpr long kData = 1 << 20;

std::string SampleData() {
    std::string data(static_cast<size_t>(kData), '\0');
    unsigned x = 12345;
    for (char& c : data) {
        // Unsigned arithmetic wraps by definition, and the fixed seed gives the same bytes in
        // every run.
        x = x * 1103515245u + 12345u;
        // Keeps bits 23 to 30, as the low bits of such a generator repeat with short periods.
        c = static_cast<char>(x >> 23);
    }
    return data;
}

void BM_ConvertToASCII(benchmark::State& state) {
    const long mode = state.range(0);
    const std::string data = SampleData();
    CString text;
    bench_support::IterationTimer timer;
    for (auto _ : state) {
        CPtrMisc::ConvertToASCII(mode, data.data(), kData, text);
        benchmark::DoNotOptimize(text.GetString());
    }
    state.SetBytesProcessed(state.iterations() * kData);
    bench_support::ReportMemcpyRatio(state, timer.SecondsPer(state), static_cast<size_t>(kData));
}
BENCHMARK(BM_ConvertToASCII)->Arg(OPOS_BC_NIBBLE)->Arg(OPOS_BC_DECIMAL)->Unit(benchmark::kMicrosecond);

void BM_ConvertToBinary(benchmark::State& state) {
    const long mode = state.range(0);
    const std::string data = SampleData();
    CString text;
    CPtrMisc::ConvertToASCII(mode, data.data(), kData, text);
    CString back;
    bench_support::IterationTimer timer;
    for (auto _ : state) {
        if (CPtrMisc::ConvertToBinary(mode, text.GetString(), text.GetLength(), back) != OPOS_SUCCESS) {
            // Marking the run as failed does not end the loop, so the break has to follow.
            state.SkipWithError("text did not decode");
            break;
        }
        benchmark::DoNotOptimize(back.GetString());
    }
    state.SetBytesProcessed(state.iterations() * kData);
    const double seconds = timer.SecondsPer(state);
    bench_support::ReportMemcpyRatio(state, seconds, static_cast<size_t>(kData));
    state.counters["x_memcpy_text"] = seconds / bench_support::MemcpySeconds(static_cast<size_t>(text.GetLength()));
}
BENCHMARK(BM_ConvertToBinary)->Arg(OPOS_BC_NIBBLE)->Arg(OPOS_BC_DECIMAL)->Unit(benchmark::kMicrosecond);

void BM_SepalateList(benchmark::State& state) {
    const long entries = state.range(0);
    std::string text;
    // The terms vary in sign and length: entry 0 is 0 - 500 = -500, entry 1 is 7919 - 500 = 7419.
    for (long i = 0; i < entries; ++i) text += (i ? "," : "") + std::to_string((i * 7919) % 100000 - 500);
    const CString list(text.data(), static_cast<int>(text.size()));
    // One slot more than the list has entries, matching the limit passed to SepalateList.
    std::vector<long> values(static_cast<size_t>(entries + 1));
    bench_support::IterationTimer timer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CPtrMisc::SepalateList(list, entries + 1, values.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * entries);
    state.counters["ns_per_entry"] = timer.SecondsPer(state) * 1e9 / static_cast<double>(entries);
}
BENCHMARK(BM_SepalateList)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
