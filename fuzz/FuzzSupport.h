// What every fuzz target shares: a failed check aborts, so that libFuzzer
// keeps the input.
#ifndef TOLVARIC_FUZZ_FUZZSUPPORT_H
#define TOLVARIC_FUZZ_FUZZSUPPORT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Cpu.h"
#include "support/FuzzExercise.h"

namespace fuzz_support {

using tolvaric::platform::VectorLevel;

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

inline std::vector<std::string> Bands(const CStringArray& bands) {
    std::vector<std::string> out;
    for (int i = 0; i < bands.GetSize(); ++i) out.emplace_back(bands[i].GetString(), static_cast<size_t>(bands[i].GetLength()));
    return out;
}

// Every kernel path the processor has gives the scalar path's bands, byte
// for byte, bits that no rule fixes included.
inline void CompareKernelPaths(const testing_support::ExerciseOptions& o, CPtrTransBitmap& bmp, long rowsPerBand,
                               long bytesPerColumn, long columns, int fullLastBand, long color) {
    using namespace testing_support::fuzz_detail;
    namespace platform = tolvaric::platform;
    const long w = bmp.GetWidth(), h = bmp.GetHeight();
    const bool raster = rowsPerBand >= 1 && RasterEstimate(w, h, rowsPerBand) <= o.outputCap;
    const bool column = bytesPerColumn >= 1 && ColumnEstimate(w, h, bytesPerColumn, columns) <= o.outputCap;
    if (!raster && !column) return;
    const VectorLevel before = platform::UsedVectorLevel();
    std::vector<std::string> want[2];
    for (int level = 0; level <= static_cast<int>(platform::SupportedVectorLevel()); ++level) {
        platform::UseVectorLevel(static_cast<VectorLevel>(level));
        CStringArray bands;
        for (int kind = 0; kind < 2; ++kind) {
            if (kind == 0 && raster) bmp.TransToRaster(bands, rowsPerBand, color);
            else if (kind == 1 && column) bmp.TransToColumn(bands, bytesPerColumn, columns, fullLastBand, color);
            else continue;
            if (level == 0) want[kind] = Bands(bands);
            else TOLVARIC_FX_CHECK(o, Bands(bands) == want[kind]);
        }
    }
    platform::UseVectorLevel(before);
}

// Scaling on every kernel path gives the scalar path's image.
inline void CompareStretchPaths(const testing_support::ExerciseOptions& o, const CPtrTransBitmap& bmp, long width,
                                long height, int smooth) {
    namespace platform = tolvaric::platform;
    const VectorLevel before = platform::UsedVectorLevel();
    std::string want;
    for (int level = 0; level <= static_cast<int>(platform::SupportedVectorLevel()); ++level) {
        platform::UseVectorLevel(static_cast<VectorLevel>(level));
        CPtrTransBitmap copy(bmp);
        const long result = copy.StretchData(width, height, smooth);
        const CString bits = copy.GetBitData();
        const std::string got = std::to_string(result) + ":" + std::string(bits.GetString(), static_cast<size_t>(bits.GetLength()));
        if (level == 0) want = got;
        else TOLVARIC_FX_CHECK(o, got == want);
    }
    platform::UseVectorLevel(before);
}

// Each input's own checks run on one kernel path, chosen by its size so
// that a saved input runs on the same one again, and every path is held to
// the scalar bands.
inline void UsePathOf(size_t size) {
    const auto paths = static_cast<size_t>(tolvaric::platform::SupportedVectorLevel()) + 1;
    tolvaric::platform::UseVectorLevel(static_cast<VectorLevel>(size % paths));
}

inline const testing_support::ExerciseOptions& Options() {
    static const testing_support::ExerciseOptions options = [] {
        testing_support::ExerciseOptions o;
        o.fail = Fail;
        o.alsoConvert = CompareKernelPaths;
        o.alsoStretch = CompareStretchPaths;
        return o;
    }();
    return options;
}

}  // namespace fuzz_support

#endif
