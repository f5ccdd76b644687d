// Decoding: the shipped PNG, JPEG and GIF pictures pixel for pixel (JPEG
// within the loss of its coding), our own BMP decoder on built images and
// on the BMP Suite, and refusals: not a picture, unsupported forms,
// truncated and corrupt files, the pixel cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ImageTestSupport.h"
#include "support/BmpBuilder.h"

namespace {

using namespace image_test;
using namespace testing_support;
using tolvaric::image::Decode;
using tolvaric::image::Error;

// A wrong result is reported with EXPECT and the picture is returned all the same, because ASSERT
// can only be used in functions that return nothing. Callers check the size before they read
// pixels.
Picture DecodeFile(const std::string& path, Error expected = Error::None) {
    const std::string bytes = ReadBytes(path);
    Picture p;
    EXPECT_EQ(Decode(bytes.data(), bytes.size(), p), expected) << path;
    return p;
}

// Pixels lie row after row from the top, four bytes each, with no padding between rows. In a
// picture 13 wide, pixel (2, 1) starts at byte (1 * 13 + 2) * 4 = 60. Nothing checks x and y here,
// so they must lie inside the picture.
Rgba At(const Picture& p, uint32_t x, uint32_t y) {
    const uint8_t* o = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
    return {o[0], o[1], o[2], o[3]};
}

// Colours are compared as text in several tests so that a failed check prints its four channels in
// plain numbers. The longest form, "255,255,255,255", takes 16 bytes with its terminator and fits
// the buffer.
std::string Text(Rgba c) {
    char t[32];
    std::snprintf(t, sizeof t, "%d,%d,%d,%d", c.r, c.g, c.b, c.a);
    return t;
}

// The size is asserted first, since At reads without a bounds check. The tolerance holds for the
// worst single channel, not for the sum: 250,10,0,255 against 255,0,0,255 differs by 10. A failed
// ASSERT leaves this function only, so the calling test goes on to its next picture.
void ExpectPixels(const Picture& p, const std::function<Rgba(int, int)>& expected, int tolerance = 0) {
    ASSERT_EQ(p.width, static_cast<uint32_t>(kPictureWidth));
    ASSERT_EQ(p.height, static_cast<uint32_t>(kPictureHeight));
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            const Rgba got = At(p, x, y), want = expected(x, y);
            // Under alpha 0 the colour is not defined.
            const int d = want.a == 0 ? got.a
                                      : std::max({std::abs(got.r - want.r), std::abs(got.g - want.g),
                                                  std::abs(got.b - want.b), std::abs(got.a - want.a)});
            ASSERT_LE(d, tolerance) << "pixel " << x << "," << y << ": " << Text(got) << " for " << Text(want);
        }
}

Rgba GreyOf(uint8_t g, uint8_t a = 255) { return {g, g, g, a}; }

// One file and the function that computes the colour it should have at (x, y). std::function lets
// lambdas with different captures stand in one table.
struct PngCase {
    const char* name;
    std::function<Rgba(int, int)> expected;
};

TEST(ImageDecode, PngOfEveryColourTypeAndDepth) {
    // grey, palette and colour are factories: each fixes a depth or a flag and returns the
    // function of x and y that a case needs. The inner lambdas must capture by value, because the
    // outer call's parameters are gone by the time a pixel is asked for.
    auto grey = [](int bits) { return [bits](int x, int y) { return GreyOf(GreyLevel(GreySample(x, y, bits), bits)); }; };
    auto palette = [](int bits, bool transparency) {
        return [=](int x, int y) { return PaletteEntry(PaletteIndex(x, y, bits), transparency); };
    };
    auto colour = [](bool alpha) { return [alpha](int x, int y) { return ColourPixel(x, y, alpha); }; };
    // The grey value comes from the 8-bit grey pattern and the alpha from the colour pattern, so
    // this picture shares each half with another one in the table.
    auto greyAlpha = [](int x, int y) { return GreyOf(static_cast<uint8_t>(GreySample(x, y, 8)), ColourPixel(x, y, true).a); };
    // The interlaced files are held to the same functions as the plain ones: interlacing changes
    // the order in which pixels are stored, not the picture that comes out.
    const PngCase cases[] = {
        {"grey-1.png", grey(1)},
        {"grey-2.png", grey(2)},
        {"grey-4.png", grey(4)},
        {"grey-8.png", grey(8)},
        {"grey-16.png", grey(8)},  // 16-bit samples keep their high byte
        {"grey-alpha-8.png", greyAlpha},
        {"grey-alpha-16.png", greyAlpha},
        {"rgb-8.png", colour(false)},
        {"rgb-16.png", colour(false)},
        {"rgba-8.png", colour(true)},
        {"rgba-16.png", colour(true)},
        {"rgba-8-interlaced.png", colour(true)},
        {"palette-1.png", palette(1, false)},
        {"palette-2-transparent.png", palette(2, true)},
        {"palette-4-transparent.png", palette(4, true)},
        {"palette-8.png", palette(8, false)},
        {"palette-8-transparent-interlaced.png", palette(8, true)},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPixels(DecodeFile(PicturePath(c.name)), c.expected);
    }
}

