// rastertotolvaric: the CUPS filter. Arguments `job user title copies
// options [file]`; raster from the file or standard input, printer bytes
// to standard output, messages for the CUPS log on standard error.
#include <cups/cups.h>
#include <cups/raster.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../Filter.h"

namespace {

// Set by the signal handler and read by the page and row loops. A volatile sig_atomic_t is a type
// that a handler may store to without a data race with the code it interrupts.
volatile sig_atomic_t g_cancelled = 0;

void OnTerm(int) { g_cancelled = 1; }

class CupsHost : public cupsfilter::Host {
public:
    // A single write may take only part of the buffer, so the loop moves on by what was taken
    // until nothing is left. A call broken off by a signal is repeated with the same bytes; any
    // other error, or a write that takes nothing, gives false. A count of 0 gives true without a
    // call.
    bool Write(const char* bytes, size_t count) override {
        while (count > 0) {
            const ssize_t n = ::write(1, bytes, count);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes += n;
            count -= static_cast<size_t>(n);
        }
        return true;
    }
    void Log(const char* level, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", level, text.c_str());
        std::fflush(stderr);
    }
    // CUPS reads "PAGE: number copies" on a filter's standard error for its page accounting, so
    // the wording is a protocol and not free text.
    void PageDone(long page, long copies) override {
        std::fprintf(stderr, "PAGE: %ld %ld\n", page, copies);
        std::fflush(stderr);
    }
    bool Cancelled() override { return g_cancelled != 0; }
};

// The head's dots from the PPD's *TolvaricHeadDots line; 0 when there is none.
long HeadDotsFromPpd(CupsHost& host) {
    // CUPS names the queue's PPD file in this variable. Unset or empty gives 0 without a warning;
    // a path that cannot be opened gives 0 with one.
    const char* path = std::getenv("PPD");
    if (!path || !*path) return 0;
    FILE* file = std::fopen(path, "r");
    if (!file) {
        host.Log("WARNING", std::string("cannot read the PPD ") + path + ": the page's own width is printed");
        return 0;
    }
    static const char key[] = "*TolvaricHeadDots:";
    char line[256];
    long dots = 0;
    while (std::fgets(line, sizeof line, file)) {
        // sizeof counts the closing NUL, so one is taken off here and below to compare and skip
        // just the keyword.
        if (std::strncmp(line, key, sizeof key - 1) != 0) continue;
        const char* p = line + sizeof key - 1;
        while (*p == ' ' || *p == '"') ++p;
        char* end = nullptr;
        // With *TolvaricHeadDots: "576" the loop above skips the space and the opening quote, and
        // strtol stops at the closing one, which gives 576.
        const long v = std::strtol(p, &end, 10);
        // A missing number, or one outside 1 to 65535, leaves dots at 0, the same answer as no
        // line at all. The first line with the keyword decides, since the loop ends after it
        // either way.
        if (end != p && v >= 1 && v <= 65535) dots = v;
        break;
    }
    std::fclose(file);
    return dots;
}

cupsfilter::PageHeader Fields(const cups_page_header2_t& h) {
    cupsfilter::PageHeader p;
    p.width = h.cupsWidth;
    p.height = h.cupsHeight;
    p.bitsPerColor = h.cupsBitsPerColor;
    p.bitsPerPixel = h.cupsBitsPerPixel;
    p.bytesPerLine = h.cupsBytesPerLine;
    p.colorOrder = h.cupsColorOrder;
    p.colorSpace = h.cupsColorSpace;
    p.dpi[0] = h.HWResolution[0];
    p.dpi[1] = h.HWResolution[1];
    p.cutMedia = h.CutMedia;
    // 16 is the length of cupsInteger and cupsReal in the CUPS version 2 page header.
    for (int i = 0; i < 16; ++i) {
        p.integers[i] = h.cupsInteger[i];
        p.reals[i] = h.cupsReal[i];
    }
    return p;
}

int Run(int argc, char** argv) {
    CupsHost host;
    // argc counts the program name: 6 means raster on standard input, 7 means a file name came
    // last.
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "Usage: %s job user title copies options [file]\n", argc > 0 ? argv[0] : "rastertotolvaric");
        return 1;
    }
    int fd = 0;
    if (argc == 7) {
        fd = ::open(argv[6], O_RDONLY);
        if (fd < 0) {
            host.Log("ERROR", std::string("cannot open ") + argv[6] + ": " + std::strerror(errno));
            return 1;
        }
    }
    char* end = nullptr;
    long copies = std::strtol(argv[4], &end, 10);
    // Text without digits, trailing characters and numbers out of range all end in one copy: "2x"
    // and "0" are both printed once. A number too large for long comes back as LONG_MAX, which the
    // upper limit catches.
    if (end == argv[4] || *end || copies < 1 || copies > 9999) {
        host.Log("WARNING", std::string("copies '") + argv[4] + "' is not 1 to 9999: printing one");
        copies = 1;
    }

    cups_option_t* parsed = nullptr;
    const int count = cupsParseOptions(argv[5], 0, &parsed);
    std::vector<std::pair<std::string, std::string>> options;
    // The names and values are copied into strings here because cupsFreeOptions releases the
    // parsed ones on the next line.
    for (int i = 0; i < count; ++i) options.emplace_back(parsed[i].name, parsed[i].value);
    cupsFreeOptions(count, parsed);
    cupsfilter::CheckOptionValues(options, host);

    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
    if (!raster) {
        host.Log("ERROR", "the input is not a CUPS raster stream");
        return 1;
    }
    cupsfilter::Job job(host, HeadDotsFromPpd(host), copies);
    cupsfilter::Outcome outcome = cupsfilter::Outcome::Ok;
    cups_page_header2_t header;
    bool any = false;
    // The flag is tested before the next header is read, so no further page starts after a cancel.
    // A header read that gives 0 ends the loop both at the end of the stream and on a damaged
    // header.
    while (outcome == cupsfilter::Outcome::Ok && !g_cancelled && cupsRasterReadHeader2(raster, &header)) {
        any = true;
        const cupsfilter::PageHeader fields = Fields(header);
        if (!job.StartPage(fields)) {
            outcome = cupsfilter::Outcome::Failed;
            break;
        }
        host.Log("INFO", "printing page " + std::to_string(job.pages()));
        for (unsigned y = 0; y < fields.height; ++y) {
            if (g_cancelled) break;
            // Each row is read straight into the job's own buffer and then handed over with
            // TakeRow. A count below bytesPerLine means that the stream stopped within the page.
            if (cupsRasterReadPixels(raster, job.Row(), fields.bytesPerLine) != fields.bytesPerLine) {
                // When the job was cancelled meanwhile, the short read is not reported as a broken
                // stream.
                if (g_cancelled) break;
                host.Log("ERROR", "page " + std::to_string(job.pages()) + ": the raster stream ends at row " +
                                      std::to_string(y) + " of " + std::to_string(fields.height) +
                                      "; the page is not printed");
                outcome = cupsfilter::Outcome::Failed;
                break;
            }
            job.TakeRow(y);
        }
        // The breaks above leave only the row loop, so this test keeps a page that was cut short
        // from being finished.
        if (outcome == cupsfilter::Outcome::Ok && !g_cancelled) outcome = job.FinishPage();
    }
    // A failure that came first is kept, so a job that failed and was then cancelled still ends
    // with status 1.
    if (g_cancelled && outcome == cupsfilter::Outcome::Ok) outcome = cupsfilter::Outcome::Cancelled;
    if (!any && outcome == cupsfilter::Outcome::Ok) {
        host.Log("ERROR", "the input is not a CUPS raster stream, or it holds no page");
        outcome = cupsfilter::Outcome::Failed;
    }
    // Reached with Ok only when every page read was finished; a failed or cancelled job skips the
    // closing step.
    if (outcome == cupsfilter::Outcome::Ok) outcome = job.Finish();
    cupsRasterClose(raster);
    if (fd != 0) ::close(fd);
    if (outcome == cupsfilter::Outcome::Cancelled) {
        host.Log("INFO", "the job was cancelled");
        return 0;
    }
    if (outcome == cupsfilter::Outcome::Failed) return 1;
    host.Log("INFO", "printed " + std::to_string(job.pages()) + " page" + (job.pages() == 1 ? "" : "s"));
    return 0;
}

}  // namespace

// Both signal settings are in place before Run opens or writes anything. A SIGTERM during the
// set-up only sets the flag, which Run then meets at its first loop test.
int main(int argc, char** argv) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnTerm;
    action.sa_flags = SA_RESTART;  // reads go on; the flag is looked at between rows and bands
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a closed printer side is a write failure, reported
    return Run(argc, argv);
}
