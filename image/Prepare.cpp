// The public interface: decoding, and the preparation steps in their order.
#include <cmath>
#include <cstring>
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

// The pixel cap, held to what the memory can address: a picture's RGBA
// bytes (its largest copy, four a pixel) must have a size, so that no
// buffer size wraps on 32-bit systems whatever cap the caller sets.
std::uint64_t Cap(std::uint64_t pixelCap) {
    constexpr std::uint64_t addressable = static_cast<std::uint64_t>(static_cast<std::size_t>(-1)) / 4;
    return pixelCap < addressable ? pixelCap : addressable;
}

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

// Where the picture sits on the paper, and the BMP's width.
struct Layout {
    std::uint32_t x0 = 0;
    std::uint32_t outWidth = 0;
};

Layout LayoutOf(std::uint32_t width, const Options& o) {
    const std::uint32_t paper =
        o.paperWidth > 0 && static_cast<std::uint32_t>(o.paperWidth) > width ? static_cast<std::uint32_t>(o.paperWidth)
                                                                              : width;
    const std::uint32_t spare = paper - width;
    Layout l;
    l.x0 = o.align == Align::Left ? 0 : o.align == Align::Right ? spare : spare / 2;
    l.outWidth = (paper + 7) / 8 * 8;  // whole bytes, white on the right
    return l;
}

// One ink, from the grey levels on: toned, dithered, into the BMP.
Error FinishGrey(Plane& grey, const Options& o, std::vector<std::uint8_t>& bmp) {
    const Layout l = LayoutOf(grey.width, o);
    std::uint8_t table[256];
    if (ToneTable(o.brightness, o.contrast, o.gamma, table)) ApplyTable(table, grey.pixels.data(), grey.pixels.size());
    BmpFrame frame;
    MakeBmp(l.outWidth, grey.height, 1, {{255, 255, 255}, {0, 0, 0}}, o.dpi, frame);
    frame.rows.x0 = l.x0;
    switch (o.dither) {
    case Dither::Threshold: Threshold(grey, o.threshold, frame.rows); break;
    case Dither::Otsu: Threshold(grey, OtsuLevel(grey) + 1, frame.rows); break;
    case Dither::Bayer4: Ordered(grey, 4, frame.rows); break;
    case Dither::Bayer8: Ordered(grey, 8, frame.rows); break;
    default: Diffuse(grey, o.dither, o.serpentine, frame.rows); break;
    }
    bmp.swap(frame.file);
    return Error::None;
}

// The width a picture `width` pixels wide is fitted to; 0 when it stays.
long FitOf(std::uint32_t width, const Options& o) {
    long fit = o.width;
    if (fit == 0 && o.paperWidth != 0 && width > static_cast<std::uint32_t>(o.paperWidth)) fit = o.paperWidth;
    return fit != 0 && static_cast<std::uint32_t>(fit) != width ? fit : 0;
}

// From the picture laid over its background and turned: fitted, then toned
// and dithered.
Error Finish(RgbImage& rgb, const Options& o, std::vector<std::uint8_t>& bmp) {
    const long fit = FitOf(rgb.width, o);
    if (fit != 0) {
        const auto width = static_cast<std::uint32_t>(fit);
        const std::uint64_t scaled = (static_cast<std::uint64_t>(rgb.height) * width * 2 + rgb.width) / (2 * rgb.width);
        const std::uint64_t height = scaled ? scaled : 1;
        if (height * width > Cap(o.pixelCap) || height > INT32_MAX) return Error::TooLarge;
        RgbImage fitted;
        Resample(rgb, width, static_cast<std::uint32_t>(height), fitted);
        rgb = std::move(fitted);
    }
    if (rgb.width > static_cast<std::uint32_t>(kMaxWidth)) return Error::TooLarge;

    if (o.twoColour) {
        const Layout l = LayoutOf(rgb.width, o);
        std::uint8_t table[256];
        if (ToneTable(o.brightness, o.contrast, o.gamma, table)) ApplyTable(table, rgb.pixels.data(), rgb.pixels.size());
        BmpFrame frame;
        MakeBmp(l.outWidth, rgb.height, 8, {{255, 255, 255}, {0, 0, 0}, o.ink}, o.dpi, frame);
        frame.rows.x0 = l.x0;
        TwoColour(rgb, o.ink, o.dither, o.serpentine, frame.rows);
        bmp.swap(frame.file);
        return Error::None;
    }
    Plane grey;
    grey.width = rgb.width;
    grey.height = rgb.height;
    grey.pixels.resize(static_cast<std::size_t>(rgb.width) * rgb.height);
    Grey(rgb.pixels.data(), grey.pixels.size(), grey.pixels.data());
    RgbImage().pixels.swap(rgb.pixels);  // no longer needed
    return FinishGrey(grey, o, bmp);
}

Error PrepareDecoded(const Picture& picture, const Options& o, std::vector<std::uint8_t>& bmp) {
    if (!Valid(o)) return Error::BadOption;
    const std::uint64_t pixels = static_cast<std::uint64_t>(picture.width) * picture.height;
    if (picture.width == 0 || picture.height == 0 || picture.rgba.size() != pixels * 4) return Error::BadOption;
    if (pixels > Cap(o.pixelCap)) return Error::TooLarge;

    RgbImage rgb;
    CompositeRotated(picture, o.background, o.rotate, rgb);
    return Finish(rgb, o, bmp);
}