TEST(ImageDecode, GifFirstFrameWithTransparencyAndInterlace) {
    // Index 0 is the transparent one here, so only its alpha is compared. The other indexes must
    // give their opaque palette colours. The two files below use the same index pattern, but there
    // index 0 is an ordinary colour.
    ExpectPixels(DecodeFile(PicturePath("transparent.gif")), [](int x, int y) {
        const unsigned i = PaletteIndex(x, y, 4);
        return i == 0 ? Rgba{0, 0, 0, 0} : PaletteEntry(i, false);
    });
    auto opaque = [](int x, int y) { return PaletteEntry(PaletteIndex(x, y, 4), false); };
    ExpectPixels(DecodeFile(PicturePath("interlaced.gif")), opaque);
    ExpectPixels(DecodeFile(PicturePath("two-frames.gif")), opaque);  // the second frame never shows
}

TEST(ImageDecode, JpegBaselineProgressiveGreyAndSubsampled) {
    auto colour = [](int x, int y) { return ColourPixel(x, y, false); };
    // Quality 95 loses a few levels; 4:2:0 halves the colour detail.
    ExpectPixels(DecodeFile(PicturePath("rgb-baseline.jpg")), colour, 20);
    ExpectPixels(DecodeFile(PicturePath("rgb-progressive.jpg")), colour, 20);
    // Half the colour resolution: only the brightness is kept pixel for pixel.
    auto luma = [](Rgba c) { return (c.r * 19595 + c.g * 38470 + c.b * 7471 + 32768) >> 16; };
    // The three weights add up to 65536, so the shift by 16 brings the sum back to 0..255, and the
    // added 32768 rounds it to the nearest value. White stays (255 * 65536 + 32768) >> 16 = 255.
    const Picture subsampled = DecodeFile(PicturePath("rgb-420.jpg"));
    ASSERT_EQ(subsampled.width, static_cast<uint32_t>(kPictureWidth));
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            EXPECT_NEAR(luma(At(subsampled, x, y)), luma(ColourPixel(x, y, false)), 12) << x << "," << y;
    // A grey picture has no colour channels to lose detail in, so it is held to a tighter
    // tolerance than the colour ones.
    ExpectPixels(DecodeFile(PicturePath("grey.jpg")), [](int x, int y) { return GreyOf(static_cast<uint8_t>(GreySample(x, y, 8))); }, 6);

    // Arithmetic-coding conditions (FF CC) before the frame are not a frame,
    // though their bytes would read as one of 4376 x 1281.
    std::string dac = ReadBytes(PicturePath("rgb-baseline.jpg"));
    // Offset 2 is right behind the two-byte start marker. The length 00 08 counts itself and the
    // six bytes after it, so the next marker follows at once. Read as a frame, those six would
    // begin with a precision of 8, a height of 0x1118 and a width of 0x0501. The explicit 10 is
    // needed because the literal holds a zero byte, which would otherwise end it.
    dac.insert(2, std::string("\xFF\xCC\x00\x08\x08\x11\x18\x05\x01\x22", 10));
    Picture p;
    ASSERT_EQ(Decode(dac.data(), dac.size(), p), Error::None);
    ExpectPixels(p, colour, 20);
}

TEST(ImageDecode, JpegExifOrientationIsApplied) {
    const Picture plain = DecodeFile(PicturePath("rgb-baseline.jpg"));
    // A stored picture, whether its upright form exchanges width and height, and the way back from
    // an output pixel to the stored one. Going backwards lets the loop visit each output pixel
    // once.
    struct Case {
        const char* name;
        bool swaps;
        // Where output pixel (x, y) comes from in the stored picture.
        std::function<std::pair<int, int>(int, int)> source;
    };
    const int w = kPictureWidth, h = kPictureHeight;
    // For orientation 6, output (0, 0) comes from stored (0, h - 1), the bottom left corner: a
    // quarter turn clockwise. For 8 it comes from (w - 1, 0), the top right corner: a quarter turn
    // the other way. Orientation 3 is a half turn, which keeps the size.
    const Case cases[] = {
        {"exif-orientation-3.jpg", false, [=](int x, int y) { return std::make_pair(w - 1 - x, h - 1 - y); }},
        {"exif-orientation-6.jpg", true, [=](int x, int y) { return std::make_pair(y, h - 1 - x); }},
        {"exif-orientation-8.jpg", true, [=](int x, int y) { return std::make_pair(w - 1 - y, x); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = DecodeFile(PicturePath(c.name));
        // Both sides are asserted before the loop because the loop runs over the decoded size:
        // with any other size, source would give coordinates outside the stored picture.
        ASSERT_EQ(p.width, static_cast<uint32_t>(c.swaps ? h : w));
        ASSERT_EQ(p.height, static_cast<uint32_t>(c.swaps ? w : h));
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x) {
                const auto s = c.source(static_cast<int>(x), static_cast<int>(y));
                const Rgba want = ColourPixel(s.first, s.second, false), got = At(p, x, y);
                // Here the differences of red and green are added up and blue is left out, so the
                // limit of 30 is shared by two channels. A wrong turn moves the pattern and shows
                // as far larger differences than the coding loss.
                ASSERT_LE(std::abs(got.r - want.r) + std::abs(got.g - want.g), 30) << x << "," << y;
            }
    }
    EXPECT_EQ(plain.width, static_cast<uint32_t>(w));
}

// --- BMP, our own decoder ---

const std::vector<Rgb> kPalette = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};

