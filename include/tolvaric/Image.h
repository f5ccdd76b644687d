// tolvaric::image: any picture (PNG, JPEG, GIF, BMP of every form) made
// ready for the printer: laid over a background, rotated, fitted to the
// paper, turned grey, toned, dithered and padded, into a BMP that
// CPtrTransBitmap loads. With a second ink, one picture becomes a BMP whose
// palette is white, black and that ink, so that the colour-plane conversions
// give the two planes. A shared library of its own (tolvaric::image).
#ifndef TOLVARIC_IMAGE_H
#define TOLVARIC_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tolvaric/Framing.h"
#include "tolvaric/ImageExport.h"

namespace tolvaric {
namespace image {

// One code per failure; ErrorText gives its text. The same codes are the
// C interface's (tolvaric_image.h).
enum class Error : int {
    None = 0,
    NotAPicture = 1,   // not a PNG, JPEG, GIF or BMP file
    Corrupt = 2,       // truncated or corrupt
    Unsupported = 3,   // a picture of a form that is not read (for example TIFF, 64-bit BMP)
    TooLarge = 4,      // more pixels than the cap, before or after fitting
    OutOfMemory = 5,
    BadOption = 6,     // an option or an argument out of its range
    CannotOpen = 7,    // the file cannot be opened or read whole
    FrameRefused = 8,  // the print job cannot be framed (JobReport::frame says why)
};

// Static text, never null; "unknown error" for a value not listed.
TOLVARIC_IMAGE_API const char* ErrorText(Error error);

constexpr std::uint64_t kDefaultPixelCap = 100000000;

// Colours in C++ are an Rgb (or the same packed 0xRRGGBB, through RgbOf).
struct Rgb {
    std::uint8_t r, g, b;
};
constexpr Rgb RgbOf(unsigned long rrggbb) {
    return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
            static_cast<std::uint8_t>(rrggbb)};
}

// The colour value of `c` as the colour-plane conversions compare it
// (red + 256 x green + 65536 x blue).
constexpr long ColourValue(Rgb c) { return static_cast<long>(c.r) | (static_cast<long>(c.g) << 8) | (static_cast<long>(c.b) << 16); }

// A decoded picture: 8-bit red, green, blue, alpha, top row first.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

enum class Dither {
    Threshold,       // grey below `threshold` is black: text and barcodes stay sharp
    Otsu,            // a threshold chosen from the picture's own grey levels
    Bayer4,          // ordered, 4 x 4 matrix
    Bayer8,          // ordered, 8 x 8 matrix
    FloydSteinberg,  // error diffusion to four neighbours
    Atkinson,        // error diffusion to six neighbours, three quarters of the error
    // Chosen from the grey levels (the default): Otsu when at least 90% of the pixels lie within 6 levels of the picture's 4 most frequent ones, else FloydSteinberg.
    Auto,
};

enum class Align { Left, Centre, Right };

// How a picture splits into two inks.
enum class TwoColourSplit {
    // Each pixel first chooses its family: the ink's (its colour nearer the
    // ink's hue and saturation than to the grey of the same lightness) or
    // black's; then only its lightness is dithered between white and that
    // ink, the error kept per family. A flat colour near the ink prints
    // solid (the last sixteenth of the way to the ink counts as the ink) or
    // evenly shaded ink, a grey only black dots, a pale tint sparse ink dots.
    Family,
    // Every pixel to the nearest of white, black and the ink, the error
    // spread over all three: colours between the inks mix them.
    Nearest,
};

// Every step is optional; they run in the order of the fields.
struct Options {
    Rgb background{255, 255, 255};  // transparency is laid over this colour
    int rotate = 0;                 // clockwise degrees: 0, 90, 180 or 270
    // Fitting, keeping the aspect ratio: to `width` dots when it is not 0;
    // otherwise a picture wider than `paperWidth` is shrunk to it. Shrinking
    // averages areas in linear light; enlarging by a whole factor repeats
    // pixels, so it adds no blur.
    long width = 0;                 // 0, or 1 to 65535 (at most paperWidth when that is set)
    long paperWidth = 0;            // 0 (none), or 1 to 65535 dots; see PaperWidth
    Align align = Align::Centre;    // where the picture sits on a wider paper
    // Tone, on grey (on each channel with two inks), in this order.
    double brightness = 0;          // -255 to 255, added
    double contrast = 1;            // 0 to 10, a factor about the middle grey
    double gamma = 1;               // 0.1 to 10; above 1 lightens (dithered pictures print dark)
    Dither dither = Dither::Auto;
    int threshold = 128;            // Threshold: 0 to 256
    bool serpentine = false;        // error diffusion runs every second row right to left
    // Two inks: every pixel goes to white, black or `ink` as `split` says
    // (with the chosen dither; the nearest split takes Threshold and Otsu
    // as plainly the nearest), and the BMP is 8-bit with exactly those three
    // palette entries: white 0, black 1, the ink 2. The planes never overlap.
    bool twoColour = false;
    Rgb ink{255, 0, 0};
    TwoColourSplit split = TwoColourSplit::Family;
    std::uint64_t pixelCap = kDefaultPixelCap;  // before and after fitting; at least 1
    long dpi = 203;                 // written into the BMP header; 1 to 10000
};

// Printable width in dots of a paper roll: 58, 80 or 112 millimetres at 180
// or 203 dots per inch (360, 512, 736; 384, 576, 832). 0 for any other pair.
TOLVARIC_IMAGE_API long PaperWidth(long millimetres, long dpi);

// What a preparation tells beside its code. Static texts, never freed.
struct Detail {
    // BadOption: the field of Options that is out of range, as Options
    // names it ("gamma"), its name in tolvaric_image_options ("gamma",
    // "paper_width"), and the values it takes ("from 0.1 to 10").
    const char* option = nullptr;
    const char* cOption = nullptr;
    const char* range = nullptr;
    // TooLarge: the pixels counted at the step that passed the cap (the
    // picture, fitted, or padded to the paper), and the cap.
    std::uint64_t pixels = 0;
    std::uint64_t cap = 0;
    // Success with Dither::Auto: the dots chosen, and the share of pixels
    // within 6 levels of the 4 most frequent grey levels that chose them.
    Dither chosen = Dither::Auto;
    double fewTones = 0;
};

// BadOption, with `detail` naming the first field out of range, or None.
TOLVARIC_IMAGE_API Error CheckOptions(const Options& options, Detail* detail = nullptr);

// What the first bytes say a buffer holds; Other is a picture of a form
// that is not read (TIFF, WebP).
enum class Form { NotAPicture, Bmp, Png, Jpeg, Gif, Other };
TOLVARIC_IMAGE_API Form FormOf(const void* data, std::size_t length);
// "PNG", "JPEG", "GIF", "BMP"; "not a picture", "another form" for the rest.
TOLVARIC_IMAGE_API const char* FormName(Form form);

// Decodes the first frame of a picture in memory (EXIF orientation of a
// JPEG applied). A picture of more than `pixelCap` pixels is refused from
// its header, before its pixels are allocated.
TOLVARIC_IMAGE_API Error Decode(const void* data, std::size_t length, Picture& picture,
                                std::uint64_t pixelCap = kDefaultPixelCap);

// The prepared BMP file bytes: 1-bit with the palette white, black (a set
// bit prints), or, with two inks, 8-bit with white, black and the ink. The
// width is padded to the paper width and to whole bytes with white. `bmp`
// is replaced on success and left as it was on failure.
// `detail`, when given, is filled as Detail says.
TOLVARIC_IMAGE_API Error Prepare(const Picture& picture, const Options& options, std::vector<std::uint8_t>& bmp,
                                 Detail* detail = nullptr);
TOLVARIC_IMAGE_API Error PrepareMemory(const void* data, std::size_t length, const Options& options,
                                       std::vector<std::uint8_t>& bmp, Detail* detail = nullptr);
// `path` is UTF-8 on every platform (Windows opens it through the
// wide-character calls, so any file name opens); a path that is not UTF-8
// names no file.
TOLVARIC_IMAGE_API Error PrepareFile(const char* path, const Options& options, std::vector<std::uint8_t>& bmp,
                                     Detail* detail = nullptr);

// Pixels a caller already holds: 1 (grey), 3 (RGB) or 4 (RGBA) bytes a
// pixel, rows top first, `stride` bytes apart; `length` is the bytes at
// `pixels`, and nothing past them is read.
TOLVARIC_IMAGE_API Error PreparePixels(const void* pixels, std::size_t length, int channels, std::uint32_t width,
                                       std::uint32_t height, std::size_t stride, const Options& options,
                                       std::vector<std::uint8_t>& bmp, Detail* detail = nullptr);

// For pixels handed over a strip of rows at a time (a browser copying them
// into a module's memory): true when PreparePixels takes pixels `width`
// wide straight to their grey levels with `options` (one ink, unturned, at
// their own width), and then GreyLevels' levels, prepared as one channel,
// give the same BMP; false otherwise, and for options out of range.
TOLVARIC_IMAGE_API bool ReadsAsGrey(std::uint32_t width, const Options& options);
// The grey levels of `rows` rows of pixels as PreparePixels reads them
// (laid over `background`), one a pixel into `grey`, rows `width` apart;
// `greyLength` the bytes at `grey`. BadOption, with nothing written, for a
// layout or a buffer that does not hold them.
TOLVARIC_IMAGE_API Error GreyLevels(const void* pixels, std::size_t length, int channels, std::uint32_t width,
                                    std::uint32_t rows, std::size_t stride, Rgb background, std::uint8_t* grey,
                                    std::size_t greyLength);

// The dots' names as the tool takes them ("floyd-steinberg"); "unknown" past the list.
TOLVARIC_IMAGE_API const char* DitherName(Dither dither);

// A print job straight from a picture: the bytes of Prepare, then
// CPtrTransBitmap::SetBitmap, then FrameJob with `frame`, made in one pass.
// Rows go from the decoder through every step in strips of a few hundred
// rows, and the dots of each strip straight into its bands, so that what is
// held is the job, its bands and a few rows: a PNG comes row by row (an
// interlaced one whole), a JPEG row by row at the smallest scale that
// still leaves the fitted size (1/2, 1/4 or 1/8 when it shrinks by 2 or
// more, as PrepareMemory and PrepareFile decode it). These need the whole
// picture, at most the pixel cap: a rotation, an EXIF orientation, a GIF
// or BMP file; and at the fitted size: Otsu's threshold and the auto dots
// (the grey plane) and two inks (the fitted colours and the dots). Two
// inks frame as FrameJob frames them: both planes with the graphics preset
// and frame.ink the ink's colour value, one plane by frame.color.
struct JobOptions {
    // A picture of more than 4 million pixels read row by row is decoded in
    // the calling thread while a second one takes the rows through every
    // later step; the job is the same bytes.
    bool threads = false;
};

// What went wrong, or what was chosen, beyond the Error.
struct JobReport {
    Detail detail;                        // as Prepare gives it
    FrameStatus frame = FrameStatus::Ok;  // with Error::FrameRefused: the framing's reason
    long conversionResult = 0;            // with FrameStatus::ConversionFailed: the conversion's code
    long width = 0;                       // the prepared picture's size in dots, once known
    long height = 0;
};

// `job` is replaced on success and left as it was on failure.
TOLVARIC_IMAGE_API Error PrepareJob(const Picture& picture, const Options& options, const FrameOptions& frame,
                                    CString& job, JobReport* report = nullptr, const JobOptions& more = JobOptions());
TOLVARIC_IMAGE_API Error PrepareJobMemory(const void* data, std::size_t length, const Options& options,
                                          const FrameOptions& frame, CString& job, JobReport* report = nullptr,
                                          const JobOptions& more = JobOptions());
TOLVARIC_IMAGE_API Error PrepareJobFile(const char* path, const Options& options, const FrameOptions& frame,
                                        CString& job, JobReport* report = nullptr,
                                        const JobOptions& more = JobOptions());

}  // namespace image
}  // namespace tolvaric

#endif
