// From a picture to a print job in one pass: rows from the decoder are laid
// over the background, fitted, turned grey, toned and dithered a strip at a
// time, and each strip of dots becomes a small BMP whose bands the core's
// conversion makes, so that the job has the bytes of prepare, load and
// frame without the whole picture ever being held.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>

#include "base/BmpLayout.h"
#include "image/Decode.h"
#include "image/Steps.h"
#include "platform/File.h"
#include "tolvaric/PtrTransBitmap.h"

namespace tolvaric {
namespace image {
namespace {

// Rows a strip holds at least, rounded up to whole bands.
constexpr std::uint32_t kStripRows = 256;

class Road final : public platform::RowSink, public RowResampler::Out {
public:
    Road(const Options& o, const FrameOptions& f, JobReport& report) : o_(o), frame_(f), report_(report) {}

    Error error = Error::None;

    // Refused by the cap at `pixels`.
    bool TooLarge(std::uint64_t pixels) { return Fail(TooLargeFor(pixels, o_, &report_.detail)); }

    // The size of the rows that come (after rotation, perhaps decoded at a
    // reduced scale) and the full size that fitting goes by.
    bool Setup(std::uint32_t width, std::uint32_t height, std::uint32_t fullWidth, std::uint32_t fullHeight);
    // Setup, then RGBA rows (unturned) or RGB rows.
    bool TakesFewerChannels() const override { return true; }
    bool Start(std::uint32_t width, std::uint32_t height, int channels) override {
        channels_ = channels;
        return Setup(width, height, fullW_, fullH_);
    }
    bool Rows(const std::uint8_t* pixels, std::uint32_t count) override;
    bool RgbRows(const std::uint8_t* rgb, std::uint32_t count);
    // Setup's full size for Start.
    void Full(std::uint32_t width, std::uint32_t height) {
        fullW_ = width;
        fullH_ = height;
    }
    // After the last row: the job; or, after a counting pass, nothing, and
    // SecondPass() true: the rows are wanted again by a road forced to the
    // dots chosen.
    bool Finish(CString& job);
    bool SecondPass() const { return secondPass_; }
    void Force(const Road& counted) {
        forced_ = true;
        dither_ = counted.dither_;
        level_ = counted.level_;
    }

private:
    void Refuse(std::uint64_t pixels) {
        refused_ = true;
        refusedAt_ = pixels;
    }
    bool Drain(std::uint32_t count) {
        if (error != Error::None) return false;
        if (count > inH_ - inRows_) return Fail(Error::Corrupt);
        inRows_ += count;
        return true;
    }
    void Row(const std::uint8_t* rgb) override;  // a fitted row
    void Toned(std::uint8_t* grey);               // its grey levels, written in place
    void Dither(std::uint32_t rows);
    void Emit(std::uint32_t rows);
    bool Fail(Error e) {
        if (error == Error::None) error = e;
        return false;
    }
    void DitherStrip(const Plane& strip, image::Dither dither, int level);
    template <class Step>
    bool Guard(Step step) {
        if (error != Error::None) return false;
        try {
            step();
        } catch (const std::bad_alloc&) {
            return Fail(Error::OutOfMemory);
        } catch (const std::length_error&) {
            return Fail(Error::OutOfMemory);
        }
        return error == Error::None;
    }

    const Options& o_;
    const FrameOptions& frame_;
    JobReport& report_;
    std::uint32_t fullW_ = 0, fullH_ = 0;
    int channels_ = 4;

    std::uint32_t inW_ = 0, inH_ = 0, inRows_ = 0;
    // Too large once fitted or padded: refused only after every row has
    // come, as prepare refuses it after decoding, so that a damaged picture
    // is refused as damaged on both roads. Its rows are counted, not kept.
    bool refused_ = false;
    std::uint64_t refusedAt_ = 0;
    Fitted fit_;
    std::unique_ptr<RowResampler> resampler_;
    std::vector<std::uint8_t> rgbRow_;
    std::uint8_t table_[256];
    bool toned_ = false;
    bool whole_ = false;  // Otsu, the auto dots and two inks hold the fitted picture
    // Otsu and the auto dots on a large picture: a first pass only counts
    // the grey levels, and a second makes the dots chosen from them.
    bool counting_ = false, secondPass_ = false, forced_ = false;
    std::uint64_t histogram_[256] = {};
    image::Dither dither_ = image::Dither::FloydSteinberg;  // the dots made
    int level_ = 128;                                      // the threshold's level