// Low byte first, as BMP stores its numbers. The casts keep only 16 bits of v, which is why Put32
// can pass its whole value for the lower half: 0x11223344 becomes 44 33 22 11.
std::string Put16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Put32(uint32_t v) { return Put16(v) + Put16(v >> 16); }

TEST(ImageDecode, BmpPaletteDepthsAndHeaderForms) {
    struct Case {
        uint16_t bits;
        uint32_t header;
        bool topDown;
    };
    // The header length tells the forms apart: 12 and 64 bytes are the OS/2 headers, 40 the common
    // Windows one, 124 the V5 one. The 12-byte form also has palette entries of three bytes where
    // the others have four, so it is tried at several depths.
    const Case cases[] = {{1, 40, false}, {2, 40, false}, {4, 40, false}, {8, 40, false}, {1, 12, false},
                          {4, 12, false}, {8, 12, false}, {8, 124, false}, {8, 40, true},  {4, 64, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, header " + std::to_string(c.header) + (c.topDown ? " top-down" : ""));
        const int w = 5, h = 3;
        // A negative height is how a BMP says that its first stored row is the top one. The
        // decoded height must still come out as 3.
        BmpBuilder b(w, c.topDown ? -h : h, c.bits, c.header);
        // One bit can only name two colours. The deeper cases use four, so at 4 and 8 bits the
        // palette is shorter than the depth allows.
        const unsigned entries = c.bits == 1 ? 2 : 4;
        b.Palette(std::vector<Rgb>(kPalette.begin(), kPalette.begin() + entries));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned index = (x + y) % entries;
                if (c.bits == 2) {  // the builder packs 1, 4 and 8 bits
                    // Unless the file is top-down, the bottom row is stored first: with h = 3,
                    // picture row 0 lies in stored row 2.
                    const int stored = c.topDown ? y : h - 1 - y;
                    std::string bits = b.BitData();
                    auto& byte = reinterpret_cast<unsigned char&>(bits[static_cast<size_t>(stored * b.Stride() + x / 4)]);
                    // Four pixels share a byte, the leftmost in the highest bits. Index 2 at x = 1
                    // is shifted by 4 and sets 0x20; x = 4 starts the next byte. The OR keeps the
                    // pixels already put there, since the data is taken from the builder and
                    // handed back for each pixel.
                    byte = static_cast<unsigned char>(byte | index << (6 - 2 * (x % 4)));
                    b.Bits(bits);
                } else {
                    b.Pixel(x, y, index);
                }
            }
        const std::string file = b.Build();
        Picture p;
        ASSERT_EQ(Decode(file.data(), file.size(), p), Error::None);
        ASSERT_EQ(p.width, 5u);
        ASSERT_EQ(p.height, 3u);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgb e = kPalette[(x + y) % entries];
                EXPECT_EQ(Text(At(p, x, y)), Text(Rgba{e.r, e.g, e.b, 255})) << x << "," << y;
            }
    }
}

