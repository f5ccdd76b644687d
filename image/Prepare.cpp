// The public interface: decoding, and the preparation steps in their order.
#include <cmath>
#include <new>
#include <stdexcept>
#include <utility>

#include "image/Decode.h"
#include "image/Steps.h"
#include "platform/File.h"

namespace tolvaric {
namespace image {
namespace {

constexpr long kMaxWidth = 65535;

bool Within(double v, double lo, double hi) { return v >= lo && v <= hi; }  // false for NaN

bool Valid(const Options& o) {
    if (o.rotate != 0 && o.rotate != 90 && o.rotate != 180 && o.rotate != 270) return false;
    if (o.width < 0 || o.width > kMaxWidth || o.paperWidth < 0 || o.paperWidth > kMaxWidth) return false;
    if (o.width != 0 && o.paperWidth != 0 && o.width > o.paperWidth) return false;
    if (o.align != Align::Left && o.align != Align::Centre && o.align != Align::Right) return false;
    if (!Within(o.brightness, -255, 255) || !Within(o.contrast, 0, 10) || !Within(o.gamma, 0.1, 10)) return false;
    if (o.dither < Dither::Threshold || o.dither > Dither::Atkinson) return false;
    if (o.threshold < 0 || o.threshold > 256) return false;
    if (o.pixelCap < 1 || o.dpi < 1 || o.dpi > 10000) return false;
    if (o.twoColour) {
        // An ink of white or black would make two palette entries one.
        const bool white = o.ink.r == 255 && o.ink.g == 255 && o.ink.b == 255;
        const bool black = o.ink.r == 0 && o.ink.g == 0 && o.ink.b == 0;
        if (white || black) return false;
    }
    return true;
}

// Runs `step`, turning a failed allocation into its code.
template <class Step>
Error Guarded(Step step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    } catch (const std::length_error&) {
        return Error::OutOfMemory;
    }
}

// `fullWidth` x `fullHeight`: the size after rotation of the picture before
// a reduced-scale decode (0: the picture's own), which fitting goes by.
Error PrepareDecoded(const Picture& picture, const Options& o, std::vector<std::uint8_t>& bmp,
                     std::uint32_t fullWidth = 0, std::uint32_t fullHeight = 0) {
    if (!Valid(o)) return Error::BadOption;
    const std::uint64_t pixels = static_cast<std::uint64_t>(picture.width) * picture.height;
    if (picture.width == 0 || picture.height == 0 || picture.rgba.size() != pixels * 4) return Error::BadOption;
    if (pixels > o.pixelCap) return Error::TooLarge;

    RgbImage rgb;
    CompositeRotated(picture, o.background, o.rotate, rgb);

    Fitted fit;
    const Error fitted = FitOf(o, fullWidth ? fullWidth : rgb.width, fullHeight ? fullHeight : rgb.height, fit);
    if (fitted != Error::None) return fitted;
    if (fit.width != rgb.width || fit.height != rgb.height) {
        RgbImage resampled;
        Resample(rgb, fit.width, fit.height, resampled);
        rgb = std::move(resampled);
    }

    const std::uint32_t paper =
        o.paperWidth > 0 && static_cast<std::uint32_t>(o.paperWidth) > rgb.width ? static_cast<std::uint32_t>(o.paperWidth)
                                                                                 : rgb.width;
    const std::uint32_t spare = paper - rgb.width;
    const std::uint32_t x0 = o.align == Align::Left ? 0 : o.align == Align::Right ? spare : spare / 2;
    const std::uint32_t outWidth = (paper + 7) / 8 * 8;  // whole bytes, white on the right

    std::uint8_t table[256];
    const bool toned = ToneTable(o.brightness, o.contrast, o.gamma, table);
    BmpFrame frame;
    if (o.twoColour) {
        if (toned) ApplyTable(table, rgb.pixels.data(), rgb.pixels.size());
        MakeBmp(outWidth, rgb.height, 8, {{255, 255, 255}, {0, 0, 0}, o.ink}, o.dpi, frame);
        frame.rows.x0 = x0;
        TwoColour(rgb, o.ink, o.dither, o.serpentine, frame.rows);
    } else {
        Plane grey;
        grey.width = rgb.width;
        grey.height = rgb.height;
        grey.pixels.resize(static_cast<std::size_t>(rgb.width) * rgb.height);
        Grey(rgb.pixels.data(), grey.pixels.size(), grey.pixels.data());
        RgbImage().pixels.swap(rgb.pixels);  // no longer needed
        if (toned) ApplyTable(table, grey.pixels.data(), grey.pixels.size());
        MakeBmp(outWidth, grey.height, 1, {{255, 255, 255}, {0, 0, 0}}, o.dpi, frame);
        frame.rows.x0 = x0;
        switch (o.dither) {
        case Dither::Threshold: Threshold(grey, o.threshold, frame.rows); break;
        case Dither::Otsu: Threshold(grey, OtsuLevel(grey) + 1, frame.rows); break;
        case Dither::Bayer4: Ordered(grey, 4, frame.rows); break;
        case Dither::Bayer8: Ordered(grey, 8, frame.rows); break;
        default: Diffuse(grey, o.dither, o.serpentine, frame.rows); break;
        }
    }
    bmp.swap(frame.file);
    return Error::None;
}

// A picture decoded at a reduced scale when fitting allows it; `full` gets
// the size that fitting goes by. None with an empty picture: the common
// road decodes it.
Error DecodeScaled(const std::uint8_t* data, std::size_t length, const Options& o, Picture& picture,
                   std::uint32_t& fullWidth, std::uint32_t& fullHeight);

}  // namespace

bool ValidOptions(const Options& o) { return Valid(o); }

Error FitOf(const Options& o, std::uint32_t width, std::uint32_t height, Fitted& fitted) {
    fitted.width = width;
    fitted.height = height;
    long fit = o.width;
    if (fit == 0 && o.paperWidth != 0 && width > static_cast<std::uint32_t>(o.paperWidth)) fit = o.paperWidth;
    if (fit != 0 && static_cast<std::uint32_t>(fit) != width) {
        const auto w = static_cast<std::uint32_t>(fit);
        const std::uint64_t scaled = (static_cast<std::uint64_t>(height) * w * 2 + width) / (2 * static_cast<std::uint64_t>(width));
        const std::uint64_t h = scaled ? scaled : 1;
        if (h * w > o.pixelCap || h > INT32_MAX) return Error::TooLarge;
        fitted.width = w;
        fitted.height = static_cast<std::uint32_t>(h);
    }
    if (fitted.width > static_cast<std::uint32_t>(kMaxWidth)) return Error::TooLarge;
    return Error::None;
}

int DecodeScale(const Options& o, std::uint32_t width, std::uint32_t height, bool turned) {
    if (width == 0 || height == 0) return 1;
    Fitted fit;
    if (FitOf(o, turned ? height : width, turned ? width : height, fit) != Error::None) return 1;
    const std::uint32_t needW = turned ? fit.height : fit.width, needH = turned ? fit.width : fit.height;
    for (int scale = 8; scale >= 2; scale /= 2) {
        const std::uint32_t w = (width + scale - 1) / scale, h = (height + scale - 1) / scale;
        if (w >= needW && h >= needH) return scale;
    }
    return 1;
}

namespace {

// Collects rows into a picture.
class Collect final : public platform::RowSink {
public:
    explicit Collect(Picture& picture) : picture_(picture) {}
    bool Start(std::uint32_t width, std::uint32_t height, int) override {
        picture_.width = width;
        picture_.height = height;
        try {
            picture_.rgba.resize(static_cast<std::size_t>(width) * height * 4);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            return false;
        }
        at_ = 0;
        return true;
    }
    bool Rows(const std::uint8_t* rgba, std::uint32_t count) override {
        const std::size_t bytes = static_cast<std::size_t>(count) * picture_.width * 4;
        if (bytes > picture_.rgba.size() - at_) return false;
        std::copy(rgba, rgba + bytes, picture_.rgba.begin() + static_cast<std::ptrdiff_t>(at_));
        at_ += bytes;
        return true;
    }
    bool outOfMemory = false;

private:
    Picture& picture_;
    std::size_t at_ = 0;
};

Error DecodeScaled(const std::uint8_t* data, std::size_t length, const Options& o, Picture& picture,
                   std::uint32_t& fullWidth, std::uint32_t& fullHeight) {
    const Sniffed s = Sniff(data, length);
    if (s.error != Error::None || s.kind != Kind::Jpeg) return Error::None;
    if (static_cast<std::uint64_t>(s.width) * s.height > o.pixelCap) return Error::TooLarge;
    const bool turned = (s.orientation >= 5) != (o.rotate == 90 || o.rotate == 270);
    const int scale = DecodeScale(o, s.width, s.height, turned);
    if (scale == 1) return Error::None;
    Picture decoded;
    Collect collect(decoded);
    const Error e = platform::DecodePictureRows(FormatOf(s.kind), data, length, s.width, s.height, scale, collect);
    if (collect.outOfMemory) return Error::OutOfMemory;
    if (e != Error::None) return e;
    if (decoded.rgba.empty()) return Error::Corrupt;
    if (s.orientation != 1) ApplyOrientation(decoded, s.orientation);
    const bool swapped = o.rotate == 90 || o.rotate == 270;
    const std::uint32_t w = s.orientation >= 5 ? s.height : s.width, h = s.orientation >= 5 ? s.width : s.height;
    fullWidth = swapped ? h : w;
    fullHeight = swapped ? w : h;
    picture = std::move(decoded);
    return Error::None;
}

}  // namespace

long PaperWidth(long millimetres, long dpi) {
    if (dpi == 203) return millimetres == 58 ? 384 : millimetres == 80 ? 576 : 0;
    if (dpi == 180) return millimetres == 58 ? 360 : millimetres == 80 ? 512 : 0;
    return 0;
}

Error Decode(const void* data, std::size_t length, Picture& picture, std::uint64_t pixelCap) {
    if (!data && length) return Error::BadOption;
    return Guarded([&] {
        return DecodeWith(SystemCodec{}, static_cast<const std::uint8_t*>(data), length, pixelCap, picture);
    });
}

Error Prepare(const Picture& picture, const Options& options, std::vector<std::uint8_t>& bmp) {
    return Guarded([&] { return PrepareDecoded(picture, options, bmp); });
}

Error PrepareMemory(const void* data, std::size_t length, const Options& options, std::vector<std::uint8_t>& bmp) {
    if (!Valid(options)) return Error::BadOption;
    if (!data && length) return Error::BadOption;
    return Guarded([&] {
        Picture picture;
        std::uint32_t fullWidth = 0, fullHeight = 0;
        Error e = DecodeScaled(static_cast<const std::uint8_t*>(data), length, options, picture, fullWidth, fullHeight);
        if (e != Error::None) return e;
        if (picture.rgba.empty()) e = Decode(data, length, picture, options.pixelCap);
        return e != Error::None ? e : PrepareDecoded(picture, options, bmp, fullWidth, fullHeight);
    });
}

Error PrepareFile(const char* path, const Options& options, std::vector<std::uint8_t>& bmp) {
    if (!path) return Error::BadOption;
    if (!Valid(options)) return Error::BadOption;
    return Guarded([&] {
        CString bytes;
        if (platform::ReadWholeFileUtf8(path, bytes) != platform::FileReadResult::Ok) return Error::CannotOpen;
        return PrepareMemory(bytes.GetString(), static_cast<std::size_t>(bytes.GetLength()), options, bmp);
    });
}

}  // namespace image
}  // namespace tolvaric