    std::uint32_t outWidth_ = 0, x0_ = 0;
    FramePlan plan_;
    FrameOptions stripFrame_;
    bool twoPlanes_ = false;      // graphics with an ink: each strip gives black bands, then the ink's
    CStringArray bands_, inkBands_;
    std::uint32_t stripRows_ = 0, filled_ = 0, y0_ = 0, done_ = 0;
    Plane grey_;            // a strip, or the whole (Otsu)
    RgbImage colours_;      // two inks: the whole
    DiffusionState diffusion_;
    BmpFrame strip_;
    std::uint32_t stripStride_ = 0, offBits_ = 0;
    CPtrTransBitmap bitmap_;
};

bool Road::Setup(std::uint32_t width, std::uint32_t height, std::uint32_t fullWidth, std::uint32_t fullHeight) {
    return Guard([&] {
        if (width == 0 || height == 0) return void(Fail(Error::Corrupt));
        if (static_cast<std::uint64_t>(width) * height > PixelCapOf(o_))
            return void(TooLarge(static_cast<std::uint64_t>(width) * height));
        inW_ = width;
        inH_ = height;
        if (FittedSize(o_, fullWidth ? fullWidth : width, fullHeight ? fullHeight : height, fit_) != Error::None)
            return Refuse(static_cast<std::uint64_t>(fit_.width) * fit_.height);
        if (fit_.width > 65535) return void(Fail(Error::TooLarge));  // as Prepare: wider than a BMP row the core takes
        if (fit_.width != width || fit_.height != height)
            resampler_.reset(new RowResampler(width, height, fit_.width, fit_.height));
        rgbRow_.resize(static_cast<std::size_t>(width) * 3);

        const PaperLayout layout = LayoutOf(fit_.width, o_);
        x0_ = layout.x0;
        outWidth_ = layout.outWidth;
        // As Prepare refuses it: the padded picture past the cap.
        const std::uint64_t padded = static_cast<std::uint64_t>(outWidth_) * fit_.height;
        if (padded > PixelCapOf(o_)) return Refuse(padded);
        report_.width = static_cast<long>(outWidth_);
        report_.height = static_cast<long>(fit_.height);
        toned_ = ToneTable(o_.brightness, o_.contrast, o_.gamma, table_);

        const FrameStatus planned = PlanFrame(static_cast<long>(outWidth_), static_cast<long>(fit_.height), frame_, plan_);
        if (planned != FrameStatus::Ok) {
            report_.frame = planned;
            return void(Fail(Error::FrameRefused));
        }
        stripFrame_ = frame_;
        stripFrame_.jobPrefix.Empty();
        stripFrame_.jobSuffix.Empty();
        twoPlanes_ = frame_.preset == FramePreset::Graphics && frame_.ink != -1;

        // Whole bands, and whole strips of the diffusion kernels where the
        // bands are short.
        const auto band = static_cast<std::uint32_t>(plan_.rowsPerBand);
        std::uint32_t unit = band;
        while (unit % kDiffusionStrip != 0 && unit < kStripRows) unit += band;
        diffusion_.kernelStrips = unit % kDiffusionStrip == 0;
        stripRows_ = unit >= kStripRows ? unit : (kStripRows + unit - 1) / unit * unit;
        if (stripRows_ > fit_.height) stripRows_ = fit_.height;
        const int bits = o_.twoColour ? 8 : 1;
        if (o_.twoColour) MakeBmp(outWidth_, stripRows_, 8, {{255, 255, 255}, {0, 0, 0}, o_.ink}, o_.dpi, strip_);
        else MakeBmp(outWidth_, stripRows_, 1, {{255, 255, 255}, {0, 0, 0}}, o_.dpi, strip_);
        stripStride_ = (outWidth_ * bits + 31) / 32 * 4;
        offBits_ = le::ReadU32(strip_.file.data() + bmp::kOffOffBits);
        strip_.rows.x0 = x0_;

        if (!forced_) {
            dither_ = o_.dither;
            level_ = o_.threshold;
        }
        whole_ = o_.twoColour || (!forced_ && (dither_ == image::Dither::Otsu || dither_ == image::Dither::Auto));
        // A grey plane past this is counted in a first pass rather than held.
        constexpr std::uint64_t kHeldGrey = std::uint64_t{8} << 20;
        counting_ = whole_ && !o_.twoColour && static_cast<std::uint64_t>(fit_.width) * fit_.height > kHeldGrey;
        if (counting_) whole_ = false;
        if (o_.twoColour) {
            colours_.width = fit_.width;
            colours_.height = fit_.height;
            colours_.pixels.resize(static_cast<std::size_t>(fit_.width) * fit_.height * 3);
        } else {
            grey_.width = fit_.width;
            grey_.height = whole_ ? fit_.height : counting_ ? 1 : stripRows_;
            grey_.pixels.resize(static_cast<std::size_t>(fit_.width) * grey_.height);
        }
    });
}

bool Road::Rows(const std::uint8_t* pixels, std::uint32_t count) {
    if (refused_) return Drain(count);
    if (channels_ == 3) return RgbRows(pixels, count);
    return Guard([&] {
        const std::size_t w = inW_;
        for (std::uint32_t r = 0; r < count && error == Error::None; ++r) {
            const std::uint8_t* p = pixels + r * w * static_cast<std::size_t>(channels_);
            if (channels_ == 4) {
                CompositeRun(p, w, o_.background, rgbRow_.data());
            } else if (!resampler_ && !o_.twoColour) {
                // Grey as it is: the grey of (g, g, g) is g.
                if (inRows_++ >= inH_) return void(Fail(Error::Corrupt));
                if (done_ >= fit_.height) continue;
                std::uint8_t* g = grey_.pixels.data() + (whole_ ? done_ : filled_) * w;
                std::memcpy(g, p, w);
                Toned(g);
                continue;
            } else {
                for (std::size_t x = 0; x < w; ++x) rgbRow_[3 * x] = rgbRow_[3 * x + 1] = rgbRow_[3 * x + 2] = p[x];
            }
            RgbRows(rgbRow_.data(), 1);
        }
    });
}

bool Road::RgbRows(const std::uint8_t* rgb, std::uint32_t count) {
    if (refused_) return Drain(count);
    return Guard([&] {
        for (std::uint32_t r = 0; r < count && error == Error::None; ++r) {
            if (inRows_++ >= inH_) return void(Fail(Error::Corrupt));
            const std::uint8_t* row = rgb + static_cast<std::size_t>(r) * inW_ * 3;
            if (resampler_) resampler_->Push(row, *this);
            else Row(row);
        }
    });
}

void Road::Row(const std::uint8_t* rgb) {
    if (done_ >= fit_.height) return;
    const std::size_t w = fit_.width;
    if (o_.twoColour) {
        std::memcpy(colours_.pixels.data() + done_ * w * 3, rgb, w * 3);
        if (toned_) ApplyTable(table_, colours_.pixels.data() + done_ * w * 3, w * 3);
        ++done_;
        return;
    }
    std::uint8_t* g = grey_.pixels.data() + (whole_ ? done_ : filled_) * w;
    Grey(rgb, w, g);
    Toned(g);
}

void Road::Toned(std::uint8_t* g) {
    if (toned_) ApplyTable(table_, g, fit_.width);
    ++done_;
    if (counting_) {
        for (std::uint32_t x = 0; x < fit_.width; ++x) ++histogram_[g[x]];
        return;
    }
    if (whole_) return;
    if (++filled_ == stripRows_) {
        Dither(filled_);
        filled_ = 0;
    }
}

// Dots for the strip in grey_ (one ink, neither Otsu nor auto), then its bands.
void Road::Dither(std::uint32_t rows) {
    const std::uint32_t height = grey_.height;
    grey_.height = rows;
    DitherStrip(grey_, dither_, level_);
    grey_.height = height;
    Emit(rows);
}

// The strip's dots into the strip BMP; `level` is the threshold's.
void Road::DitherStrip(const Plane& strip, image::Dither dither, int level) {
    std::memset(strip_.file.data() + offBits_, 0, static_cast<std::size_t>(stripStride_) * stripRows_);
    switch (dither) {
    case image::Dither::Threshold:
    case image::Dither::Otsu: Threshold(strip, level, strip_.rows); break;
    case image::Dither::Bayer4: Ordered(strip, 4, strip_.rows, y0_); break;
    case image::Dither::Bayer8: Ordered(strip, 8, strip_.rows, y0_); break;
    default: DiffuseRows(strip, dither, o_.serpentine, y0_, diffusion_, strip_.rows); break;
    }
}

// The strip's first `rows` rows, as a BMP of its own, to bands.
void Road::Emit(std::uint32_t rows) {
    std::uint8_t* f = strip_.file.data();
    const std::uint32_t bits = stripStride_ * rows;
    // Bottom-up: a shorter strip's rows are the last ones of the buffer.
    if (rows < stripRows_)
        std::memmove(f + offBits_, f + offBits_ + static_cast<std::size_t>(stripRows_ - rows) * stripStride_, bits);
    le::WriteU32(f + bmp::kOffFileSize, offBits_ + bits);
    std::uint8_t* h = f + bmp::kFileHeaderSize;
    le::WriteU32(h + bmp::kOffHeight, rows);
    le::WriteU32(h + bmp::kOffSizeImage, bits);
    long extended = 0;
    if (bitmap_.SetBitmap(reinterpret_cast<const char*>(f), static_cast<long>(offBits_ + bits), extended) != OPOS_SUCCESS) {
        report_.frame = FrameStatus::ConversionFailed;
        Fail(Error::FrameRefused);
        return;
    }
    CString unused;
    CStringArray made;
    long result = OPOS_SUCCESS;
    const FrameStatus status = FrameJob(bitmap_, stripFrame_, unused, &made, &result);
    if (status != FrameStatus::Ok) {
        report_.frame = status;
        report_.conversionResult = result;
        Fail(Error::FrameRefused);
        return;
    }
    // Two planes: the strip's black bands, then as many of the ink's.
    const int black = twoPlanes_ ? made.GetSize() / 2 : made.GetSize();
    for (int b = 0; b < made.GetSize(); ++b) (b < black ? bands_ : inkBands_).Add(made[b]);
    y0_ += rows;
}

bool Road::Finish(CString& job) {
    if (refused_ && error == Error::None)
        return inRows_ != inH_ ? Fail(Error::Corrupt) : TooLarge(refusedAt_);
    if (!Guard([&] {
            if (inRows_ != inH_ || done_ != fit_.height) return void(Fail(Error::Corrupt));
            if (counting_) {
                const std::uint64_t count = static_cast<std::uint64_t>(fit_.width) * fit_.height;
                if (dither_ == image::Dither::Auto) dither_ = AutoChoice(FewTonesShareOf(histogram_, count), &report_.detail);
                if (dither_ == image::Dither::Otsu) level_ = OtsuLevelOf(histogram_, count) + 1;
                secondPass_ = true;
                return;
            }
            if (o_.twoColour) {
                // The fitted picture whole, into one 8-bit plane cut into strips.
                const image::Dither dither = TwoInkDither(colours_, o_, &report_.detail);
                const std::size_t stride = stripStride_;
                std::vector<std::uint8_t> dots(stride * fit_.height);
                DotRows all{dots.data(), static_cast<std::ptrdiff_t>(stride), x0_};
                TwoInkDots(colours_, o_, dither, all);
                RgbImage().pixels.swap(colours_.pixels);
                for (std::uint32_t y = 0; y < fit_.height && error == Error::None; y += stripRows_) {
                    const std::uint32_t rows = std::min(stripRows_, fit_.height - y);
                    for (std::uint32_t r = 0; r < rows; ++r)
                        std::memcpy(strip_.rows.Row(r), dots.data() + (y + r) * stride, stride);
                    Emit(rows);
                }
            } else if (whole_) {
                // Otsu's level, or the auto choice, from the whole grey plane.
                const image::Dither dither = ChosenDither(o_, grey_.pixels.data(), grey_.pixels.size(), &report_.detail);
                const int level = dither == image::Dither::Otsu ? OtsuLevel(grey_) + 1 : o_.threshold;
                Plane strip;
                strip.width = fit_.width;
                for (std::uint32_t y = 0; y < fit_.height && error == Error::None; y += stripRows_) {
                    const std::uint32_t rows = std::min(stripRows_, fit_.height - y);
                    const std::uint8_t* from = grey_.pixels.data() + static_cast<std::size_t>(y) * fit_.width;
                    strip.height = rows;
                    strip.pixels.assign(from, from + static_cast<std::size_t>(rows) * fit_.width);
                    DitherStrip(strip, dither, level);
                    Emit(rows);
                }
            } else if (filled_) {
                Dither(filled_);
                filled_ = 0;
            }
            if (error != Error::None) return;
            CString made;
            const FrameStatus status = FrameBands(bands_, inkBands_, frame_, plan_, made);
            if (status != FrameStatus::Ok) {
                report_.frame = status;
                return void(Fail(Error::FrameRefused));
            }
            job = std::move(made);
        }))
        return false;
    return true;
}

// The turned road: the picture whole, composited and rotated, then its rows.
Error Turned(const RgbImage& rgb, Road& road, std::uint32_t fullWidth, std::uint32_t fullHeight) {
    if (!road.Setup(rgb.width, rgb.height, fullWidth, fullHeight)) return road.error;
    road.RgbRows(rgb.pixels.data(), rgb.height);
    return road.error;
}

// Pictures above this many pixels may take a second thread.
constexpr std::uint64_t kThreadedPixels = 4000000;

// The decoder in the caller's thread, every later step in a second one:
// rows pass through a short queue of blocks, in order, so the job is the
// same bytes; the diffusion stays in one thread.
class Pipeline final : public platform::RowSink {
public:
    explicit Pipeline(Road& road) : road_(road) {}
    ~Pipeline() { Stop(); }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    bool outOfMemory = false;