// A 2 x 1 picture of `bits` per pixel whose header (`header` bytes) and
// masks are given; pixel values little-endian.
std::string DirectColour(uint16_t bits, uint32_t header, uint32_t compression, const std::vector<uint32_t>& masks,
                         const std::vector<uint32_t>& pixels) {
    BmpBuilder b(2, 1, bits, header);
    b.Compression(compression);
    std::string bitsData;
    // A 24-bit pixel is the 32-bit form without its last, highest byte: 0x102030 is written as 30
    // 20 10, which is blue, green, red in the file.
    for (uint32_t p : pixels) bitsData += bits == 16 ? Put16(p) : bits == 24 ? Put32(p).substr(0, 3) : Put32(p);
    // BMP rows are padded to a multiple of four bytes. Two 24-bit pixels take 6 bytes and get two
    // zeros; at 16 and 32 bits the two pixels fill the row.
    bitsData.resize(static_cast<size_t>(b.Stride()), '\0');
    b.Bits(bitsData);
    std::string file = b.Build();
    // Masks: inside a header of 52 bytes or more, or right after a 40-byte one.
    std::string maskBytes;
    for (uint32_t m : masks) maskBytes += Put32(m);
    if (header >= 52) {
        // 14 bytes of file header and the first 40 of the picture header come before the masks.
        // They are fields of this longer header, so they are written over what is there and the
        // file keeps its length.
        file.replace(14 + 40, maskBytes.size(), maskBytes);
    } else if (!masks.empty()) {
        // After a 40-byte header the masks are extra bytes that push the pixels back. The file
        // size at offset 2 and the offset of the pixel data at 10 have to follow: three masks add
        // 12 bytes, so the pixels start at 66 instead of 54.
        file.insert(14 + 40, maskBytes);
        const uint32_t size = static_cast<uint32_t>(file.size());
        file.replace(2, 4, Put32(size));
        file.replace(10, 4, Put32(14 + 40 + static_cast<uint32_t>(maskBytes.size())));
    }
    return file;
}

TEST(ImageDecode, BmpDirectColourAndBitFields) {
    struct Case {
        const char* what;
        std::string file;
        Rgba first, second;
    };
    // Narrow fields must be stretched to the full 0..255. In 5-6-5, 0x8410 holds 16, 32 and 16,
    // which become 132, 130 and 132. With 10-bit fields, 0x3FFFFC00 has red and green at 1023 and
    // blue at 0. Where there is no alpha field, or its mask is 0, the pixel must be opaque; with
    // one, an all-zero pixel is fully transparent.
    const Case cases[] = {
        {"24-bit", DirectColour(24, 40, 0, {}, {0x102030, 0xFFFFFF}), {0x10, 0x20, 0x30, 255}, {255, 255, 255, 255}},
        {"16-bit default 5-5-5", DirectColour(16, 40, 0, {}, {0x7C00, 0x001F}), {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"16-bit 5-6-5 fields", DirectColour(16, 40, 3, {0xF800, 0x07E0, 0x001F}, {0x07E0, 0x8410}),
         {0, 255, 0, 255}, {132, 130, 132, 255}},
        {"32-bit default, fourth byte ignored", DirectColour(32, 40, 0, {}, {0xAA102030, 0}), {0x10, 0x20, 0x30, 255},
         {0, 0, 0, 255}},
        {"32-bit fields with alpha (56-byte header)",
         DirectColour(32, 56, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0x80FF0000, 0}), {255, 0, 0, 0x80}, {0, 0, 0, 0}},
        {"32-bit fields with alpha (V5)", DirectColour(32, 124, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0x80FF0000, 0}),
         {255, 0, 0, 0x80}, {0, 0, 0, 0}},
        {"32-bit alpha fields after a 40-byte header",
         DirectColour(32, 40, 6, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, {0x11223344, 0}), {0x11, 0x22, 0x33, 0x44},
         {0, 0, 0, 0}},
        {"32-bit 10-bit fields keep the top 8 bits", DirectColour(32, 56, 3, {0x3FF00000, 0xFFC00, 0x3FF, 0}, {0x3FFFFC00, 0x3FF}),
         {255, 255, 0, 255}, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture p;
        ASSERT_EQ(Decode(c.file.data(), c.file.size(), p), Error::None);
        ASSERT_EQ(p.width, 2u);
        EXPECT_EQ(Text(At(p, 0, 0)), Text(c.first));
        EXPECT_EQ(Text(At(p, 1, 0)), Text(c.second));
    }
}

// Compression 1 is the run-length form for 8 bits and 2 the one for 4 bits. The data goes in as
// given, so the caller writes the row ends and the end code. A negative h marks the rows as
// top-down, which the refusal test uses.
std::string RunLength(uint16_t bits, int w, int h, const std::string& data) {
    BmpBuilder b(w, h, bits);
    b.Compression(bits == 8 ? 1 : 2).Palette(kPalette).Bits(data);
    return b.Build();
}

