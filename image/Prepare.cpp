// The public interface: decoding, and the preparation steps in their order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "image/Decode.h"
#include "image/Sniff.h"
#include "image/Steps.h"
#include "platform/File.h"

namespace tolvaric {
namespace image {
namespace {

// Bounds the requested widths and the final picture width. Rounding to whole bytes can still make
// the file one dot wider: 65535 becomes 65536.
constexpr long kMaxWidth = 65535;

// The pixel cap, held to what the memory can address: a picture's RGBA
// bytes (its largest copy, four a pixel) must have a size, so that no
// buffer size wraps on 32-bit systems whatever cap the caller sets.
std::uint64_t Cap(std::uint64_t pixelCap) {
    constexpr std::uint64_t addressable = static_cast<std::uint64_t>(static_cast<std::size_t>(-1)) / 4;
    return pixelCap < addressable ? pixelCap : addressable;
}

bool Within(double v, double lo, double hi) { return v >= lo && v <= hi; }  // false for NaN

// The first field out of range, with the values it takes.
struct Range {
    const char* option;
    const char* cOption;
    const char* range;
};

const Range* FirstBad(const Options& o) {
    static const Range rotate{"rotate", "rotate", "0, 90, 180 or 270"};
    static const Range width{"width", "width", "0 (none) or from 1 to 65535, and no wider than the paper"};
    static const Range paper{"paperWidth", "paper_width", "0 (none) or from 1 to 65535 dots"};
    static const Range align{"align", "align", "left, centre or right"};
    static const Range brightness{"brightness", "brightness", "from -255 to 255"};
    static const Range contrast{"contrast", "contrast", "from 0 to 10"};
    static const Range gamma{"gamma", "gamma", "from 0.1 to 10"};
    static const Range dither{"dither", "dither", "threshold, otsu, bayer4, bayer8, floyd-steinberg, atkinson or auto"};
    static const Range threshold{"threshold", "threshold", "from 0 to 256"};
    static const Range cap{"pixelCap", "pixel_cap", "at least 1"};
    static const Range dpi{"dpi", "dpi", "from 1 to 10000"};
    static const Range ink{"ink", "ink", "a colour other than white and black"};
    static const Range split{"split", "two_colour", "family or nearest"};
    if (o.rotate != 0 && o.rotate != 90 && o.rotate != 180 && o.rotate != 270) return &rotate;
    if (o.paperWidth < 0 || o.paperWidth > kMaxWidth) return &paper;
    if (o.width < 0 || o.width > kMaxWidth) return &width;
    if (o.width != 0 && o.paperWidth != 0 && o.width > o.paperWidth) return &width;
    if (o.align != Align::Left && o.align != Align::Centre && o.align != Align::Right) return &align;
    if (!Within(o.brightness, -255, 255)) return &brightness;
    if (!Within(o.contrast, 0, 10)) return &contrast;
    if (!Within(o.gamma, 0.1, 10)) return &gamma;
    if (o.dither < Dither::Threshold || o.dither > Dither::Auto) return &dither;
    if (o.threshold < 0 || o.threshold > 256) return &threshold;
    if (o.pixelCap < 1) return &cap;
    if (o.dpi < 1 || o.dpi > 10000) return &dpi;
    if (o.twoColour) {
        // An ink of white or black would make two palette entries one.
        const bool white = o.ink.r == 255 && o.ink.g == 255 && o.ink.b == 255;
        const bool black = o.ink.r == 0 && o.ink.g == 0 && o.ink.b == 0;
        if (white || black) return &ink;
        if (o.split != TwoColourSplit::Family && o.split != TwoColourSplit::Nearest) return &split;
    }
    return nullptr;
}

// The pixels a picture's header claims, for the refusal by the cap before
// decoding; 0 when the header does not say.
std::uint64_t HeaderPixels(const void* data, std::size_t length) {
    const auto* d = static_cast<const std::uint8_t*>(data);
    const Sniffed s = Sniff(d, length);
    if (s.error != Error::None) return 0;
    if (s.kind != Kind::Bmp) return static_cast<std::uint64_t>(s.width) * s.height;
    if (length < 26) return 0;
    auto le = [d](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | d[at + i];
        return v;
    };
    if (le(14, 4) == 12) return static_cast<std::uint64_t>(le(18, 2)) * le(20, 2);
    const auto w = static_cast<std::int32_t>(le(18, 4)), h = static_cast<std::int32_t>(le(22, 4));
    const auto magnitude = [](std::int32_t v) { return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v); };
    return magnitude(w) * magnitude(h);
}

// `fullWidth` x `fullHeight`: the size after rotation of the picture before
// a reduced-scale decode (0: the picture's own), which fitting goes by.
Error Finish(RgbImage& rgb, const Options& o, std::vector<std::uint8_t>& bmp, Detail* detail,
             std::uint32_t fullWidth = 0, std::uint32_t fullHeight = 0);

Error PrepareDecoded(const Picture& picture, const Options& o, std::vector<std::uint8_t>& bmp, Detail* detail,
                     std::uint32_t fullWidth = 0, std::uint32_t fullHeight = 0) {
    if (CheckOptions(o, detail) != Error::None) return Error::BadOption;
    const std::uint64_t pixels = static_cast<std::uint64_t>(picture.width) * picture.height;
    if (picture.width == 0 || picture.height == 0 || picture.rgba.size() != pixels * 4) return Error::BadOption;
    if (pixels > Cap(o.pixelCap)) return TooLargeFor(pixels, o, detail);

    RgbImage rgb;
    CompositeRotated(picture, o.background, o.rotate, rgb);
    return Finish(rgb, o, bmp, detail, fullWidth, fullHeight);
}

// The layout of a fitted picture, refused by the cap when its padded rows
// pass it: they are held whole too, so a narrow, tall picture on wide paper
// is refused by the cap, not by the allocation.
Error Placed(std::uint32_t width, std::uint32_t height, const Options& o, Detail* detail, PaperLayout& l) {
    l = LayoutOf(width, o);
    const std::uint64_t padded = static_cast<std::uint64_t>(l.outWidth) * height;
    return padded > Cap(o.pixelCap) ? TooLargeFor(padded, o, detail) : Error::None;
}

// One ink from the grey levels on: toned, dotted, into the BMP.
Error FinishGrey(Plane& grey, const Options& o, std::vector<std::uint8_t>& bmp, Detail* detail) {
    PaperLayout l;
    if (Placed(grey.width, grey.height, o, detail, l) != Error::None) return Error::TooLarge;
    std::uint8_t table[256];
    if (ToneTable(o.brightness, o.contrast, o.gamma, table)) {
        if (grey.held) {  // the caller's levels stay as they are
            grey.pixels.assign(grey.held, grey.held + grey.Count());
            grey.held = nullptr;
        }
        ApplyTable(table, grey.pixels.data(), grey.pixels.size());
    }
    BmpFrame frame;
    MakeBmp(l.outWidth, grey.height, 1, {{255, 255, 255}, {0, 0, 0}}, o.dpi, frame);
    frame.rows.x0 = l.x0;
    const Dither dither = ChosenDither(o, grey.Levels(), grey.Count(), detail);
    switch (dither) {
    case Dither::Threshold: Threshold(grey, o.threshold, frame.rows); break;
    case Dither::Otsu: Threshold(grey, OtsuLevel(grey) + 1, frame.rows); break;
    case Dither::Bayer4: Ordered(grey, 4, frame.rows); break;
    case Dither::Bayer8: Ordered(grey, 8, frame.rows); break;
    default: Diffuse(grey, dither, o.serpentine, frame.rows); break;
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

// From the picture laid over its background and turned: fitted, toned and dotted.
Error Finish(RgbImage& rgb, const Options& o, std::vector<std::uint8_t>& bmp, Detail* detail, std::uint32_t fullWidth,
             std::uint32_t fullHeight) {
    Fitted fit;
    if (FittedSize(o, fullWidth ? fullWidth : rgb.width, fullHeight ? fullHeight : rgb.height, fit) != Error::None)
        return TooLargeFor(static_cast<std::uint64_t>(fit.width) * fit.height, o, detail);
    if (fit.width != rgb.width || fit.height != rgb.height) {
        RgbImage fitted;
        Resample(rgb, fit.width, fit.height, fitted);
        rgb = std::move(fitted);
    }
    if (rgb.width > static_cast<std::uint32_t>(kMaxWidth)) return Error::TooLarge;

    PaperLayout l;
    if (Placed(rgb.width, rgb.height, o, detail, l) != Error::None) return Error::TooLarge;

    std::uint8_t table[256];
    const bool toned = ToneTable(o.brightness, o.contrast, o.gamma, table);
    BmpFrame frame;
    if (o.twoColour) {
        if (toned) ApplyTable(table, rgb.pixels.data(), rgb.pixels.size());
        const Dither dither = TwoInkDither(rgb, o, detail);
        MakeBmp(l.outWidth, rgb.height, 8, {{255, 255, 255}, {0, 0, 0}, o.ink}, o.dpi, frame);
        frame.rows.x0 = l.x0;
        TwoInkDots(rgb, o, dither, frame.rows);
        bmp.swap(frame.file);
        return Error::None;
    }
    Plane grey;
    grey.width = rgb.width;
    grey.height = rgb.height;
    grey.pixels.resize(static_cast<std::size_t>(rgb.width) * rgb.height);
    Grey(rgb.pixels.data(), grey.pixels.size(), grey.pixels.data());
    RgbImage().pixels.swap(rgb.pixels);  // no longer needed
    return FinishGrey(grey, o, bmp, detail);
}

// Rows a caller holds: `channels` bytes a pixel, `stride` bytes apart.
struct Held {
    const std::uint8_t* data;
    int channels;
    std::uint32_t width, height;
    std::size_t stride;
    const std::uint8_t* Row(std::uint32_t y) const { return data + stride * y; }
};

// Whether `rows` rows of `width` pixels, `channels` bytes each (1, 3 or 4),
// `stride` bytes apart, lie within `length` bytes: the last row needs only
// its own pixels, not a whole stride.
bool HeldFits(std::size_t length, int channels, std::uint32_t width, std::uint32_t rows, std::size_t stride) {
    if ((channels != 1 && channels != 3 && channels != 4) || width == 0) return false;
    const std::uint64_t row = static_cast<std::uint64_t>(width) * static_cast<unsigned>(channels);
    if (stride < row) return false;
    if (rows == 0) return true;
    if (rows > 1 && stride > (UINT64_MAX - row) / (rows - 1)) return false;
    return static_cast<std::uint64_t>(stride) * (rows - 1) + row <= length;
}

// Row y as RGB laid over the background.
void RowRgb(const Held& h, std::uint32_t y, Rgb background, std::uint8_t* rgb) {
    const std::uint8_t* in = h.Row(y);
    if (h.channels == 4) CompositeRun(in, h.width, background, rgb);
    else if (h.channels == 3) std::memcpy(rgb, in, static_cast<std::size_t>(h.width) * 3);
    else
        for (std::uint32_t x = 0; x < h.width; ++x, rgb += 3) rgb[0] = rgb[1] = rgb[2] = in[x];
}

// Row y as grey levels, as Grey gives them after the compositing (grey
// pixels are their own level); `rgb` holds a row for the pixels that need
// it, made when a row first does.
void GreyRow(const Held& h, std::uint32_t y, Rgb background, std::vector<std::uint8_t>& rgb, std::uint8_t* out) {
    const std::uint8_t* in = h.Row(y);
    if (h.channels == 1) {
        std::memcpy(out, in, h.width);
    } else if (h.channels == 3) {
        Grey(in, h.width, out);
    } else if (!OpaqueGrey(in, h.width, out)) {
        rgb.resize(static_cast<std::size_t>(h.width) * 3);
        RowRgb(h, y, background, rgb.data());
        Grey(rgb.data(), h.width, out);
    }
}

// Rows y0 to y0 + rows - 1 as GreyRow gives them, into `out` (rows `width`
// apart): rows that lie one after the other go in one run, unless a pixel
// there is not opaque.
void GreyRows(const Held& h, std::uint32_t y0, std::uint32_t rows, Rgb background, std::vector<std::uint8_t>& rgb,
              std::uint8_t* out) {
    const std::size_t run = static_cast<std::size_t>(h.width) * rows;
    if (h.stride == static_cast<std::size_t>(h.width) * static_cast<unsigned>(h.channels)) {
        if (h.channels == 1) return static_cast<void>(std::memcpy(out, h.Row(y0), run));
        if (h.channels == 3) return Grey(h.Row(y0), run, out);
        if (OpaqueGrey(h.Row(y0), run, out)) return;
    }
    for (std::uint32_t y = 0; y < rows; ++y) GreyRow(h, y0 + y, background, rgb, out + static_cast<std::size_t>(y) * h.width);
}

// Held pixels read where they lie: unturned, they go to RGB (or, one ink
// at their own width, straight to grey) with no RGBA copy of the picture.
Error PrepareHeld(const Held& h, const Options& o, std::vector<std::uint8_t>& bmp, Detail* detail) {
    const std::size_t count = static_cast<std::size_t>(h.width) * h.height;
    if (o.rotate != 0) {
        Picture picture;
        picture.width = h.width;
        picture.height = h.height;
        picture.rgba.resize(count * 4);
        std::uint8_t* out = picture.rgba.data();
        for (std::uint32_t y = 0; y < h.height; ++y) {
            const std::uint8_t* p = h.Row(y);
            for (std::uint32_t x = 0; x < h.width; ++x, p += h.channels, out += 4) {
                out[0] = p[0];
                out[1] = h.channels == 1 ? p[0] : p[1];
                out[2] = h.channels == 1 ? p[0] : p[2];
                out[3] = h.channels == 4 ? p[3] : 255;
            }
        }
        return PrepareDecoded(picture, o, bmp, detail);
    }
    if (o.twoColour || FitOf(h.width, o) != 0) {
        RgbImage rgb;
        rgb.width = h.width;
        rgb.height = h.height;
        rgb.pixels.resize(count * 3);
        for (std::uint32_t y = 0; y < h.height; ++y)
            RowRgb(h, y, o.background, &rgb.pixels[static_cast<std::size_t>(y) * h.width * 3]);
        return Finish(rgb, o, bmp, detail);
    }
    if (h.width > static_cast<std::uint32_t>(kMaxWidth)) return Error::TooLarge;
    Plane grey;
    grey.width = h.width;
    grey.height = h.height;
    if (h.channels == 1 && h.stride == h.width) {  // grey levels already, read where they lie
        grey.held = h.data;
        return FinishGrey(grey, o, bmp, detail);
    }
    grey.pixels.resize(count);
    std::vector<std::uint8_t> row;
    // Runs of a few rows: a pixel that is not opaque costs its run twice.
    for (std::uint32_t y = 0; y < h.height; y += 64)
        GreyRows(h, y, h.height - y < 64 ? h.height - y : 64, o.background, row,
                 &grey.pixels[static_cast<std::size_t>(y) * h.width]);
    return FinishGrey(grey, o, bmp, detail);
}

// A JPEG decoded at a reduced scale when fitting allows it; `full` gets the
// size that fitting goes by. None with an empty picture: the common road
// decodes it.
Error DecodeScaled(const std::uint8_t* data, std::size_t length, const Options& o, Picture& picture,
                   std::uint32_t& fullWidth, std::uint32_t& fullHeight) {
    const Sniffed s = Sniff(data, length);
    if (s.error != Error::None || s.kind != Kind::Jpeg) return Error::None;
    if (static_cast<std::uint64_t>(s.width) * s.height > Cap(o.pixelCap)) return Error::None;  // refused as before
    const bool turned = (s.orientation >= 5) != (o.rotate == 90 || o.rotate == 270);
    const int scale = DecodeScale(o, s.width, s.height, turned);
    if (scale == 1) return Error::None;
    Picture decoded;
    const Error e = DecodeWhole(s, data, length, scale, decoded);
    if (e != Error::None) return e;
    const bool swapped = o.rotate == 90 || o.rotate == 270;
    const std::uint32_t w = s.orientation >= 5 ? s.height : s.width, h = s.orientation >= 5 ? s.width : s.height;
    fullWidth = swapped ? h : w;
    fullHeight = swapped ? w : h;
    picture = std::move(decoded);
    return Error::None;
}

}  // namespace

std::uint64_t PixelCapOf(const Options& o) { return Cap(o.pixelCap); }

Error TooLargeFor(std::uint64_t pixels, const Options& o, Detail* detail) {
    if (detail) {
        detail->pixels = pixels;
        detail->cap = o.pixelCap;
    }
    return Error::TooLarge;
}

Dither AutoChoice(double share, Detail* detail) {
    const Dither chosen = share >= kFewTonesShare ? Dither::Otsu : Dither::FloydSteinberg;
    if (detail) {
        detail->chosen = chosen;
        detail->fewTones = share;
    }
    return chosen;
}

Dither ChosenDither(const Options& o, const std::uint8_t* grey, std::size_t count, Detail* detail) {
    return o.dither == Dither::Auto ? AutoChoice(FewTonesShare(grey, count), detail) : o.dither;
}

Dither TwoInkDither(const RgbImage& rgb, const Options& o, Detail* detail) {
    if (o.dither != Dither::Auto) return o.dither;
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(rgb.width) * rgb.height);
    Grey(rgb.pixels.data(), grey.size(), grey.data());
    return ChosenDither(o, grey.data(), grey.size(), detail);
}

void TwoInkDots(const RgbImage& rgb, const Options& o, Dither dither, const DotRows& out) {
    if (o.split == TwoColourSplit::Nearest) TwoColour(rgb, o.ink, dither, o.serpentine, out);
    else FamilySplit(rgb, o.ink, dither, o.serpentine, o.threshold, out);
}

PaperLayout LayoutOf(std::uint32_t width, const Options& o) {
    const std::uint32_t paper =
        o.paperWidth > 0 && static_cast<std::uint32_t>(o.paperWidth) > width ? static_cast<std::uint32_t>(o.paperWidth)
                                                                              : width;
    const std::uint32_t spare = paper - width;
    PaperLayout l;
    l.x0 = o.align == Align::Left ? 0 : o.align == Align::Right ? spare : spare / 2;
    l.outWidth = (paper + 7) / 8 * 8;
    return l;
}

bool ReadsAsGrey(std::uint32_t width, const Options& o) {
    return CheckOptions(o) == Error::None && o.rotate == 0 && !o.twoColour && FitOf(width, o) == 0;
}

Error GreyLevels(const void* pixels, std::size_t length, int channels, std::uint32_t width, std::uint32_t rows,
                 std::size_t stride, Rgb background, std::uint8_t* grey, std::size_t greyLength) {
    if (!pixels || !grey || !HeldFits(length, channels, width, rows, stride)) return Error::BadOption;
    if (rows == 0) return Error::None;
    if (static_cast<std::uint64_t>(width) * rows > greyLength) return Error::BadOption;
    const Held held{static_cast<const std::uint8_t*>(pixels), channels, width, rows, stride};
    return Guarded([&] {
        std::vector<std::uint8_t> rgb;
        GreyRows(held, 0, rows, background, rgb, grey);
        return Error::None;
    });
}

Error FittedSize(const Options& o, std::uint32_t width, std::uint32_t height, Fitted& fitted) {
    fitted.width = width;
    fitted.height = height;
    const long fit = FitOf(width, o);
    if (fit != 0) {
        const auto w = static_cast<std::uint32_t>(fit);
        const std::uint64_t scaled = (static_cast<std::uint64_t>(height) * w * 2 + width) / (2 * static_cast<std::uint64_t>(width));
        const std::uint64_t h = scaled ? scaled : 1;
        fitted.width = w;
        fitted.height = h > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(h);
        if (h * w > Cap(o.pixelCap) || h > INT32_MAX) return Error::TooLarge;
    }
    return Error::None;
}

int DecodeScale(const Options& o, std::uint32_t width, std::uint32_t height, bool turned) {
    if (width == 0 || height == 0) return 1;
    Fitted fit;
    if (FittedSize(o, turned ? height : width, turned ? width : height, fit) != Error::None) return 1;
    const std::uint32_t needW = turned ? fit.height : fit.width, needH = turned ? fit.width : fit.height;
    for (int scale = 8; scale >= 2; scale /= 2) {
        const std::uint32_t w = (width + scale - 1) / scale, h = (height + scale - 1) / scale;
        if (w >= needW && h >= needH) return scale;
    }
    return 1;
}

Error CheckOptions(const Options& options, Detail* detail) {
    const Range* bad = FirstBad(options);
    if (!bad) return Error::None;
    if (detail) {
        detail->option = bad->option;
        detail->cOption = bad->cOption;
        detail->range = bad->range;
    }
    return Error::BadOption;
}

const char* DitherName(Dither dither) {
    switch (dither) {
    case Dither::Threshold: return "threshold";
    case Dither::Otsu: return "otsu";
    case Dither::Bayer4: return "bayer4";
    case Dither::Bayer8: return "bayer8";
    case Dither::FloydSteinberg: return "floyd-steinberg";
    case Dither::Atkinson: return "atkinson";
    case Dither::Auto: return "auto";
    }
    return "unknown";
}

long PaperWidth(long millimetres, long dpi) {
    if (dpi == 203) return millimetres == 58 ? 384 : millimetres == 80 ? 576 : millimetres == 112 ? 832 : 0;
    if (dpi == 180) return millimetres == 58 ? 360 : millimetres == 80 ? 512 : millimetres == 112 ? 736 : 0;
    return 0;
}

Error Decode(const void* data, std::size_t length, Picture& picture, std::uint64_t pixelCap) {
    if (!data && length) return Error::BadOption;
    return Guarded([&] {
        return DecodeWith(SystemCodec{}, static_cast<const std::uint8_t*>(data), length, Cap(pixelCap), picture);
    });
}

Error Prepare(const Picture& picture, const Options& options, std::vector<std::uint8_t>& bmp, Detail* detail) {
    return Guarded([&] { return PrepareDecoded(picture, options, bmp, detail); });
}

Error PrepareMemory(const void* data, std::size_t length, const Options& options, std::vector<std::uint8_t>& bmp,
                    Detail* detail) {
    if (CheckOptions(options, detail) != Error::None) return Error::BadOption;
    if (!data && length) return Error::BadOption;
    return Guarded([&] {
        Picture picture;
        std::uint32_t fullWidth = 0, fullHeight = 0;
        Error e = DecodeScaled(static_cast<const std::uint8_t*>(data), length, options, picture, fullWidth, fullHeight);
        if (e != Error::None) return e;
        if (picture.rgba.empty()) e = Decode(data, length, picture, options.pixelCap);
        if (e == Error::TooLarge) return TooLargeFor(HeaderPixels(data, length), options, detail);
        return e != Error::None ? e : PrepareDecoded(picture, options, bmp, detail, fullWidth, fullHeight);
    });
}

Error PrepareFile(const char* path, const Options& options, std::vector<std::uint8_t>& bmp, Detail* detail) {
    if (!path) return Error::BadOption;
    if (CheckOptions(options, detail) != Error::None) return Error::BadOption;
    return Guarded([&] {
        CString bytes;
        if (platform::ReadWholeFileUtf8(path, bytes) != platform::FileReadResult::Ok) return Error::CannotOpen;
        return PrepareMemory(bytes.GetString(), static_cast<std::size_t>(bytes.GetLength()), options, bmp, detail);
    });
}

Error PreparePixels(const void* pixels, std::size_t length, int channels, std::uint32_t width, std::uint32_t height,
                    std::size_t stride, const Options& options, std::vector<std::uint8_t>& bmp, Detail* detail) {
    if (CheckOptions(options, detail) != Error::None) return Error::BadOption;
    if (!pixels || height == 0 || !HeldFits(length, channels, width, height, stride)) return Error::BadOption;
    const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
    if (count > Cap(options.pixelCap)) return TooLargeFor(count, options, detail);
    const Held held{static_cast<const std::uint8_t*>(pixels), channels, width, height, stride};
    return Guarded([&] { return PrepareHeld(held, options, bmp, detail); });
}

}  // namespace image
}  // namespace tolvaric