    bool TakesFewerChannels() const override { return road_.TakesFewerChannels(); }
    bool Start(std::uint32_t width, std::uint32_t height, int channels) override {
        if (!road_.Start(width, height, channels)) return false;
        rowBytes_ = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
        try {
            worker_ = std::thread([this] { Run(); });
        } catch (const std::exception&) {
            alone_ = true;  // no second thread to be had: the rows go straight on
        }
        return true;
    }
    bool Rows(const std::uint8_t* pixels, std::uint32_t count) override {
        if (alone_) return road_.Rows(pixels, count);
        Block block;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return failed_ || queued_.size() < kDepth; });
            if (failed_) return false;
            if (!spare_.empty()) {
                block = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        try {
            block.rows.assign(pixels, pixels + count * rowBytes_);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            return false;
        }
        block.count = count;
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.push_back(std::move(block));
        changed_.notify_all();
        return true;
    }
    // After the decoder: every queued row taken, the thread ended.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
            changed_.notify_all();
        }
        if (worker_.joinable()) worker_.join();
    }

private:
    static constexpr std::size_t kDepth = 8;
    struct Block {
        std::vector<std::uint8_t> rows;
        std::uint32_t count = 0;
    };
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return ended_ || !queued_.empty(); });
            if (queued_.empty()) return;
            Block block = std::move(queued_.front());
            queued_.pop_front();
            changed_.notify_all();
            lock.unlock();
            const bool ok = road_.Rows(block.rows.data(), block.count);
            lock.lock();
            spare_.push_back(std::move(block));
            if (!ok) {
                failed_ = true;
                queued_.clear();
                changed_.notify_all();
                return;
            }
        }
    }

    Road& road_;
    std::size_t rowBytes_ = 0;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> queued_;
    std::vector<Block> spare_;
    bool ended_ = false, failed_ = false, alone_ = false;
};

