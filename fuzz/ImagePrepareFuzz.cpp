/*
 * Takes each input through Prepare in two ways: the shared exercise checks it on the single path
 * that UsePathOf picks from its size, and ComparePreparePaths then repeats the work on each
 * supported level. The used level is process-wide state, so the comparison puts it back when done.
 */
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "support/ImageExercise.h"

namespace {

// Every kernel path the processor has prepares the scalar path's BMP, byte
// for byte, refusals included.
void ComparePreparePaths(const uint8_t* data, size_t size) {
    namespace image = tolvaric::image;
    namespace platform = tolvaric::platform;
    image::Picture p;
    image::Options opt;
    if (!testing_support::ReadPrepareInput(data, size, p, opt)) return;
    const fuzz_support::VectorLevel before = platform::UsedVectorLevel();
    image::Error want = image::Error::None;
    std::vector<std::uint8_t> wantBmp;
    for (int level = 0; level <= static_cast<int>(platform::SupportedVectorLevel()); ++level) {
        platform::UseVectorLevel(static_cast<fuzz_support::VectorLevel>(level));
        std::vector<std::uint8_t> bmp;
        const image::Error e = image::Prepare(p, opt, bmp);
        // Level 0 runs first and its error and bytes become the reference, so a picture it refuses
        // must be refused with the same error on the later levels.
        if (level == 0) {
            want = e;
            wantBmp.swap(bmp);
        } else {
            TOLVARIC_FX_CHECK(fuzz_support::Options(), e == want && bmp == wantBmp);
        }
    }
    platform::UseVectorLevel(before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::UsePathOf(size);
    testing_support::ExercisePrepare(data, size, fuzz_support::Options());
    ComparePreparePaths(data, size);
    return 0;
}
