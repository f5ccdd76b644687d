/*
 * Loads a picture for the commands in one of three ways: a BMP as it stands, a picture prepared
 * into a BMP, or a picture made straight into a framed job. The file is read once, and loading,
 * preparing and explaining a refusal work on those same bytes. LoadOrPrepare returns false when
 * the BMP was taken as it stands and true when the picture was prepared. Refusals leave through
 * Fail or FailPicture and do not come back to the caller.
 */
#include "Bitmap.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Failure.h"

namespace tool {

void Bitmap::Load(const std::string& path) {
    // Read once through the library, then loaded and, when refused, judged
    // from the same bytes: SetBitmap(path) does the same two steps.
    long extended = 0;
    CString data;
    long result = ReadFile(path.c_str(), data, extended);
    const bool read = result == OPOS_SUCCESS;
    // A failed read keeps its own result, so Refuse can tell it from a refused load.
    if (read) result = SetBitmap(data.GetString(), data.GetLength(), extended);
    if (result == OPOS_SUCCESS) return;
    Refuse(path, data, read, result, extended);
}

void Bitmap::Refuse(const std::string& path, const CString& data, bool read, long result, long extended) {
    const std::string outcome = DescribeOutcome(result, extended);
    if (result == OPOS_E_NOEXIST) {
        std::error_code ec;
        // The overload with an error_code does not throw, so a path that cannot be examined still
        // gets the general wording below.
        const auto status = std::filesystem::status(path, ec);
        std::string what = "cannot be opened for reading";
        if (status.type() == std::filesystem::file_type::not_found) what = "no such file";
        else if (status.type() == std::filesystem::file_type::directory) what = "is a directory, not a bitmap file";
        Fail(kExitNoFile, path + ": " + what + " " + outcome);
    }
    tolvaric::diagnostics::LoadVerdict verdict;
    // This verdict stands when the read failed, as there are then no whole bytes to judge. After a
    // good read, CheckLoad replaces it with the reason found in the data.
    verdict.refusal = tolvaric::diagnostics::Refusal::NotReadWhole;
    if (read) verdict = tolvaric::diagnostics::CheckLoad(data.GetString(), data.GetLength());
    std::string why = tolvaric::diagnostics::Describe(verdict);
    if (why.empty()) why = "not a bitmap that can be loaded";
    Fail(kExitRefused, path + ": refused: " + why + " " + outcome);
}

void Bitmap::LoadPrepared(const std::vector<std::uint8_t>& bmp, const std::string& path) {
    long extended = 0;
    const long result = SetBitmap(reinterpret_cast<const char*>(bmp.data()), static_cast<long>(bmp.size()), extended);
    // The bytes were made by the tool itself, so a load that fails here ends with the internal
    // status and not as a refused picture.
    if (result != OPOS_SUCCESS)
        Fail(kExitInternal, path + ": the prepared picture did not load " + DescribeOutcome(result, extended));
}

bool Bitmap::LoadOrPrepare(const std::string& path, const PictureSettings& picture, const std::string& command) {
    return LoadOrPrepare(path, picture, command, nullptr);
}

namespace {

// The job straight from the picture's bytes; false when framing refused it.
void MakeJob(const std::string& path, const CString& data, const PictureSettings& picture, Bitmap::Job& job) {
    namespace image = tolvaric::image;
    // Set before the attempt, so the job counts as made even when framing refuses it.
    job.made = true;
    job.error = image::PrepareJobMemory(data.GetString(), static_cast<std::size_t>(data.GetLength()), picture.image,
                                        *job.frame, job.bytes, &job.report, job.options);
    // FrameRefused stays in job.error for the caller, which knows the options needed to explain
    // it. Other errors concern the picture and end the command here.
    if (job.error != image::Error::None && job.error != image::Error::FrameRefused) FailPicture(path, job.error);
}

}  // namespace

bool Bitmap::LoadOrPrepare(const std::string& path, const PictureSettings& picture, const std::string& command,
                           Job* job) {
    namespace image = tolvaric::image;
    // With any preparation option the picture is prepared even if it is a BMP that would convert
    // unchanged. With a job, this bitmap is left unloaded and only the job is filled.
    if (picture.given) {
        if (job) {
            CString data;
            long extended = 0;
            if (ReadFile(path.c_str(), data, extended) != OPOS_SUCCESS) FailPicture(path, image::Error::CannotOpen);
            MakeJob(path, data, picture, *job);
            return true;
        }
        LoadPrepared(PreparePicture(path, picture), path);
        return true;
    }
    long extended = 0;
    CString data;
    long result = ReadFile(path.c_str(), data, extended);
    const bool read = result == OPOS_SUCCESS;
    // A missing file is refused before any preparing. Other read failures go on with e at
    // CannotOpen and are refused at the end.
    if (result == OPOS_E_NOEXIST) Refuse(path, data, read, result, extended);
    if (read) result = SetBitmap(data.GetString(), data.GetLength(), extended);
    const long depth = GetBitCount();
    // The BMP is kept as it stands only if it loaded, has a depth that converts and stores its
    // bottom row first. A 24-bit BMP, or one with a negative height, loads but goes on to be
    // prepared.
    if (result == OPOS_SUCCESS && tolvaric::diagnostics::Converts(depth, -1) && GetHeight() > 0) return false;

    std::vector<std::uint8_t> bmp;
    image::Error e = image::Error::CannotOpen;
    if (read && job) {
        // Only a picture the library reads goes to the job; the rest is refused below.
        CString unused;
        image::JobReport report;
        tolvaric::FrameOptions none;
        none.rowsPerBand = 0;  // refused at once: only the reading is tried
        e = image::PrepareJobMemory(data.GetString(), static_cast<size_t>(data.GetLength()), picture.image, none,
                                    unused, &report);
        // The options with 0 rows a band make framing refuse on purpose, so that refusal shows
        // that the picture itself could be read.
        if (e == image::Error::FrameRefused) e = image::Error::None;
    } else if (read) {
        e = image::PrepareMemory(data.GetString(), static_cast<size_t>(data.GetLength()), picture.image, bmp);
    }
    if (e == image::Error::None) {
        // The note gives the reason for preparing, for instance "a 24-bit BMP", or "a 8-bit BMP
        // stored top row first".
        const std::string what = result == OPOS_SUCCESS
                                     ? "a " + std::to_string(depth) + "-bit BMP" +
                                           (GetHeight() < 0 ? " stored top row first" : "")
                                     : "not a BMP that the conversions take";
        std::fprintf(stderr,
                     "tolvaric %s: note: %s is %s; prepared with the defaults (Floyd-Steinberg dots, no fitting; "
                     "see 'tolvaric prepare --help')\n",
                     command.c_str(), path.c_str(), what.c_str());
        // For a job the trial above kept no result, so the work is done now with the job's real
        // frame options. Without a job, bmp already holds the prepared picture.
        if (job) MakeJob(path, data, picture, *job);
        else LoadPrepared(bmp, path);
        return true;
    }
    if (result == OPOS_SUCCESS) return false;  // loaded, but not printable: the conversion says why
    // A BMP, or no picture at all, is told by the load's own rules; another
    // picture by what the picture library found.
    const bool bmpSignature = data.GetLength() >= 2 && data[0] == 'B' && data[1] == 'M';
    if (!read || e == image::Error::NotAPicture || bmpSignature) Refuse(path, data, read, result, extended);
    FailPicture(path, e);
}

}  // namespace tool
