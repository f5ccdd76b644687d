// Inputs that once made the library fail, or that sit on the edge of what
// it takes, kept under testdata/regressions/<target>/: each is run as the
// fuzz target of that name runs it, and must be refused cleanly or convert
// without a fault. A folder that is missing or empty fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/FuzzExercise.h"
#include "support/TestPaths.h"

using namespace testing_support;

namespace {

void RecordFailure(const char* what, const char* file, int line) {
    ADD_FAILURE_AT(file, line) << "check failed: " << what;
}

std::vector<std::filesystem::path> Kept(const std::string& target) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir(TestDataPath("regressions/" + target));
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void Replay(const std::string& target, void (*exercise)(const uint8_t*, size_t, const ExerciseOptions&)) {
    ExerciseOptions options;
    options.fail = RecordFailure;
    const std::vector<std::filesystem::path> kept = Kept(target);
    // The rule is in effect only while there is something to replay.
    ASSERT_FALSE(kept.empty()) << "no kept inputs in " << TestDataPath("regressions/" + target);
    for (const auto& path : kept) {
        SCOPED_TRACE(path.string());
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(path.string(), bytes));
        exercise(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), options);
    }
}

TEST(Regression, KeptBitmapInputs) { Replay("bitmap", ExerciseBitmap); }
TEST(Regression, KeptBinaryInputs) { Replay("binary", ExerciseBinary); }
TEST(Regression, KeptCommaListInputs) { Replay("commalist", ExerciseCommaList); }

}  // namespace
