/*
 * Turns raster pages into printer bytes, one page at a time. For each page the caller runs
 * StartPage, fills Row() and calls TakeRow row by row, then calls FinishPage; Finish comes once,
 * after the last page. The rows gather as grey levels, become a 1-bit BMP in the picture library,
 * lose their blank tail and are framed, and EmitPage splits the framed bytes back into bands. Job
 * carries state from page to page: whether the printer has been initialised, the latest cut
 * setting, the warnings already given, and the sent pieces that Finish replays for further copies.
 */
#include "Filter.h"

#include <cstdio>
#include <new>

#include <tolvaric/PtrTransBitmap.h>

#include "Options.h"

namespace cupsfilter {
namespace {

using tolvaric::image::Dither;

// The literal also holds a terminating zero, so the code that sends it passes a length of 2.
const char kInitialise[] = "\x1b\x40";
// The last zero is part of the command, so its length has to come from sizeof and not from a
// string terminator.
const char kFeedCut[] = {'\x1d', '\x56', '\x42', '\x00'};
constexpr long kMinBandBytes = 256;
constexpr long kMaxBandBytes = 1L << 24;

std::string Cut() { return std::string(kFeedCut, sizeof kFeedCut); }

// BMP fields are little-endian and need not be aligned, so they are put together byte by byte.
// Each byte is widened to unsigned first: a top byte of 0x80 or more shifted by 24 would not fit a
// signed int.
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The prepared BMP (40-byte header, bottom-up 1-bit rows) cut to its top
// `rows` rows.
void KeepTopRows(std::vector<std::uint8_t>& bmp, std::uint32_t rows) {
    // Needs rows <= height, as the unsigned subtraction below would wrap otherwise; FinishPage
    // caps the count before calling.
    const std::uint32_t offset = Le32(&bmp[10]);
    const std::uint32_t width = Le32(&bmp[18]);
    const std::uint32_t height = Le32(&bmp[22]);
    // BMP rows are padded to whole 32-bit words: 576 dots take 72 bytes, 577 take 76.
    const std::uint32_t stride = (width + 31) / 32 * 4;
    // Bottom-up: the top rows are the last ones of the data.
    const std::size_t from = offset + static_cast<std::size_t>(height - rows) * stride;
    // With 400 rows of 72 bytes and 150 to keep, the 250 * 72 = 18000 bytes right after the
    // headers go, which are the bottom of the page.
    bmp.erase(bmp.begin() + static_cast<std::ptrdiff_t>(offset), bmp.begin() + static_cast<std::ptrdiff_t>(from));
    // File size, height and image size must follow the cut, or the header would describe rows that
    // are gone.
    PutLe32(&bmp[2], static_cast<std::uint32_t>(bmp.size()));
    PutLe32(&bmp[22], rows);
    PutLe32(&bmp[34], rows * stride);
}

// Rows down to the last one holding a dot (0 for a blank page).
std::uint32_t InkedRows(const std::vector<std::uint8_t>& bmp) {
    const std::uint32_t offset = Le32(&bmp[10]);
    const std::uint32_t width = Le32(&bmp[18]);
    const std::uint32_t height = Le32(&bmp[22]);
    const std::uint32_t stride = (width + 31) / 32 * 4;
    // Padding bits are white (0), so whole bytes can be tested.
    for (std::uint32_t i = 0; i < height; ++i) {  // i-th row of the data: row height-1-i from the top
        // The data starts with the bottom row, so the first row found with a dot is the lowest
        // inked one and the search can stop there. In a page of 400 rows, a first hit at i = 250
        // gives 150.
        const std::uint8_t* row = &bmp[offset + static_cast<std::size_t>(i) * stride];
        for (std::uint32_t b = 0; b < stride; ++b)
            if (row[b]) return height - i;
    }
    return 0;
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

// Starts from the defaults of PageSettings, so a branch that only warns leaves the default in
// place.
PageSettings ReadSettings(const PageHeader& h, Host& host, std::set<std::string>& warned) {
    PageSettings s;
    // The set belongs to the caller and outlives the page, so the same text is logged once a job,
    // while another bad value of the same option is still reported.
    auto warn = [&](const std::string& text) {
        if (warned.insert(text).second) host.Log("WARNING", text);
    };
    const unsigned dither = h.integers[0];
    // Indexed by DitherValue, so the order must match that enum; 0 (no choice made) and 5 both
    // give FloydSteinberg.
    static const Dither dithers[] = {Dither::FloydSteinberg, Dither::Threshold, Dither::Otsu,          Dither::Bayer4,
                                     Dither::Bayer8,         Dither::FloydSteinberg, Dither::Atkinson};
    if (dither < sizeof dithers / sizeof dithers[0]) s.dither = dithers[dither];
    else warn("unknown Dither value " + std::to_string(dither) + ": using FloydSteinberg");

    const float gamma = h.reals[0];
    // A NaN fails both comparisons and ends in the warning, so it never reaches the picture
    // library.
    if (gamma == 0) s.gamma = 1;
    else if (gamma >= 0.1f && gamma <= 10) s.gamma = gamma;
    else warn("unknown Gamma value " + Number(gamma) + ": using 1.0");

    const unsigned brightness = h.integers[1];
    if (brightness == 0) s.brightness = 0;
    else if (brightness >= 1000 - 255 && brightness <= 1000 + 255) s.brightness = static_cast<double>(brightness) - 1000;
    else warn("unknown Brightness value " + std::to_string(brightness) + ": using 0");

    const unsigned threshold = h.integers[2];
    if (threshold == 0) s.threshold = 128;
    else if (threshold <= 256) s.threshold = static_cast<int>(threshold);
    else warn("unknown Threshold value " + std::to_string(threshold) + ": using 128");

    const unsigned frame = h.integers[3];
    // 0 and kFrameRaster match no branch and keep the Raster preset without a warning.
    if (frame == cupsopt::kFrameColumn) s.preset = tolvaric::FramePreset::Column;
    else if (frame == cupsopt::kFrameGraphics) s.preset = tolvaric::FramePreset::Graphics;
    else if (frame > cupsopt::kFrameGraphics) warn("unknown Frame value " + std::to_string(frame) + ": using Raster");

    const unsigned buffer = h.integers[4];
    if (buffer == 0) s.maxBandBytes = 4096;
    else if (buffer >= kMinBandBytes && buffer <= kMaxBandBytes) s.maxBandBytes = static_cast<long>(buffer);
    else warn("unknown BufferSize value " + std::to_string(buffer) + ": using 4096");

    const unsigned margin = h.integers[5];
    if (margin == 0) s.marginMm = 3;
    else if (margin <= 10001) s.marginMm = (margin - 1) / 10.0;
    else warn("unknown BottomMargin value " + std::to_string(margin) + ": using 3mm");

    // Unlike the integer fields, 0 is a choice of its own here: no cut.
    switch (h.cutMedia) {
    case cupsopt::kCutNone: s.cut = cupsopt::kCutNone; break;
    case cupsopt::kCutPage: s.cut = cupsopt::kCutPage; break;
    // The filter sees a single job, so these two finer moments are both treated as a cut after the
    // job.
    case 1:  // after each file
    case 3:  // after each set of copies
    case cupsopt::kCutJob: s.cut = cupsopt::kCutJob; break;
    default: warn("unknown CutMedia value " + std::to_string(h.cutMedia) + ": cutting after the job");
    }
    return s;
}

// The checks run in order and the first problem found is the one returned. TakeRow and the
// allocations in StartPage rely on the limits kept here.
std::string PageProblem(const PageHeader& h, std::uint64_t pixelCap) {
    const bool oneBit = h.bitsPerColor == 1 && h.bitsPerPixel == 1;
    const bool grey = h.bitsPerColor == 8 && h.bitsPerPixel == 8;
    if (!oneBit && !grey)
        return std::to_string(h.bitsPerPixel) + "-bit pixels of " + std::to_string(h.bitsPerColor) +
               "-bit colours are not printed: only 1-bit black and 8-bit grey pages are (choose the grey colour model)";
    if (h.colorSpace != kSpaceW && h.colorSpace != kSpaceK && h.colorSpace != kSpaceSGray)
        return "colour space " + std::to_string(h.colorSpace) +
               " is not printed: only black (3) and grey (0, 18) pages are (choose the grey colour model)";
    if (h.width == 0 || h.height == 0) return "the page has no dots (" + std::to_string(h.width) + " x " +
                                              std::to_string(h.height) + ")";
    if (h.width > 65535) return "the page is " + std::to_string(h.width) + " dots wide, more than 65535";
    // Worked out in 64 bits so that a large width or depth cannot wrap and slip past the check.
    const std::uint64_t bits = static_cast<std::uint64_t>(h.width) * h.bitsPerPixel;
    // TakeRow reads as many dots as the width says, so a shorter line would be read past its end:
    // 577 one-bit dots need 73 bytes. Longer lines are fine, their tail is ignored.
    if (h.bytesPerLine < (bits + 7) / 8)
        return "the header gives " + std::to_string(h.bytesPerLine) + " bytes a line for " +
               std::to_string(h.width) + " dots";
    const std::uint64_t pixels = static_cast<std::uint64_t>(h.width) * h.height;
    if (pixels > pixelCap)
        return "the page is " + std::to_string(h.width) + " x " + std::to_string(h.height) + " dots, more than the " +
               std::to_string(pixelCap) + " the picture library takes";
    return "";
}

// Only reports; no setting is changed here. Options that are not in the table are passed over in
// silence.
void CheckOptionValues(const std::vector<std::pair<std::string, std::string>>& options, Host& host) {
    for (const auto& o : options) {
        const cupsopt::Option* option = cupsopt::FindOption(o.first);
        if (!option || cupsopt::FindChoice(*option, o.second)) continue;
        host.Log("WARNING", "unknown value " + o.second + " for option " + o.first + ": using the default " +
                                option->defaultChoice);
    }
}

// The host is held by reference and must outlive the job.
Job::Job(Host& host, long headDots, long copies) : host_(host), headDots_(headDots), copies_(copies) {}

bool Job::StartPage(const PageHeader& header) {
    // Counted before the checks, so a refused page still has its number in the log and later pages
    // keep theirs.
    ++page_;
    const std::string problem = PageProblem(header, tolvaric::image::kDefaultPixelCap);
    if (!problem.empty()) {
        host_.Log("ERROR", "page " + std::to_string(page_) + ": " + problem);
        return false;
    }
    header_ = header;
    settings_ = ReadSettings(header, host_, warned_);
    try {
        row_.assign(header.bytesPerLine, 0);
        // Filled with white, so a row that is never handed to TakeRow prints nothing.
        grey_.assign(static_cast<std::size_t>(header.width) * header.height, 255);
    } catch (const std::bad_alloc&) {
        host_.Log("ERROR", "page " + std::to_string(page_) + ": not enough memory for " +
                               std::to_string(header.width) + " x " + std::to_string(header.height) + " dots");
        return false;
    }
    return true;
}

// Needs a page accepted by StartPage and y below its height; neither is checked here.
void Job::TakeRow(unsigned y) {
    std::uint8_t* out = &grey_[static_cast<std::size_t>(y) * header_.width];
    const bool oneBit = header_.bitsPerPixel == 1;
    // K: a set bit or a high value prints; W and sGray: 0 is black.
    const bool inkIsHigh = header_.colorSpace == kSpaceK;
    for (unsigned x = 0; x < header_.width; ++x) {
        if (oneBit) {
            // The leftmost dot is the highest bit: x = 10 is in byte 1, shifted down by 5.
            const bool set = (row_[x / 8] >> (7 - x % 8)) & 1;
            // Black comes from a set bit in K and from a clear bit in W or sGray; both end as grey
            // level 0.
            out[x] = set == inkIsHigh ? 0 : 255;
        } else {
            out[x] = inkIsHigh ? static_cast<std::uint8_t>(255 - row_[x]) : row_[x];
        }
    }
}

Outcome Job::FinishPage() {
    const std::string where = "page " + std::to_string(page_);
    tolvaric::image::Options o;
    const long head = headDots_ > 0 ? headDots_ : static_cast<long>(header_.width);
    o.paperWidth = head;
    o.align = tolvaric::image::Align::Centre;
    // Also the scale for the bottom margin further down, so a resolution outside 1 to 10000 is
    // replaced by 203.
    o.dpi = header_.dpi[1] >= 1 && header_.dpi[1] <= 10000 ? static_cast<long>(header_.dpi[1]) : 203;
    if (header_.bitsPerPixel == 1) {
        o.dither = Dither::Threshold;  // already black and white: keep every dot as it is
    } else {
        o.dither = settings_.dither;
        o.gamma = settings_.gamma;
        o.brightness = settings_.brightness;
        o.threshold = settings_.threshold;
    }
    std::vector<std::uint8_t> bmp;
    // The grey levels go to the picture library as they are, one byte a dot.
    const tolvaric::image::Error error = tolvaric::image::PreparePixels(
        grey_.data(), grey_.size(), 1, header_.width, header_.height, header_.width, o, bmp);
    // Assigning an empty vector gives the memory back before framing starts, which clear() would
    // not do. The next page has to go through StartPage to get a new buffer.
    grey_ = std::vector<std::uint8_t>();
    if (error != tolvaric::image::Error::None) {
        host_.Log("ERROR", where + ": the picture library refused it: " + tolvaric::image::ErrorText(error));
        return Outcome::Failed;
    }

    const long margin = cupsopt::MmToDots(settings_.marginMm, o.dpi);
    const std::uint32_t height = Le32(&bmp[22]);
    // At 203 dpi a 3 mm margin is 24 dots, so ink down to row 150 asks for 174 rows. The cap below
    // keeps the margin from reaching past the end of the page.
    const std::uint64_t wanted = static_cast<std::uint64_t>(InkedRows(bmp)) + static_cast<std::uint64_t>(margin);
    const std::uint32_t rows = wanted < height ? static_cast<std::uint32_t>(wanted) : height;
    host_.Log("DEBUG", where + ": " + std::to_string(header_.width) + " x " + std::to_string(header_.height) +
                           " dots, " + std::to_string(rows) + " rows printed on a head of " + std::to_string(head));

    std::string init;
    // started_ is set only once these bytes have gone out, so if this page fails before that, the
    // next one still sends them.
    if (!started_) init.assign(kInitialise, 2);
    CString job;
    CStringArray bands;
    long headerBytes = 0, endBytes = 0;
    // A blank page with no margin has no rows: nothing is framed, and only the initialise bytes
    // and a page cut, where due, are sent.
    if (rows > 0) {
        KeepTopRows(bmp, rows);
        CPtrTransBitmap bitmap;
        long extended = 0;
        const long loaded = bitmap.SetBitmap(reinterpret_cast<const char*>(bmp.data()), static_cast<long>(bmp.size()),
                                             extended);
        if (loaded != 0) {
            host_.Log("ERROR", where + ": the prepared page did not load (" + std::to_string(loaded) + ")");
            return Outcome::Failed;
        }
        tolvaric::FrameOptions f;
        f.preset = settings_.preset;
        f.rowsPerBand = 65535;  // the buffer decides
        f.maxBandBytes = settings_.maxBandBytes;
        tolvaric::FramePlan plan;
        // The plan is needed for the size of the band header, which EmitPage uses to find where
        // each band ends.
        tolvaric::FrameStatus status = tolvaric::PlanFrame(bitmap.GetWidth(), bitmap.GetHeight(), f, plan);
        if (status == tolvaric::FrameStatus::Ok) status = tolvaric::FrameJob(bitmap, f, job, &bands);
        if (status != tolvaric::FrameStatus::Ok) {
            host_.Log("ERROR", where + ": cannot frame it: " + tolvaric::FrameStatusText(status));
            return Outcome::Failed;
        }
        headerBytes = plan.headerBytes;
        endBytes = settings_.preset == tolvaric::FramePreset::Column ? 2 : 0;  // 1B 32
    }
    // Set before EmitPage, which reads it for the page cut; Finish later goes by the last page
    // that got this far.
    lastCut_ = settings_.cut;
    const Outcome out = EmitPage(init, job, bands, headerBytes, endBytes);
    // Only a page sent in full is counted.
    if (out == Outcome::Ok) host_.PageDone(page_, 1);
    return out;
}

Outcome Job::Emit(const std::string& bytes) {
    // Empty pieces are normal, such as a cut that is not wanted, and count as sent without
    // touching the host.
    if (bytes.empty()) return Outcome::Ok;
    if (!host_.Write(bytes.data(), bytes.size())) {
        host_.Log("ERROR", "the printer connection closed while page " + std::to_string(page_) + " was sent");
        return Outcome::Failed;
    }
    return Outcome::Ok;
}

Outcome Job::EmitPage(const std::string& init, const CString& job, const CStringArray& bands, long headerBytes,
                      long endBytes) {
    // The length is passed because image data may hold zero bytes.
    const std::string all(job.GetString(), static_cast<size_t>(job.GetLength()));
    size_t bandBytes = 0;
    // The band strings lack their command headers, so those are added to each. Say two bands of
    // 3000 and 1000 bytes with 8-byte headers: 4016 bytes. If the job is 4021 long and ends in 2
    // extra bytes, the first band starts at 3, and the pieces end at 3011 and 4019.
    for (int i = 0; i < bands.GetSize(); ++i) bandBytes += static_cast<size_t>(headerBytes + bands[i].GetLength());
    // Whatever precedes the first band (the column line spacing) goes with it.
    const size_t start = all.size() - bandBytes - static_cast<size_t>(endBytes);
    std::vector<std::string> pieces;
    if (Emit(init) != Outcome::Ok) return Outcome::Failed;
    started_ = true;
    size_t at = 0;
    for (int i = 0; i < bands.GetSize(); ++i) {
        // Asked before each band is sent, so what has already gone out ends on a whole command.
        // The pieces of a cancelled page are not kept for copies.
        if (host_.Cancelled()) {
            host_.Log("INFO", "cancelled: page " + std::to_string(page_) + " stopped after band " + std::to_string(i));
            return Outcome::Cancelled;
        }
        const size_t end = (i == 0 ? start : at) + static_cast<size_t>(headerBytes + bands[i].GetLength());
        const std::string piece = all.substr(at, end - at);
        if (Emit(piece) != Outcome::Ok) return Outcome::Failed;
        // Kept only when more copies follow, since this holds the whole job in memory.
        if (copies_ > 1) pieces.push_back(piece);
        at = end;
    }
    std::string rest = all.substr(at);
    // Joined to the last piece so that the replayed copies cut after this page too.
    if (lastCut_ == cupsopt::kCutPage) rest += Cut();
    if (Emit(rest) != Outcome::Ok) return Outcome::Failed;
    if (copies_ > 1) {
        pieces.push_back(std::move(rest));
        kept_.push_back(std::move(pieces));
    }
    return Outcome::Ok;
}

Outcome Job::Finish() {
    if (!started_) return Outcome::Ok;  // no page: nothing reaches the printer
    // Decided once and sent after every copy, the first included: three copies give three cuts.
    const std::string jobCut = lastCut_ == cupsopt::kCutJob ? Cut() : std::string();
    if (Emit(jobCut) != Outcome::Ok) return Outcome::Failed;
    // Collated: each further copy is the whole document again, cut as the first.
    for (long copy = 2; copy <= copies_; ++copy) {
        for (size_t p = 0; p < kept_.size(); ++p) {
            for (const std::string& piece : kept_[p]) {
                if (host_.Cancelled()) {
                    host_.Log("INFO", "cancelled: copy " + std::to_string(copy) + " stopped in page " +
                                          std::to_string(p + 1));
                    return Outcome::Cancelled;
                }
                if (Emit(piece) != Outcome::Ok) return Outcome::Failed;
            }
            // Each replayed page is counted as one more copy of it, once all its pieces are out.
            host_.PageDone(static_cast<long>(p) + 1, 1);
        }
        if (Emit(jobCut) != Outcome::Ok) return Outcome::Failed;
    }
    return Outcome::Ok;
}

}  // namespace cupsfilter
