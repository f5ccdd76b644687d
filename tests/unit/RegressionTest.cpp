// Inputs that once made the library fail, or that sit on the edge of what
// it takes, kept under testdata/regressions/<target>/: each is run as the
// fuzz target of that name runs it, and must be refused cleanly or convert
// without a fault. A folder that is missing or empty fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/CapiExercise.h"
#include "support/FuzzExercise.h"
#include "support/RecordedChecks.h"
#include "support/TestPaths.h"

using namespace testing_support;

namespace {

void Replay(const std::string& target, void (*exercise)(const uint8_t*, size_t, const ExerciseOptions&)) {
    const ExerciseOptions options = RecordingOptions();
    const auto kept = FilesIn(TestDataPath("regressions/" + target));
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
TEST(Regression, KeptCapiInputs) { Replay("capi", ExerciseCapi); }

}  // namespace
