// Print jobs: the framing of the classes, with the job's bytes out in the
// caller's buffer.
#include <cstring>

#include "capi/Entry.h"
#include "capi/FrameOptions.h"
#include "tolvaric/Framing.h"
#include "tolvaric/ResultCodes.h"

using tolvaric::FrameStatus;
using tolvaric::capi::Out;

namespace {

// The C codes are the enumeration's values.
static_assert(TOLVARIC_FRAME_NO_IMAGE == static_cast<long>(FrameStatus::NoImage), "codes");
static_assert(TOLVARIC_FRAME_BUFFER_TOO_SMALL == static_cast<long>(FrameStatus::BufferTooSmall), "codes");
static_assert(TOLVARIC_FRAME_CONVERSION_FAILED == static_cast<long>(FrameStatus::ConversionFailed), "codes");
static_assert(TOLVARIC_FRAME_JOB_TOO_LARGE == static_cast<long>(FrameStatus::JobTooLarge), "codes");
// The C layer sets this code and the next one itself; they sit directly above JobTooLarge, so the
// range test in tolvaric_frame_reason_text never casts them to a FrameStatus.
static_assert(TOLVARIC_FRAME_BAD_ARGUMENT == static_cast<long>(FrameStatus::JobTooLarge) + 1, "codes");
static_assert(TOLVARIC_FRAME_NO_MEMORY == TOLVARIC_FRAME_BAD_ARGUMENT + 1, "codes");
static_assert(TOLVARIC_FRAME_TWO_INKS == static_cast<long>(FrameStatus::TwoInksNeedGraphics), "codes");

}  // namespace

extern "C" {

TOLVARIC_ENTRY void TOLVARIC_CALL tolvaric_frame_defaults(tolvaric_frame_options* options) {
    if (!options) return;
    // Zeroing leaves the prefix and suffix null with length 0, a pair that ValidFrameOptions
    // accepts and FrameOptionsOf turns into empty strings.
    std::memset(options, 0, sizeof *options);
    const tolvaric::FrameOptions defaults;
    options->preset = TOLVARIC_FRAME_RASTER;
    options->rows_per_band = defaults.rowsPerBand;
    options->bytes_per_column = defaults.bytesPerColumn;
    options->color = defaults.color;
}

TOLVARIC_ENTRY size_t TOLVARIC_CALL tolvaric_frame_job(tolvaric_bitmap* bitmap, const tolvaric_frame_options* options,
                                                      void* buffer, size_t capacity, long* result, long* reason) {
    return tolvaric_frame_job_inks(bitmap, options, -1, buffer, capacity, result, reason);
}

// Returns the job's full size even when nothing was copied, so a null buffer asks for the size. A
// 500-byte job with capacity 400 returns 500 with OPOS_SUCCESS and leaves the buffer untouched:
// callers must compare the return value with their capacity. Each call frames the job anew.
TOLVARIC_ENTRY size_t TOLVARIC_CALL tolvaric_frame_job_inks(tolvaric_bitmap* bitmap,
                                                           const tolvaric_frame_options* options, long ink,
                                                           void* buffer, size_t capacity, long* result,
                                                           long* reason) {
    long spareResult = 0, spareReason = 0;
    long& r = Out(result, spareResult);
    long& why = Out(reason, spareReason);
    // Set before the checks, so that the early return below already reports a bad argument.
    r = OPOS_E_ILLEGAL;
    why = TOLVARIC_FRAME_BAD_ARGUMENT;
    if (!bitmap || !options || !tolvaric::capi::ValidFrameOptions(*options)) return 0;
    try {
        // Inside the try because copying the prefix and suffix can throw, and no exception may
        // cross the C boundary.
        tolvaric::FrameOptions o = tolvaric::capi::FrameOptionsOf(*options);
        o.ink = ink;
        CString job;
        const FrameStatus status = tolvaric::FrameJob(tolvaric::capi::HeldImage(bitmap), o, job);
        // Stored before the status test: when framing fails, the reason is the status itself and
        // the result stays OPOS_E_ILLEGAL.
        why = static_cast<long>(status);
        if (status != FrameStatus::Ok) return 0;
        const auto n = static_cast<size_t>(job.GetLength());
        if (buffer && n <= capacity) std::memcpy(buffer, job.GetString(), n);
        r = OPOS_SUCCESS;
        return n;
    } catch (...) {
        // Whatever was thrown, the caller sees the out-of-memory reason, which replaces any code
        // stored earlier.
        r = OPOS_E_FAILURE;
        why = TOLVARIC_FRAME_NO_MEMORY;
        return 0;
    }
}

TOLVARIC_ENTRY const char* TOLVARIC_CALL tolvaric_frame_reason_text(long reason) {
    if (reason == TOLVARIC_FRAME_BAD_ARGUMENT) return "a null object or pointer, or an unknown preset";
    if (reason == TOLVARIC_FRAME_NO_MEMORY) return "memory ran out";
    // Tested by name ahead of the range check, which admits only 0 to JobTooLarge and guards the
    // cast in the last line.
    if (reason == TOLVARIC_FRAME_TWO_INKS) return tolvaric::FrameStatusText(FrameStatus::TwoInksNeedGraphics);
    if (reason < 0 || reason > static_cast<long>(FrameStatus::JobTooLarge)) return "not a framing reason code";
    return tolvaric::FrameStatusText(static_cast<FrameStatus>(reason));
}

}  // extern "C"
