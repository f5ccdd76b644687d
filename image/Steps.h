// Internal, not stable interface: the steps of the picture preparation, one
// function each, so that tests and benchmarks can drive them one at a time.
#ifndef TOLVARIC_IMAGE_STEPS_H
#define TOLVARIC_IMAGE_STEPS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tolvaric/Image.h"

namespace tolvaric {
namespace image {

// Interleaved red, green, blue, top row first.
struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// One byte a pixel (grey level, or palette index), top row first. The
// one-ink steps (Threshold, Ordered, Diffuse, DiffuseRows, OtsuLevel) also
// take levels a caller holds, read in place through `held`, which then
// stands for `pixels`.
struct Plane {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    const std::uint8_t* held = nullptr;
    const std::uint8_t* Levels() const { return held ? held : pixels.data(); }
    std::size_t Count() const { return static_cast<std::size_t>(width) * height; }
};

// Where dots go: row y of the output starts at `base + y * stride` (stride
// negative for bottom-up BMP rows); pixel x of the picture lands at column
// `x0 + x`. The rows are cleared (white) beforehand.
struct DotRows {
    std::uint8_t* base = nullptr;
    std::ptrdiff_t stride = 0;
    std::uint32_t x0 = 0;
    std::uint8_t* Row(std::uint32_t y) const { return base + static_cast<std::ptrdiff_t>(y) * stride; }
};

// EXIF orientations 1 to 8 on RGBA pixels, in place (a new buffer).
void ApplyOrientation(Picture& picture, int orientation);

// Transparency over `background`, then `rotate` clockwise degrees (0, 90,
// 180, 270), in one pass.
void CompositeRotated(const Picture& picture, Rgb background, int rotate, RgbImage& out);

// Transparency over `background` for one run of RGBA pixels, into RGB, as
// CompositeRotated lays an unturned picture.
void CompositeRun(const std::uint8_t* rgba, std::size_t pixels, Rgb background, std::uint8_t* rgb);

// Where fitting takes a picture of width x height (after rotation): `width`
// and `height` are the fitted size; TooLarge past the cap.
struct Fitted {
    std::uint32_t width = 0, height = 0;
};
Error FittedSize(const Options& o, std::uint32_t width, std::uint32_t height, Fitted& fitted);
// Where a fitted picture `width` pixels wide sits on the paper: its first
// column, and the BMP's width (whole bytes, white on the right).
struct PaperLayout {
    std::uint32_t x0 = 0;
    std::uint32_t outWidth = 0;
};
PaperLayout LayoutOf(std::uint32_t width, const Options& o);
// The pixel cap as every step applies it (held to what memory addresses).
std::uint64_t PixelCapOf(const Options& o);
// Refused by the cap at `pixels`: the count and the cap go to `detail` when given.
Error TooLargeFor(std::uint64_t pixels, const Options& o, Detail* detail);
// The JPEG scale (1, 2, 4 or 8) that a picture of width x height as stored
// may be decoded at for the options: the largest that leaves at least the
// fitted size, when that shrinks it 2 times or more. `turned`: the
// orientation and rotation together swap width and height.
int DecodeScale(const Options& o, std::uint32_t width, std::uint32_t height, bool turned);

// Box resampling in linear light to width x height (both at least 1).
void Resample(const RgbImage& in, std::uint32_t width, std::uint32_t height, RgbImage& out);
// Resample a row at a time: source rows in order in, target rows out to
// `out` in order as each is complete; the same bytes as Resample.
class RowResampler {
public:
    struct Out {
        virtual void Row(const std::uint8_t* rgb) = 0;  // width x 3 bytes