TEST(ImageDecode, BmpRunLengthWithRunsLiteralsDeltasAndEnds) {
    // 8 bits, 7 x 3: bottom row a run of 4 of index 1, then a literal 2, 3,
    // 1 (padded to a whole word); the middle row skipped by a delta; the
    // top row a run of 6 of index 2, and the end.
    const std::string rle8 = std::string("\x04\x01\x00\x03\x02\x03\x01\x00", 8) + std::string("\x00\x00", 2) +
                             std::string("\x00\x02\x00\x01", 4) + std::string("\x06\x02\x00\x01", 4);
    Picture p;
    // Rows are coded from the bottom up, so the first codes fill y = 2: x 0 to 3 from the run, 4
    // to 6 from the literal. 00 00 ends that row, and the delta 00 02 00 01 moves 0 right and 1
    // up, past y = 1. The last run fills x 0 to 5 of y = 0 and leaves x = 6 unset.
    std::string file = RunLength(8, 7, 3, rle8);
    ASSERT_EQ(Decode(file.data(), file.size(), p), Error::None);
    EXPECT_EQ(Text(At(p, 0, 2)), "255,255,255,255");
    EXPECT_EQ(Text(At(p, 4, 2)), "255,0,0,255");
    EXPECT_EQ(Text(At(p, 5, 2)), "0,0,255,255");
    EXPECT_EQ(Text(At(p, 3, 1)), "0,0,0,0") << "skipped pixels are transparent";
    EXPECT_EQ(Text(At(p, 6, 2)), "255,255,255,255");
    EXPECT_EQ(Text(At(p, 5, 0)), "255,0,0,255");
    EXPECT_EQ(Text(At(p, 6, 0)), "0,0,0,0");

    // 4 bits, 6 x 1: a run of 3 alternating 1 and 2, then a literal of 3
    // pixels (3, 0, 2), then the end.
    const std::string rle4 = std::string("\x03\x12\x00\x03\x30\x20\x00\x01", 8);
    // Each byte holds two pixels, the high half first: the run 03 12 gives 1, 2, 1 and the literal
    // bytes 30 20 give 3, 0, 2 with the last half unused. Index 0 written by a literal is the
    // palette's opaque black, unlike a pixel that was skipped.
    file = RunLength(4, 6, 1, rle4);
    ASSERT_EQ(Decode(file.data(), file.size(), p), Error::None);
    const char* want[] = {"255,255,255,255", "255,0,0,255", "255,255,255,255", "0,0,255,255", "0,0,0,255", "255,0,0,255"};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Text(At(p, x, 0)), want[x]) << x;

    // Runs that pass the end of their row are cut there, in both forms: the
    // bottom row is ended at once, the top one gets a run (then a literal)
    // one pixel too long, which must not reach the row below.
    for (const std::string& top : {std::string("\x04\x02", 2), std::string("\x00\x04\x02\x02\x02\x02", 6)}) {
        // The leading 00 00 leaves the bottom row untouched, so it must stay transparent. In the
        // decoded rows, which start at the top, the place after (2, 0) is (0, 1): a fourth pixel
        // that was not cut off would show up there.
        file = RunLength(8, 3, 2, std::string("\x00\x00", 2) + top + std::string("\x00\x01", 2));
        ASSERT_EQ(Decode(file.data(), file.size(), p), Error::None);
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(Text(At(p, x, 0)), "255,0,0,255") << x;
            EXPECT_EQ(Text(At(p, x, 1)), "0,0,0,0") << x;
        }
    }
}

