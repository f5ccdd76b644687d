#include "Bitmap.h"

#include <filesystem>
#include <system_error>

#include "Failure.h"

namespace tool {

void Bitmap::Load(const std::string& path) {
    // Read once through the library, then loaded and, when refused, judged
    // from the same bytes: SetBitmap(path) does the same two steps.
    long extended = 0;
    CString data;
    long result = ReadFile(path.c_str(), data, extended);
    const bool read = result == OPOS_SUCCESS;
    if (read) result = SetBitmap(data.GetString(), data.GetLength(), extended);
    if (result == OPOS_SUCCESS) return;

    const std::string outcome = DescribeOutcome(result, extended);
    if (result == OPOS_E_NOEXIST) {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        std::string what = "cannot be opened for reading";
        if (status.type() == std::filesystem::file_type::not_found) what = "no such file";
        else if (status.type() == std::filesystem::file_type::directory) what = "is a directory, not a bitmap file";
        Fail(kExitNoFile, path + ": " + what + " " + outcome);
    }
    tolvaric::diagnostics::LoadVerdict verdict;
    verdict.refusal = tolvaric::diagnostics::Refusal::NotReadWhole;
    if (read) verdict = tolvaric::diagnostics::CheckLoad(data.GetString(), data.GetLength());
    std::string why = tolvaric::diagnostics::Describe(verdict);
    if (why.empty()) why = "not a bitmap that can be loaded";
    Fail(kExitRefused, path + ": refused: " + why + " " + outcome);
}

}  // namespace tool