// Row y of `view` as RGB (opaque over the background), into `rgb`.
void RowRgb(const PixelView& view, std::uint32_t y, Rgb background, std::uint8_t* rgb) {
    const std::uint8_t* in = view.data + static_cast<std::size_t>(y) * view.stride;
    if (view.channels == 4) {
        CompositeRun(in, view.width, background, rgb);
    } else if (view.channels == 3) {
        std::memcpy(rgb, in, static_cast<std::size_t>(view.width) * 3);
    } else {
        for (std::uint32_t x = 0; x < view.width; ++x, rgb += 3) rgb[0] = rgb[1] = rgb[2] = in[x];
    }
}

// The grey of each pixel of an opaque run, as Grey gives it (nothing to lay
// over the background); false, with `grey` to be written again, when a
// pixel is not opaque. Whole words a pixel, which the compiler vectorises.
bool OpaqueGrey(const std::uint8_t* rgba, std::uint32_t pixels, std::uint8_t* grey) {
    std::uint32_t all = 0xFFFFFFFFu;
    for (std::uint32_t x = 0; x < pixels; ++x) {
        std::uint32_t p;
        std::memcpy(&p, rgba + 4 * x, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        p = __builtin_bswap32(p);
#endif
        all &= p;
        grey[x] = static_cast<std::uint8_t>(
            ((p & 0xFF) * 19595u + ((p >> 8) & 0xFF) * 38470u + ((p >> 16) & 0xFF) * 7471u + 32768u) >> 16);
    }
    return (all >> 24) == 0xFF;
}

// Row y of `view` as grey levels, as Grey gives them after the compositing;
// `rgb` holds a row of RGB for the pixels that need it.
void GreyRow(const PixelView& view, std::uint32_t y, Rgb background, std::vector<std::uint8_t>& rgb, std::uint8_t* out) {
    const std::uint8_t* in = view.data + static_cast<std::size_t>(y) * view.stride;
    if (view.channels == 1) {
        std::memcpy(out, in, view.width);
    } else if (view.channels == 3) {
        Grey(in, view.width, out);
    } else if (!OpaqueGrey(in, view.width, out)) {
        RowRgb(view, y, background, rgb.data());
        Grey(rgb.data(), view.width, out);
    }
}

Error PreparePixelView(const PixelView& view, const Options& o, std::vector<std::uint8_t>& bmp) {
    if (!Valid(o)) return Error::BadOption;
    if (!view.data || view.width == 0 || view.height == 0) return Error::BadOption;
    if (view.channels != 1 && view.channels != 3 && view.channels != 4) return Error::BadOption;
    if (view.stride < static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.channels)) return Error::BadOption;
    if (static_cast<std::uint64_t>(view.width) * view.height > Cap(o.pixelCap)) return Error::TooLarge;
    if (o.rotate != 0) {
        // Turned: through a picture, as a decoded one goes.
        Picture picture;
        picture.width = view.width;
        picture.height = view.height;
        picture.rgba.resize(static_cast<std::size_t>(view.width) * view.height * 4);
        std::uint8_t* out = picture.rgba.data();
        for (std::uint32_t y = 0; y < view.height; ++y) {
            const std::uint8_t* in = view.data + static_cast<std::size_t>(y) * view.stride;
            for (std::uint32_t x = 0; x < view.width; ++x, out += 4, in += view.channels) {
                out[0] = in[0];
                out[1] = in[view.channels >= 3 ? 1 : 0];
                out[2] = in[view.channels >= 3 ? 2 : 0];
                out[3] = view.channels == 4 ? in[3] : 255;
            }
        }
        return PrepareDecoded(picture, o, bmp);
    }
    if (o.twoColour || FitOf(view.width, o) != 0) {
        RgbImage rgb;
        rgb.width = view.width;
        rgb.height = view.height;
        rgb.pixels.resize(static_cast<std::size_t>(view.width) * view.height * 3);
        for (std::uint32_t y = 0; y < view.height; ++y)
            RowRgb(view, y, o.background, &rgb.pixels[static_cast<std::size_t>(y) * view.width * 3]);
        return Finish(rgb, o, bmp);
    }
    // One ink at the picture's own width: row by row to grey, no RGB copy
    // of the whole picture (grey pixels are their own grey level).
    if (view.width > static_cast<std::uint32_t>(kMaxWidth)) return Error::TooLarge;
    std::vector<std::uint8_t> row(view.channels == 1 ? 0 : static_cast<std::size_t>(view.width) * 3);
    Plane grey;
    grey.width = view.width;
    grey.height = view.height;
    grey.pixels.resize(static_cast<std::size_t>(view.width) * view.height);
    for (std::uint32_t y = 0; y < view.height; ++y)
        GreyRow(view, y, o.background, row, &grey.pixels[static_cast<std::size_t>(y) * view.width]);
    return FinishGrey(grey, o, bmp);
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
        return DecodeWith(SystemCodec{}, static_cast<const std::uint8_t*>(data), length, Cap(pixelCap), picture);
    });
}

Error Prepare(const Picture& picture, const Options& options, std::vector<std::uint8_t>& bmp) {
    return Guarded([&] { return PrepareDecoded(picture, options, bmp); });
}

Error PreparePixels(const PixelView& pixels, const Options& options, std::vector<std::uint8_t>& bmp) {
    return Guarded([&] { return PreparePixelView(pixels, options, bmp); });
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