TEST(ImageDecode, RefusalsCarryTheirCode) {
    BmpBuilder good(4, 4, 8);
    good.Palette(kPalette);
    const std::string png = ReadBytes(PicturePath("rgb-8.png"));
    std::string hugePng = png;
    // Width and height stand at offset 16, behind the 8-byte signature and the length and type of
    // the first chunk, high byte first. The chunk's checksum is left as it was, so the expected
    // TooLarge also means that the size is judged before a checksum error is reported.
    hugePng.replace(16, 8, std::string("\x00\x00\x27\x11\x00\x00\x27\x10", 8));  // 10001 x 10000
    // A JPEG's headers up to its first scan's data, then data of our own.
    const std::string jpeg = ReadBytes(PicturePath("rgb-baseline.jpg"));
    const size_t scan = jpeg.find("\xFF\xDA");
    // The two bytes after the scan marker are the length of the scan's header, high byte first,
    // and count themselves. Adding that length to scan + 2 gives the first byte of the coded data,
    // where the substring stops.
    const std::string headers = jpeg.substr(0, scan + 2 + (static_cast<uint8_t>(jpeg[scan + 2]) << 8 | static_cast<uint8_t>(jpeg[scan + 3])));
    std::string noise;
    // A fixed start value and unsigned arithmetic that wraps give the same bytes on each run. The
    // % 0xFF leaves 0 to 254, so no byte is FF and the noise cannot hold a marker that would end
    // the scan early.
    for (unsigned i = 0, v = 1; i < 1024; ++i, v = v * 1103515245u + 12345u) noise += static_cast<char>((v >> 16) % 0xFF);
    std::string hugeJpeg = jpeg;
    const size_t frame = hugeJpeg.find("\xFF\xC0");
    // Behind the frame marker come two bytes of length and one of precision, so the height starts
    // at frame + 5 and the width at frame + 7. In a JPEG the height comes first: 27 10 is 10000
    // and 27 11 is 10001.
    hugeJpeg.replace(frame + 5, 4, std::string("\x27\x10\x27\x11", 4));  // 10001 x 10000
    struct Case {
        const char* what;
        std::string bytes;
        Error expected;
    };
    // The short inputs are measured to fail at a chosen place. The BMP with rows cut short needs 4
    // * 4 = 16 bytes and has 10. The PNG cut at 20 bytes ends between its width and its height.
    // The GIF without a frame keeps 13 bytes of header and 48 of palette, 16 colours of three
    // bytes, and then goes straight to its trailer. Literals with zero bytes inside are given
    // their length.
    const Case cases[] = {
        {"nothing", "", Error::NotAPicture},
        {"text", "hello, printer", Error::NotAPicture},
        {"TIFF", std::string("II*\0\x08\0\0\0", 8), Error::Unsupported},
        {"WebP", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), Error::Unsupported},
        {"BMP with a wrong bfSize", BmpBuilder(good).FileSize(99).Build(), Error::Corrupt},
        {"BMP rows cut short", BmpBuilder(4, 4, 8).Palette(kPalette).Bits(std::string(10, '\0')).Build(), Error::Corrupt},
        {"BMP run-length rows stored top-down", RunLength(8, 2, -2, std::string("\x00\x01", 2)), Error::Corrupt},
        {"BMP of 64 bits", BmpBuilder(2, 2, 64).Build(), Error::Unsupported},
        {"BMP holding a JPEG", BmpBuilder(2, 2, 24).Compression(4).Build(), Error::Unsupported},
        {"BMP of 7 bits", BmpBuilder(2, 2, 7).Build(), Error::Corrupt},
        {"BMP of width 0", BmpBuilder(0, 2, 24).Bits("abcd").Build(), Error::Corrupt},
        {"BMP over the cap", BmpBuilder(20000, 10000, 1).Bits("x").Build(), Error::TooLarge},
        {"PNG over the cap", hugePng, Error::TooLarge},
        {"PNG cut in its header", png.substr(0, 20), Error::Corrupt},
        {"PNG cut in its data", png.substr(0, png.size() - 20), Error::Corrupt},
        {"JPEG cut in its scan", ReadBytes(PicturePath("rgb-baseline.jpg")).substr(0, 600), Error::Corrupt},
        {"JPEG cut before its frame", ReadBytes(PicturePath("rgb-baseline.jpg")).substr(0, 30), Error::Corrupt},
        {"JPEG of its headers alone", headers + "\xFF\xD9", Error::Corrupt},
        {"JPEG over the cap", hugeJpeg, Error::TooLarge},
#if !defined(_WIN32)
        // Damage only a decoder sees; the system's decoder on Windows
        // draws what it can of them.
        {"JPEG with noise for its scan data", headers + noise + "\xFF\xD9", Error::Corrupt},
        {"JPEG with bytes past its scan data", jpeg.substr(0, jpeg.size() - 2) + "garbage\xFF\xD9", Error::Corrupt},
#endif
        {"GIF cut in its data", ReadBytes(PicturePath("interlaced.gif")).substr(0, 60), Error::Corrupt},
        {"GIF without a frame", ReadBytes(PicturePath("interlaced.gif")).substr(0, 13 + 48) + ";", Error::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture p;
        p.width = 77;  // a refusal leaves the picture as it was
        EXPECT_EQ(Decode(c.bytes.data(), c.bytes.size(), p), c.expected);
        EXPECT_EQ(p.width, 77u);
        // Each code expected in the table must have a text of its own and not fall through to the
        // general one.
        EXPECT_STRNE(tolvaric::image::ErrorText(c.expected), "unknown error");
    }
    Picture p;
    // The last argument is the largest number of pixels allowed, and the limit itself still
    // passes: the picture has 13 * 7 = 91, so 90 refuses it and 91 lets it through.
    EXPECT_EQ(Decode(png.data(), png.size(), p, 13 * 7 - 1), Error::TooLarge) << "the cap is settable";
    EXPECT_EQ(Decode(png.data(), png.size(), p, 13 * 7), Error::None);
}

// Every byte of each small picture changed in turn, and every length cut:
// each variant decodes or is refused, never a fault (the sanitizers watch).
TEST(ImageDecode, CorruptedAndCutFilesNeverFault) {
    for (const char* name : {"palette-4-transparent.png", "rgba-8-interlaced.png", "rgb-progressive.jpg", "grey.jpg",
                             "interlaced.gif", "transparent.gif"}) {
        SCOPED_TRACE(name);
        const std::string good = ReadBytes(PicturePath(name));
        for (size_t i = 0; i < good.size(); ++i) {
            // The masks change the lowest bit, the highest bit and all eight, which gives a near
            // value, a jump by 128 and the complement.
            for (int flip : {0x01, 0x80, 0xFF}) {
                std::string bad = good;
                bad[i] = static_cast<char>(bad[i] ^ flip);
                std::vector<char> exact(bad.begin(), bad.end());  // exactly its size, for the sanitizers
                Picture p;
                // The result is not looked at, since a changed byte may well leave a picture that
                // decodes. The cap of 65536 pixels keeps a damaged size field from making
                // thousands of rounds slow or hungry for memory.
                Decode(exact.data(), exact.size(), p, 1 << 16);
            }
            // The cut holds the first i bytes, from none at all up to one less than the file.
            // Unlike a changed file, a cut one has a known outcome: it must be refused.
            std::vector<char> cut(good.begin(), good.begin() + static_cast<long>(i));
            Picture p;
            // A GIF's frame ends before its trailer byte, which is not needed.
            const bool trailerOnly = i + 1 == good.size() && std::string(name).find(".gif") != std::string::npos;
            if (!trailerOnly) {
                EXPECT_NE(Decode(cut.data(), cut.size(), p), Error::None) << "cut at " << i;
            }
        }
    }
}

