// The work of rastertotolvaric apart from the system: raster pages in,
// printer bytes out. A page is dithered with the picture library, its
// blank tail dropped down to the bottom margin, padded or centred to the
// head and framed; bytes leave band by band so that a cancelled job stops
// between two image commands, never inside one.
#ifndef TOLVARIC_CUPS_FILTER_H
#define TOLVARIC_CUPS_FILTER_H

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <tolvaric/Framing.h>
#include <tolvaric/Image.h>

namespace cupsfilter {

// The fields of a raster page header that the filter reads.
struct PageHeader {
    unsigned width = 0;           // dots across
    unsigned height = 0;          // rows
    unsigned bitsPerColor = 0;
    unsigned bitsPerPixel = 0;
    unsigned bytesPerLine = 0;
    int colorOrder = 0;
    int colorSpace = 0;
    unsigned dpi[2] = {0, 0};
    int cutMedia = 0;
    unsigned integers[16] = {};
    float reals[16] = {};
};

// Raster colour spaces taken.
constexpr int kSpaceW = 0, kSpaceK = 3, kSpaceSGray = 18;

// What the filter talks to: the printer's byte stream, the CUPS log, and
// whether the job was cancelled.
class Host {
public:
    virtual ~Host() = default;
    virtual bool Write(const char* bytes, size_t count) = 0;  // false when the printer side is gone
    virtual void Log(const char* level, const std::string& text) = 0;  // "ERROR", "WARNING", "INFO", "DEBUG"
    virtual void PageDone(long page, long copies) = 0;  // page accounting
    virtual bool Cancelled() = 0;
};

struct PageSettings {
    tolvaric::image::Dither dither = tolvaric::image::Dither::FloydSteinberg;
    double gamma = 1;
    double brightness = 0;
    int threshold = 128;
    tolvaric::FramePreset preset = tolvaric::FramePreset::Raster;
    long maxBandBytes = 4096;
    double marginMm = 3;
    int cut = 2;  // the header's CutMedia: 0 never, 2 after the job, 4 after each page
};

// Settings from a page's header; a value out of range is logged once and
// its default used.
PageSettings ReadSettings(const PageHeader& header, Host& host, std::set<std::string>& warned);

// Why a page cannot be printed, or "" when it can.
std::string PageProblem(const PageHeader& header, std::uint64_t pixelCap);

// Warnings for options given on the command line (name=value pairs) whose
// value is none of the PPD's choices.
void CheckOptionValues(const std::vector<std::pair<std::string, std::string>>& options, Host& host);

enum class Outcome { Ok, Failed, Cancelled };

class Job {
public:
    // headDots 0: the page's own width is the head's.
    Job(Host& host, long headDots, long copies);

    // Begins a page; false (logged) when it cannot be printed.
    bool StartPage(const PageHeader& header);
    // Room for one row of the page as read (bytesPerLine bytes).
    std::uint8_t* Row() { return row_.data(); }
    // Takes the row in Row() as row `y`.
    void TakeRow(unsigned y);
    Outcome FinishPage();
    // The other copies and the job's end.
    Outcome Finish();

    long pages() const { return page_; }

private:
    Outcome Emit(const std::string& bytes);
    Outcome EmitPage(const std::string& init, const CString& job, const CStringArray& bands, long headerBytes,
                     long endBytes);

    Host& host_;
    long headDots_;
    long copies_;
    long page_ = 0;
    bool started_ = false;   // the initialise bytes went out
    int lastCut_ = 2;
    PageHeader header_;
    PageSettings settings_;
    std::set<std::string> warned_;
    std::vector<std::uint8_t> row_;
    std::vector<std::uint8_t> grey_;  // the page's grey levels, rows top first
    std::vector<std::vector<std::string>> kept_;  // each page's pieces, for the other copies
};

}  // namespace cupsfilter

#endif