    protected:
        ~Out() = default;
    };
    RowResampler(std::uint32_t inWidth, std::uint32_t inHeight, std::uint32_t width, std::uint32_t height);
    ~RowResampler();
    RowResampler(const RowResampler&) = delete;
    RowResampler& operator=(const RowResampler&) = delete;
    void Push(const std::uint8_t* rgb, Out& out);

private:
    struct State;
    State* state_;
};
// The general path of Resample, which exact halving skips.
void ResampleAreas(const RgbImage& in, std::uint32_t width, std::uint32_t height, RgbImage& out);

// (R x 19595 + G x 38470 + B x 7471 + 32768) >> 16 for each pixel.
void Grey(const std::uint8_t* rgb, std::size_t pixels, std::uint8_t* grey);
// The same from RGBA pixels, their alpha not looked at; true when every
// pixel is opaque, so that nothing needs laying over the background.
bool OpaqueGrey(const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* grey);

// 256 entries: brightness, then contrast, then gamma. False when the table
// is the identity (the step can be skipped).
bool ToneTable(double brightness, double contrast, double gamma, std::uint8_t table[256]);
void ApplyTable(const std::uint8_t table[256], std::uint8_t* values, std::size_t count);

// The grey level that Otsu's method picks: grey at or below it is black.
int OtsuLevel(const Plane& grey);
int OtsuLevelOf(const std::uint64_t histogram[256], std::uint64_t count);  // the same from the levels' counts

// Dither::Auto's measure: the share of the `count` grey levels that lie
// within kFewTonesReach of the picture's kFewTonesLevels most frequent
// levels; at kFewTonesShare or more the picture has few tones.
constexpr int kFewTonesLevels = 4;
constexpr int kFewTonesReach = 6;
constexpr double kFewTonesShare = 0.9;
double FewTonesShare(const std::uint8_t* grey, std::size_t count);
double FewTonesShareOf(const std::uint64_t histogram[256], std::uint64_t count);
// The dots Dither::Auto stands for at that share; the choice and the share
// go to `detail` when given.
Dither AutoChoice(double share, Detail* detail);
// o.dither, or for Auto the choice from the fitted picture's `count` grey levels.
Dither ChosenDither(const Options& o, const std::uint8_t* grey, std::size_t count, Detail* detail);

// One ink: a set bit (palette index 1, black) where a dot prints.
void Threshold(const Plane& grey, int level, const DotRows& out);
// Size 4 or 8; row y of `grey` is row y0 + y of the picture.
void Ordered(const Plane& grey, int size, const DotRows& out, std::uint32_t y0 = 0);
// The ordered dither's threshold at (x, y), rounded up: grey below it is black.
int OrderedThreshold(int size, std::uint32_t x, std::uint32_t y);
void Diffuse(const Plane& grey, Dither kind, bool serpentine, const DotRows& out);  // FloydSteinberg or Atkinson
// The diffusion a strip of rows at a time, in one thread: the errors carried
// into the next strip are kept in `state` (empty for the first), and row y
// of `grey` is row y0 + y of the picture. The strips together give the bytes
// of Diffuse on the whole.
// With `kernelStrips` set, every strip but the last is a multiple of
// kDiffusionStrip rows, and the vector kernels may take them.
constexpr std::uint32_t kDiffusionStrip = 32;
struct DiffusionState {
    bool kernelStrips = false;
    std::vector<std::int32_t> rows[3];
    std::vector<std::uint8_t> dots;
    std::vector<std::uint8_t> scratch;
};
void DiffuseRows(const Plane& grey, Dither kind, bool serpentine, std::uint32_t y0, DiffusionState& state,
                 const DotRows& out);

// Two inks: palette index 0 white, 1 black, 2 ink, one byte a pixel.
// The nearest of the three colours, with error over all three channels:
void TwoColour(const RgbImage& rgb, Rgb ink, Dither kind, bool serpentine, const DotRows& out);
// Or by ink family: each pixel the ink's or black's, its lightness dithered
// towards that ink alone (`threshold` for Dither::Threshold).
void FamilySplit(const RgbImage& rgb, Rgb ink, Dither kind, bool serpentine, int threshold, const DotRows& out);
// Two inks: o.dither, or Auto's choice from the fitted picture's grey levels
// (worked out before the dots' buffer is made, so that the two are never held
// together); then the dots as o.split divides the inks.
Dither TwoInkDither(const RgbImage& rgb, const Options& o, Detail* detail);
void TwoInkDots(const RgbImage& rgb, const Options& o, Dither dither, const DotRows& out);

// BMP files with a 40-byte header, bottom-up rows padded to 4 bytes.
struct BmpFrame {
    std::vector<std::uint8_t> file;
    DotRows rows;  // the bit data, top row first, cleared
};
void MakeBmp(std::uint32_t width, std::uint32_t height, int bitCount, const std::vector<Rgb>& palette, long dpi,
             BmpFrame& frame);

}  // namespace image
}  // namespace tolvaric

#endif
