// For the unit tests that run the fuzz targets' exercises: failed checks
// become test failures, and the kept inputs of a folder are listed.
#ifndef TOLVARIC_TESTS_RECORDEDCHECKS_H
#define TOLVARIC_TESTS_RECORDEDCHECKS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/FuzzExercise.h"

namespace testing_support {

inline void RecordFailure(const char* what, const char* file, int line) {
    ADD_FAILURE_AT(file, line) << "check failed: " << what;
}

inline ExerciseOptions RecordingOptions() {
    ExerciseOptions o;
    o.fail = RecordFailure;
    return o;
}

// The files of a folder in name order, none when it does not exist.
inline std::vector<std::filesystem::path> FilesIn(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace testing_support

#endif