// The BMP Suite: good files decode, and decode alike where they hold the
// same picture in other forms; questionable and bad files decode or are
// refused, never a fault.
TEST(ImageDecode, BmpSuite) {
    // File names are joined on without a separator of their own, so the root has to end in one.
    const std::string root = BmpSuitePath("");
    std::error_code error;
    // The error code form reports a missing folder without throwing. The suite is optional: where
    // it is absent the test counts as skipped, not failed.
    if (!std::filesystem::is_directory(root, error)) GTEST_SKIP() << "no BMP Suite at " << root;
    // Without a result pointer, any refusal is a failure of the test. With one, the caller gets
    // the code and judges it, as the loop over the outcomes does for files that should be refused.
    auto decode = [&](const std::string& name, Error* result = nullptr) {
        const std::string bytes = ReadBytes(root + name);
        Picture p;
        const Error e = Decode(bytes.data(), bytes.size(), p);
        if (result) *result = e;
        else EXPECT_EQ(e, Error::None) << name;
        return p;
    };
    // The pictures are dropped here; this pass only demands that each file in the folder decodes.
    for (const auto& entry : std::filesystem::directory_iterator(root + "g")) decode("g/" + entry.path().filename().string());
    // This picture is the yardstick for the files that hold the same one in other forms. Comparing
    // with == inside EXPECT_TRUE reports only the file's name on a mismatch, where EXPECT_EQ would
    // also print the pixel data.
    const Picture pal8 = decode("g/pal8.bmp");
    for (const char* same : {"g/pal8topdown.bmp", "g/pal8rle.bmp", "g/pal8os2.bmp", "g/pal8v4.bmp", "g/pal8v5.bmp",
                             "q/pal8os2v2.bmp", "q/pal8os2v2-16.bmp"})
        EXPECT_TRUE(decode(same).rgba == pal8.rgba) << same;
    EXPECT_TRUE(decode("g/pal4rle.bmp").rgba == decode("g/pal4.bmp").rgba);
    // The 32-bit forms must match this 24-bit file byte for byte, so their pixels have to come out
    // with alpha 255 as well.
    const Picture rgb24 = decode("g/rgb24.bmp");
    for (const char* same : {"g/rgb32.bmp", "g/rgb32bf.bmp", "g/rgb32bfdef.bmp", "q/rgb32-xbgr.bmp"})
        EXPECT_TRUE(decode(same).rgba == rgb24.rgba) << same;
    EXPECT_TRUE(decode("g/rgb16-565.bmp").rgba == decode("g/rgb16-565pal.bmp").rgba);
    // Questionable files that hold a good one's picture in another form.
    for (const char* same : {"q/pal8offs.bmp", "q/pal8os2sp.bmp", "q/pal8oversizepal.bmp", "b/badpalettesize.bmp"})
        EXPECT_TRUE(decode(same).rgba == pal8.rgba) << same;
    for (const char* same : {"q/rgb24largepal.bmp", "q/rgb24lprof.bmp", "q/rgb24prof.bmp", "q/rgb32fakealpha.bmp",
                             "q/rgb32h52.bmp"})
        EXPECT_TRUE(decode(same).rgba == rgb24.rgba) << same;
    // These have real alpha, so they are measured against one of their own group and not against
    // the opaque rgb24 picture.
    const Picture rgba32 = decode("q/rgba32-1.bmp");
    for (const char* same : {"q/rgba32-2.bmp", "q/rgba32abf.bmp", "q/rgba32h56.bmp"})
        EXPECT_TRUE(decode(same).rgba == rgba32.rgba) << same;
    EXPECT_TRUE(decode("q/rgb16faketrns.bmp").rgba == decode("g/rgb16.bmp").rgba);
    // Files in the b folder are not all refused: those listed here must be drawn exactly as this
    // one is.
    const Picture pal1 = decode("g/pal1.bmp");
    for (const char* same : {"b/badbitssize.bmp", "b/baddens1.bmp", "b/baddens2.bmp", "b/badheadersize.bmp", "b/badplanes.bmp"})
        EXPECT_TRUE(decode(same).rgba == pal1.rgba) << same;

    // Every other questionable and bad file has its outcome: drawn (None) or
    // refused with its code. A file of the suite missing here fails too.
    const std::map<std::string, Error> outcomes = {
        {"q/pal1huffmsb.bmp", Error::Corrupt}, {"q/pal1p1.bmp", Error::None}, {"q/pal2.bmp", Error::None},
        {"q/pal2color.bmp", Error::None}, {"q/pal4rlecut.bmp", Error::None}, {"q/pal4rletrns.bmp", Error::None},
        {"q/pal8offs.bmp", Error::None}, {"q/pal8os2-hs.bmp", Error::Corrupt}, {"q/pal8os2-sz.bmp", Error::Corrupt},
        {"q/pal8os2sp.bmp", Error::None}, {"q/pal8os2v2-16.bmp", Error::None}, {"q/pal8os2v2-40sz.bmp", Error::Corrupt},
        {"q/pal8os2v2-sz.bmp", Error::Corrupt}, {"q/pal8os2v2.bmp", Error::None}, {"q/pal8oversizepal.bmp", Error::None},
        {"q/pal8rlecut.bmp", Error::None}, {"q/pal8rletrns.bmp", Error::None}, {"q/rgb16-231.bmp", Error::None},
        {"q/rgb16-3103.bmp", Error::None}, {"q/rgb16faketrns.bmp", Error::None}, {"q/rgb24jpeg.bmp", Error::Unsupported},
        {"q/rgb24largepal.bmp", Error::None}, {"q/rgb24lprof.bmp", Error::None}, {"q/rgb24png.bmp", Error::Unsupported},
        {"q/rgb24prof.bmp", Error::None}, {"q/rgb24prof2.bmp", Error::None}, {"q/rgb24rle24.bmp", Error::Corrupt},
        {"q/rgb32-111110.bmp", Error::None}, {"q/rgb32-7187.bmp", Error::None}, {"q/rgb32-xbgr.bmp", Error::None},
        {"q/rgb32fakealpha.bmp", Error::None}, {"q/rgb32h52.bmp", Error::None}, {"q/rgba16-1924.bmp", Error::None},
        {"q/rgba16-4444.bmp", Error::None}, {"q/rgba16-5551.bmp", Error::None}, {"q/rgba32-1.bmp", Error::None},
        {"q/rgba32-1010102.bmp", Error::None}, {"q/rgba32-2.bmp", Error::None}, {"q/rgba32-61754.bmp", Error::None},
        {"q/rgba32-81284.bmp", Error::None}, {"q/rgba32abf.bmp", Error::None}, {"q/rgba32h56.bmp", Error::None},
        {"q/rgba64.bmp", Error::Unsupported},
        {"b/badbitcount.bmp", Error::Corrupt}, {"b/badbitssize.bmp", Error::None}, {"b/baddens1.bmp", Error::None},
        {"b/baddens2.bmp", Error::None}, {"b/badfilesize.bmp", Error::Corrupt}, {"b/badheadersize.bmp", Error::None},
        {"b/badpalettesize.bmp", Error::None}, {"b/badplanes.bmp", Error::None}, {"b/badrle.bmp", Error::None},
        {"b/badrle4.bmp", Error::None}, {"b/badrle4bis.bmp", Error::None}, {"b/badrle4ter.bmp", Error::None},
        {"b/badrlebis.bmp", Error::None}, {"b/badrleter.bmp", Error::None}, {"b/badwidth.bmp", Error::Corrupt},
        {"b/pal8badindex.bmp", Error::None}, {"b/reallybig.bmp", Error::Corrupt}, {"b/rgb16-880.bmp", Error::None},
        {"b/rletopdown.bmp", Error::Corrupt}, {"b/shortfile.bmp", Error::Corrupt},
    };
    for (const char* folder : {"q", "b"})
        for (const auto& entry : std::filesystem::directory_iterator(root + folder)) {
            // The key is put together with a forward slash, as in the table, and not taken from
            // the path, whose separator depends on the platform.
            const std::string name = std::string(folder) + "/" + entry.path().filename().string();
            const auto want = outcomes.find(name);
            if (want == outcomes.end()) {
                // A file without an entry is a failure, yet the loop goes on, so one run names all
                // the files that still need an outcome.
                ADD_FAILURE() << name << ": no outcome listed";
                continue;
            }
            Error e = Error::None;
            const Picture p = decode(name, &e);
            // The casts make a mismatch print as two numbers.
            EXPECT_EQ(static_cast<int>(e), static_cast<int>(want->second)) << name;
            if (e == Error::None) {
                // A picture that was drawn must have four bytes for each pixel, whatever the state
                // of its file. Starting the product with a size_t keeps it from being worked out
                // in 32 bits.
                EXPECT_EQ(p.rgba.size(), size_t{4} * p.width * p.height) << name;
            }
        }
}

}  // namespace