// Runs `feed` (the rows, from Start on) into a road, and again into a
// second one when the first only counted the grey levels.
template <class Feed>
Error Drive(const Options& o, const FrameOptions& f, JobReport& report, CString& job, Feed feed) {
    Road road(o, f, report);
    Error e = feed(road);
    if (e != Error::None) return e;
    if (!road.Finish(job)) return road.error;
    if (!road.SecondPass()) return Error::None;
    Road again(o, f, report);
    again.Force(road);
    e = feed(again);
    if (e != Error::None) return e;
    return again.Finish(job) ? Error::None : again.error;
}

Error JobFromMemory(const std::uint8_t* data, std::size_t length, const Options& o, const FrameOptions& f,
                    const JobOptions& more, JobReport& report, CString& job) {
    const Sniffed s = Sniff(data, length);
    if (s.error != Error::None) return s.error;
    if (s.kind == Kind::Bmp) {
        Picture picture;
        const Error e = DecodeBmp(data, length, PixelCapOf(o), picture);
        if (e == Error::TooLarge) report.detail.cap = o.pixelCap;
        if (e != Error::None) return e;
        RgbImage rgb;
        CompositeRotated(picture, o.background, o.rotate, rgb);
        Picture().rgba.swap(picture.rgba);
        return Drive(o, f, report, job, [&](Road& road) { return Turned(rgb, road, 0, 0); });
    }
    if (static_cast<std::uint64_t>(s.width) * s.height > PixelCapOf(o))
        return TooLargeFor(static_cast<std::uint64_t>(s.width) * s.height, o, &report.detail);
    const bool swapsOrientation = s.orientation >= 5;
    const bool swapsRotation = o.rotate == 90 || o.rotate == 270;
    const int scale = s.kind == Kind::Jpeg ? DecodeScale(o, s.width, s.height, swapsOrientation != swapsRotation) : 1;
    const std::uint32_t w = swapsOrientation ? s.height : s.width, h = swapsOrientation ? s.width : s.height;
    if (o.rotate == 0 && s.orientation == 1) {
        return Drive(o, f, report, job, [&](Road& road) {
            road.Full(w, h);
            Error e;
            if (more.threads && static_cast<std::uint64_t>(s.width) * s.height > kThreadedPixels) {
                Pipeline pipeline(road);
                e = platform::DecodePictureRows(FormatOf(s.kind), data, length, s.width, s.height, scale, pipeline);
                pipeline.Stop();
                if (pipeline.outOfMemory) return Error::OutOfMemory;
            } else {
                e = platform::DecodePictureRows(FormatOf(s.kind), data, length, s.width, s.height, scale, road);
            }
            return road.error != Error::None ? road.error : e;
        });
    }
    Picture picture;
    const Error e = DecodeWhole(s, data, length, scale, picture);
    if (e != Error::None) return e;
    RgbImage rgb;
    CompositeRotated(picture, o.background, o.rotate, rgb);
    Picture().rgba.swap(picture.rgba);
    return Drive(o, f, report, job,
                 [&](Road& road) { return Turned(rgb, road, swapsRotation ? h : w, swapsRotation ? w : h); });
}

}  // namespace

