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
        if (o.split != TwoColourSplit::Family && o.split != TwoColourSplit::Nearest) return false;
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

Error PrepareDecoded(const Picture& picture, const Options& o, std::vector<std::uint8_t>& bmp) {
    if (!Valid(o)) return Error::BadOption;
    const std::uint64_t pixels = static_cast<std::uint64_t>(picture.width) * picture.height;
    if (picture.width == 0 || picture.height == 0 || picture.rgba.size() != pixels * 4) return Error::BadOption;
    if (pixels > o.pixelCap) return Error::TooLarge;

    RgbImage rgb;
    CompositeRotated(picture, o.background, o.rotate, rgb);

    long fit = o.width;
    if (fit == 0 && o.paperWidth != 0 && rgb.width > static_cast<std::uint32_t>(o.paperWidth)) fit = o.paperWidth;
    if (fit != 0 && static_cast<std::uint32_t>(fit) != rgb.width) {
        const auto width = static_cast<std::uint32_t>(fit);
        const std::uint64_t scaled = (static_cast<std::uint64_t>(rgb.height) * width * 2 + rgb.width) / (2 * rgb.width);
        const std::uint64_t height = scaled ? scaled : 1;
        if (height * width > o.pixelCap || height > INT32_MAX) return Error::TooLarge;
        RgbImage fitted;
        Resample(rgb, width, static_cast<std::uint32_t>(height), fitted);
        rgb = std::move(fitted);
    }
    if (rgb.width > static_cast<std::uint32_t>(kMaxWidth)) return Error::TooLarge;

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
        if (o.split == TwoColourSplit::Nearest) TwoColour(rgb, o.ink, o.dither, o.serpentine, frame.rows);
        else FamilySplit(rgb, o.ink, o.dither, o.serpentine, o.threshold, frame.rows);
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
    return Guarded([&] {
        Picture picture;
        const Error e = Decode(data, length, picture, options.pixelCap);
        return e != Error::None ? e : PrepareDecoded(picture, options, bmp);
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
