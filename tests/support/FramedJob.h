// Reads a framed job back by its own header fields, independently of the
// library's framing code: any byte out of place makes it fail.
#ifndef TOLVARIC_TESTS_FRAMEDJOB_H
#define TOLVARIC_TESTS_FRAMEDJOB_H

#include <string>
#include <vector>

#include "tolvaric/Framing.h"

namespace testing_support {

// One band as parsed from the job: the two numbers its header states and the dot bytes that
// follow, whose count is worked out from those numbers.
struct FramedBand {
    long first = 0, second = 0;  // raster: bytes a row and rows; column: mode and columns
    std::string data;
};

struct FramedJob {
    std::vector<FramedBand> bands;
    int spacing = 0;  // column: the line spacing set at the start
};

// Resets `out` first, then fills it band by band, so a false return can leave the bands read
// before the mismatch.
inline bool ReadFramedJob(const std::string& job, const tolvaric::FrameOptions& o, FramedJob& out) {
    out = FramedJob();
    const std::string prefix(o.jobPrefix.GetString(), static_cast<size_t>(o.jobPrefix.GetLength()));
    const std::string suffix(o.jobSuffix.GetString(), static_cast<size_t>(o.jobSuffix.GetLength()));
    const bool raster = o.preset == tolvaric::FramePreset::Raster;
    // A column job has two more bytes, ESC 2, between its last band and the suffix.
    const size_t tail = suffix.size() + (raster ? 0 : 2);
    // The size test comes first so that the subtractions below cannot wrap and prefix and tail
    // cannot overlap.
    if (job.size() < prefix.size() + tail || job.compare(0, prefix.size(), prefix) != 0 ||
        job.compare(job.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const size_t end = job.size() - tail;
    size_t at = prefix.size();
    // Going through unsigned char keeps bytes from 0x80 up from turning negative.
    auto byte = [&job](size_t i) { return static_cast<long>(static_cast<unsigned char>(job[i])); };
    if (!raster) {
        if (end - at < 3 || job.compare(at, 2, "\x1B\x33") != 0 || job.compare(end, 2, "\x1B\x32") != 0) return false;
        out.spacing = static_cast<int>(byte(at + 2));
        at += 3;
    }
    while (at < end) {
        FramedBand band;
        size_t length;
        if (raster) {
            // The explicit length 4 keeps the final NUL, which a plain literal would lose.
            if (end - at < 8 || job.compare(at, 4, std::string("\x1D\x76\x30\x00", 4)) != 0) return false;
            // Low byte first: 0x2C, 0x01 gives 44 | 256 = 300.
            band.first = byte(at + 4) | byte(at + 5) << 8;
            band.second = byte(at + 6) | byte(at + 7) << 8;
            length = static_cast<size_t>(band.first) * static_cast<size_t>(band.second);
            at += 8;
        } else {
            if (end - at < 5 || job.compare(at, 2, "\x1B\x2A") != 0) return false;
            band.first = byte(at + 2);
            band.second = byte(at + 3) | byte(at + 4) << 8;
            if (band.first != 0 && band.first != 1 && band.first != 32 && band.first != 33) return false;
            // Modes 32 and 33 take three bytes a column, so 100 columns need 300.
            length = static_cast<size_t>(band.second) * (band.first >= 32 ? 3 : 1);
            at += 5;
        }
        // The extra byte is the line feed read after column data.
        if (end - at < length + (raster ? 0 : 1)) return false;
        band.data = job.substr(at, length);
        at += length;
        if (!raster && job[at++] != '\x0A') return false;
        out.bands.push_back(band);
    }
    return at == end && !out.bands.empty();
}

}  // namespace testing_support

#endif
