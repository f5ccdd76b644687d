// Inputs that once made the picture library fail, and refused and boundary
// inputs of each decoder, kept under testdata/regressions/image-<target>/:
// each runs as the fuzz target of that name runs it. A folder that is
// missing or empty fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ImageExercise.h"
#include "support/TestPaths.h"

namespace {

using namespace testing_support;

// Replays stored inputs through the fuzz targets' exercise functions inside gtest. Replay gathers
// a folder's files, then hands each one's bytes to the callable with options whose fail hook is
// RecordFailure. That hook adds a non-fatal failure at the place of the broken check, so later
// inputs still run. The last test skips Replay and pins the exact error for one file.
void RecordFailure(const char* what, const char* file, int line) { ADD_FAILURE_AT(file, line) << "check failed: " << what; }

template <class Exercise>
void Replay(const std::string& target, Exercise exercise) {
    ExerciseOptions options;
    options.fail = RecordFailure;
    const std::filesystem::path dir(TestDataPath("regressions/" + target));
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // With the error code, a missing folder gives false instead of throwing, and so reaches the
    // assertion below as an empty list.
    if (std::filesystem::is_directory(dir, error))
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory iteration has no specified order; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no kept inputs in " << dir.string();
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        std::string bytes;
        // A failed read leaves only Replay: this target's remaining files are skipped, but
        // KeptInputs goes on to the next target.
        ASSERT_TRUE(ReadFileBytes(path.string(), bytes));
        exercise(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), options);
    }
}

TEST(ImageRegression, KeptInputs) {
    using tolvaric::image::Kind;
    const std::pair<const char*, Kind> decoders[] = {
        {"image-bmp", Kind::Bmp}, {"image-png", Kind::Png}, {"image-jpeg", Kind::Jpeg}, {"image-gif", Kind::Gif}};
    for (const auto& d : decoders)
        Replay(d.first, [&](const uint8_t* data, size_t size, const ExerciseOptions& o) { ExerciseDecoder(d.second, data, size, o); });
    Replay("image-prepare", ExercisePrepare);
}

TEST(ImageRegression, AChunkClaimingGibibytesIsRefusedWithoutAllocatingThem) {
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(TestDataPath("regressions/image-png/chunk-claims-1.7-gib.png"), bytes));
    tolvaric::image::Picture p;
    EXPECT_EQ(tolvaric::image::Decode(bytes.data(), bytes.size(), p), tolvaric::image::Error::Corrupt);
}

}  // namespace