Error PrepareJob(const Picture& picture, const Options& options, const FrameOptions& frame, CString& job,
                 JobReport* report, const JobOptions&) {  // pixels in memory: nothing to decode beside
    JobReport own;
    JobReport& r = report ? *report : own;
    r = JobReport();
    if (CheckOptions(options, &r.detail) != Error::None) return Error::BadOption;
    const std::uint64_t pixels = static_cast<std::uint64_t>(picture.width) * picture.height;
    if (picture.width == 0 || picture.height == 0 || picture.rgba.size() != pixels * 4) return Error::BadOption;
    if (pixels > PixelCapOf(options)) return TooLargeFor(pixels, options, &r.detail);
    return Guarded([&] {
        if (options.rotate != 0) {
            RgbImage rgb;
            CompositeRotated(picture, options.background, options.rotate, rgb);
            return Drive(options, frame, r, job, [&](Road& road) { return Turned(rgb, road, 0, 0); });
        }
        return Drive(options, frame, r, job, [&](Road& road) {
            if (!road.Setup(picture.width, picture.height, 0, 0)) return road.error;
            road.Rows(picture.rgba.data(), picture.height);
            return road.error;
        });
    });
}

Error PrepareJobMemory(const void* data, std::size_t length, const Options& options, const FrameOptions& frame,
                       CString& job, JobReport* report, const JobOptions& more) {
    JobReport own;
    JobReport& r = report ? *report : own;
    r = JobReport();
    if (CheckOptions(options, &r.detail) != Error::None) return Error::BadOption;
    if (!data && length) return Error::BadOption;
    return Guarded(
        [&] { return JobFromMemory(static_cast<const std::uint8_t*>(data), length, options, frame, more, r, job); });
}

Error PrepareJobFile(const char* path, const Options& options, const FrameOptions& frame, CString& job,
                     JobReport* report, const JobOptions& more) {
    if (report) *report = JobReport();
    if (!path) return Error::BadOption;
    if (CheckOptions(options, report ? &report->detail : nullptr) != Error::None) return Error::BadOption;
    return Guarded([&] {
        CString bytes;
        if (platform::ReadWholeFileUtf8(path, bytes) != platform::FileReadResult::Ok) return Error::CannotOpen;
        return PrepareJobMemory(bytes.GetString(), static_cast<std::size_t>(bytes.GetLength()), options, frame, job,
                                report, more);
    });
}

}  // namespace image
}  // namespace tolvaric
