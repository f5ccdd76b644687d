// Preparation through the public interface, read back through the core's
// load and raster conversion: what a printer would be sent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageTestSupport.h"

namespace {

using namespace image_test;
using namespace tolvaric::image;
using testing_support::Rgba;

// Shared by the tests that need a finished BMP. ASSERT_EQ works only in functions returning void,
// so a failure here is recorded with EXPECT_EQ and the test runs on with whatever the buffer
// holds. Callers that index into the result check its size first or loop over the sizes they got.
std::vector<uint8_t> Prepared(const Picture& p, const Options& o) {
    std::vector<uint8_t> bmp;
    EXPECT_EQ(Prepare(p, o, bmp), Error::None);
    return bmp;
}

// Everything but the dither stays at its default: no paper, no asked width, one ink. Naming a
// dither matters because the default one is chosen from the picture's tones (see
// AutoDitherFollowsTheTonesOfThePicture), which would make expected dots depend on the test
// picture.
Options With(Dither d) {
    Options o;
    o.dither = d;
    return o;
}

const Rgba kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255}, kRed{255, 0, 0, 255};

TEST(ImagePrepare, OneInkBmpIsOneBitWhiteThenBlackAndPaddedToWholeBytes) {
    // Ten pixels are not a whole number of bytes, so the row grows to 16 dots. The five black
    // pixels give five dots; the five white ones and the six added dots must all read as white,
    // which makes the eleven points of the expected row.
    const Picture p = Grey(10, 3, [](uint32_t x, uint32_t) { return x < 5 ? 0 : 255; });
    const std::vector<uint8_t> bmp = Prepared(p, With(Dither::Threshold));
    CPtrTransBitmap bitmap;
    Load(bmp, bitmap);
    EXPECT_EQ(bitmap.GetWidth(), 16);
    EXPECT_EQ(bitmap.GetHeight(), 3);
    EXPECT_EQ(bitmap.GetBitCount(), 1);
    // The colour table follows the 40-byte BITMAPINFOHEADER, four bytes an entry in the order
    // blue, green, red, reserved. Entry 0 must be white and entry 1 black, so a set bit is a
    // printed dot and zeroed padding stays white.
    const auto* table = reinterpret_cast<const unsigned char*>(bitmap.GetInfo()) + 40;
    EXPECT_EQ(std::vector<int>(table, table + 8), (std::vector<int>{255, 255, 255, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Dots(bmp), std::vector<std::string>(3, "#####..........."));
}

TEST(ImagePrepare, PaperWidthAndAlignment) {
    // Arguments are the roll width in millimetres and the resolution in dots per inch. The result
    // is looked up rather than scaled: a pair that is not known, such as 80 at 300, gives 0
    // instead of an estimate.
    EXPECT_EQ(PaperWidth(58, 203), 384);
    EXPECT_EQ(PaperWidth(80, 203), 576);
    EXPECT_EQ(PaperWidth(58, 180), 360);
    EXPECT_EQ(PaperWidth(80, 180), 512);
    EXPECT_EQ(PaperWidth(80, 300), 0);
    const Picture p = Grey(6, 1, [](uint32_t, uint32_t) { return 0; });
    struct Case {
        Align align;
        long paper;
        const char* dots;
    };
    // Alignment is worked out against the paper width as asked, and only then is the row filled to
    // whole bytes. On 20 dots the picture of 6 leaves 14 spare: centred it starts after 7, on the
    // right after all 14, and the 4 dots up to 24 are filler after the paper's edge. With 19 dots
    // 13 are spare, 6 to the left and 7 to the right.
    const Case cases[] = {
        {Align::Left, 20, "######.................."},
        {Align::Centre, 20, ".......######..........."},
        {Align::Right, 20, "..............######...."},
        {Align::Centre, 16, ".....######....."},
        {Align::Centre, 19, "......######............"},  // the odd spare dot goes right
        {Align::Centre, 0, "######.."},  // no paper: whole bytes only
    };
    for (const Case& c : cases) {
        Options o = With(Dither::Threshold);
        o.align = c.align;
        o.paperWidth = c.paper;
        EXPECT_EQ(Dots(Prepared(p, o)), std::vector<std::string>{c.dots}) << c.paper;
    }
}

// Dots land at every bit offset of the row, whole groups of eight included.
TEST(ImagePrepare, ThresholdAndOrderedAtEveryOffset) {
    // Eight rows run once through the full height of the 8 x 8 matrix. A width of 21 is two groups
    // of eight and five pixels over, so both the grouped and the leftover pixels are checked.
    // Levels are spread by 37 a column and 11 a row, so neighbours fall on different sides of
    // their thresholds.
    const Picture p = Grey(21, 8, [](uint32_t x, uint32_t y) { return static_cast<uint8_t>((x * 37 + y * 11) % 256); });
    for (Dither d : {Dither::Threshold, Dither::Bayer4, Dither::Bayer8}) {
        for (long offset = 0; offset < 10; ++offset) {
            Options o = With(d);
            // Right alignment on paper exactly `offset` dots wider than the picture leaves a left
            // margin of `offset` dots. Offsets 0 to 9 therefore start the picture on each bit of a
            // byte, and at 8 and 9 also past a whole white byte.
            o.paperWidth = 21 + offset;
            o.align = Align::Right;
            const auto rows = Dots(Prepared(p, o));
            // Must stop the test here, since the loop below indexes eight rows without looking at
            // the count.
            ASSERT_EQ(rows.size(), 8u);
            for (uint32_t y = 0; y < 8; ++y)
                for (uint32_t x = 0; x < rows[y].size(); ++x) {
                    // Column in the picture, negative inside the left margin; hence the signed
                    // type. The loop runs over the whole stored row, so the margin and the filler
                    // after the picture are checked to be white too.
                    const long px = static_cast<long>(x) - offset;
                    bool black = false;
                    if (px >= 0 && px < 21) {
                        const int g = static_cast<int>((px * 37 + y * 11) % 256);
                        const int n = d == Dither::Bayer8 ? 8 : 4;
                        static const int b4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
                        static const int b8[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                                     {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                                                     {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                                                     {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
                        // The matrix is indexed by the picture's column, not the paper's, so the
                        // pattern moves with the picture and alignment does not change its dots.
                        // With n = 4, rank 0 prints black for levels below 8 and rank 15 below
                        // 248; with n = 8 the limits run from 2 to 254. So level 0 is black and
                        // 255 white at every position.
                        const int rank = n == 8 ? b8[y % 8][px % 8] : b4[y % 4][px % 4];
                        // Black below (rank + 1/2) x 256 / n^2, in whole numbers.
                        black = d == Dither::Threshold ? g < 128 : 2 * g * n * n < (2 * rank + 1) * 256;
                    }
                    ASSERT_EQ(rows[y][x] == '#', black) << static_cast<int>(d) << " offset " << offset << " at " << x << "," << y;
                }
        }
    }
}

TEST(ImagePrepare, FittingKeepsTheAspectRatio) {
    struct Case {
        uint32_t w, h;
        long width, paper;
        long outWidth, outHeight;
    };
    // The expected height follows the width the picture itself is scaled to, not the padded width
    // of the BMP: 200 x 100 asked for at 400 on paper of 576 gives 200 rows, each 576 dots wide.
    // Without paper the width is only raised to whole bytes, so 100 becomes 104 and 10 becomes 16.
    const Case cases[] = {
        {1000, 500, 0, 576, 576, 288},   // wider than the paper: shrunk to it
        {200, 100, 0, 576, 576, 100},    // narrower: kept and padded, not enlarged
        {200, 100, 400, 576, 576, 200},  // an asked width enlarges
        {300, 7, 100, 0, 104, 2},        // 7 x 1/3 = 2.33 rows
        {300, 8, 100, 0, 104, 3},        // 8 x 1/3 = 2.67 rows: rounded, not cut
        {200, 100, 576, 576, 576, 288},  // an asked width of exactly the paper
        {300, 1, 10, 0, 16, 1},          // never fewer than one row
    };
    for (const Case& c : cases) {
        Options o = With(Dither::Threshold);
        o.width = c.width;
        o.paperWidth = c.paper;
        CPtrTransBitmap bitmap;
        // An all-white picture is enough, as only the size of the result is looked at.
        Load(Prepared(Grey(c.w, c.h, [](uint32_t, uint32_t) { return 255; }), o), bitmap);
        EXPECT_EQ(bitmap.GetWidth(), c.outWidth) << c.w << "x" << c.h;
        EXPECT_EQ(bitmap.GetHeight(), c.outHeight) << c.w << "x" << c.h;
    }
}

TEST(ImagePrepare, EnlargingByAWholeFactorRepeatsPixels) {
    // A chequerboard of pure black and white, enlarged by three. Levels 0 and 255 leave no error
    // to spread, so Floyd-Steinberg must return clean 3 x 3 blocks. If the enlarging blended
    // neighbours into greys at the block edges, their error would travel and could break the
    // blocks, which a plain threshold might hide.
    const Picture p = Grey(4, 2, [](uint32_t x, uint32_t y) { return (x + y) % 2 ? 255 : 0; });
    Options o = With(Dither::FloydSteinberg);
    o.width = 12;
    const std::string even = "###...###.......", odd = "...###...###....";
    EXPECT_EQ(Dots(Prepared(p, o)), (std::vector<std::string>{even, even, even, odd, odd, odd}));
}

TEST(ImagePrepare, TransparencyOverTheBackground) {
    // The transparent half is stored as black on purpose: if alpha were ignored the whole row
    // would print. Over the default background it turns white; over level 40, which lies below the
    // threshold of 128, it prints like the opaque half.
    const Picture clear = Make(8, 2, [](uint32_t x, uint32_t) { return Rgba{0, 0, 0, static_cast<uint8_t>(x < 4 ? 0 : 255)}; });
    EXPECT_EQ(Dots(Prepared(clear, With(Dither::Threshold))), std::vector<std::string>(2, "....####"));
    Options dark = With(Dither::Threshold);
    dark.background = {40, 40, 40};
    EXPECT_EQ(Dots(Prepared(clear, dark)), std::vector<std::string>(2, "########"));
}

TEST(ImagePrepare, RotationClockwise) {
    // One black pixel in the top left corner of a 3 x 2 picture tells all four turns apart.
    // Clockwise by 90 it lands top right of a 2 x 3 picture, column 1 of row 0; by 180 bottom
    // right, column 2 of row 1; by 270 bottom left, column 0 of row 2. A counter-clockwise turn
    // would swap the cases for 90 and 270.
    const Picture p = Grey(3, 2, [](uint32_t x, uint32_t y) { return x == 0 && y == 0 ? 0 : 255; });
    struct Case {
        int rotate;
        std::vector<std::string> dots;
    };
    const Case cases[] = {
        {0, {"#.......", "........"}},
        {90, {".#......", "........", "........"}},
        {180, {"........", "..#....."}},
        {270, {"........", "........", "#......."}},
    };
    for (const Case& c : cases) {
        Options o = With(Dither::Threshold);
        o.rotate = c.rotate;
        EXPECT_EQ(Dots(Prepared(p, o)), c.dots) << c.rotate;
    }
}

TEST(ImagePrepare, OtsuSplitsTwoGreysAndAFixedLevelIsStrict) {
    // Both greys lie above 128, so the default fixed threshold would print nothing; Otsu has to
    // find the split between them from the picture. The fixed level is then tried on the boundary:
    // with 150 the pixels of level 150 stay white, as only levels below the threshold print, and
    // with 151 they turn black.
    const Picture p = Grey(8, 1, [](uint32_t x, uint32_t) { return x < 4 ? 150 : 200; });
    EXPECT_EQ(Dots(Prepared(p, With(Dither::Otsu))), std::vector<std::string>{"####...."});
    Options o = With(Dither::Threshold);
    o.threshold = 150;
    EXPECT_EQ(Dots(Prepared(p, o)), std::vector<std::string>{"........"});
    o.threshold = 151;
    EXPECT_EQ(Dots(Prepared(p, o)), std::vector<std::string>{"####...."});
}

TEST(ImagePrepare, GammaLightensAndBrightnessAndContrastMoveTheLevel) {
    // The levels are 16, 48, 80, 112, 144, 176, 208 and 240, so unchanged the first four are below
    // 128. Brightness is added: with 64 only 16 and 48 stay below (80 and 112), with -64 the level
    // 176 drops to 112 and six print. Gamma 2.2 lifts 80 to about 151 but 48 only to about 119,
    // which leaves two dots.
    const Picture p = Grey(8, 1, [](uint32_t x, uint32_t) { return static_cast<uint8_t>(x * 32 + 16); });
    struct Case {
        double brightness, contrast, gamma;
        const char* dots;
    };
    const Case cases[] = {
        {0, 1, 1, "####...."},
        {64, 1, 1, "##......"},
        {-64, 1, 1, "######.."},
        {0, 1, 2.2, "##......"},
        {0, 0, 1, "........"},  // contrast 0: every level the middle grey, 128, which is white
    };
    for (const Case& c : cases) {
        Options o = With(Dither::Threshold);
        o.brightness = c.brightness;
        o.contrast = c.contrast;
        o.gamma = c.gamma;
        EXPECT_EQ(Dots(Prepared(p, o)), std::vector<std::string>{c.dots}) << c.brightness << " " << c.contrast << " " << c.gamma;
    }
}

// The dithers pinned on a small ramp: a change to any of them shows here.
TEST(ImagePrepare, DithersPinnedOnARamp) {
    // The highest level is 15 x 15 + 7 x 3 + 3 = 249, so nothing wraps in the byte. For the plain
    // threshold the rows can be checked by hand: row 0 has x * 15 + 3 below 128 up to x = 8, nine
    // dots, and row 7 has x * 15 + 24 below it up to x = 6, seven dots.
    const Picture ramp = Grey(16, 8, [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 15 + y * 3 + 3); });
    struct Case {
        Dither dither;
        bool serpentine;
        std::vector<std::string> dots;
    };
    // The serpentine cases share their first row with the plain ones, since scanning turns round
    // only from the second row on. A difference in row 0 thus points at the diffusion itself, a
    // difference that starts in row 1 at the change of direction or the error carried down. An
    // intended change to a dither needs new rows here.
    const Case cases[] = {
        {Dither::Threshold, false,
         {"#########.......",
          "#########.......",
          "########........",
          "########........",
          "########........",
          "########........",
          "########........",
          "#######........."}},
        {Dither::Bayer4, false,
         {"####.#.#........",
          "#####.#.#.#.#.#.",
          "##.#.#.#.#......",
          "#######.#.#.#...",
          ".#.#.#.#........",
          "#####.#.#.#.#.#.",
          "##.#.#.#.#......",
          "#######.#.#.#..."}},
        {Dither::Bayer8, false,
         {".###.#.#........",
          "#####.#.#.#.#.#.",
          "##.#.#.#.#......",
          "#######.#.#.#...",
          ".###.#.#........",
          "#####.#.#.#...#.",
          "##.#.#.#.#......",
          "#######.#.#.#..."}},
        {Dither::FloydSteinberg, false,
         {"######.#.#......",
          "####.##.#.#.#...",
          "###.##.#.#...#..",
          "#####.#.#.#.....",
          "##.##.##..#.#...",
          "####.#.#.#......",
          "##.###.#..#.#...",
          "####.#.#.#......"}},
        {Dither::FloydSteinberg, true,
         {"######.#.#......",
          "#####.##.#.#.#..",
          "##.#.##.#.#.....",
          "######.#.#...#..",
          "###.#.#.#.#.#...",
          "#.####.#.#......",
          "###.#.#.#..#....",
          "######.#.#..#..."}},
        {Dither::Atkinson, false,
         {"#######.#.......",
          "#####.##..##....",
          "#####.##.#......",
          "######..##..#...",
          "###..##...#.....",
          "#####.##..#.....",
          "#####..##.......",
          "###.##..#..#...."}},
        {Dither::Atkinson, true,
         {"#######.#.......",
          "######.##.##....",
          "####.#.#........",
          "########.#..#...",
          "###.#..#.##.....",
          "######.##.......",
          "####.##...#.....",
          "####.##.#.#....."}},
    };
    for (const Case& c : cases) {
        Options o = With(c.dither);
        o.serpentine = c.serpentine;
        EXPECT_EQ(Dots(Prepared(ramp, o)), c.dots) << static_cast<int>(c.dither) << (c.serpentine ? " serpentine" : "");
    }
}

// Tone is kept: on a grey ramp, the share of black dots in each band of
// columns is one minus the band's grey level.
TEST(ImagePrepare, DithersKeepTheTone) {
    // Each level from 0 to 255 fills two columns, so a band of 32 columns spans 16 neighbouring
    // levels. With 128 rows a band holds 4096 dots, and a tolerance of 0.02 allows about 82 of
    // them to be off.
    const uint32_t w = 512, h = 128, band = 32;
    const Picture ramp = Grey(w, h, [](uint32_t x, uint32_t) { return static_cast<uint8_t>(x / 2); });
    struct Case {
        Dither dither;
        bool serpentine;
        double tolerance, lo, hi;  // over the bands whose grey lies in lo..hi
    };
    const Case cases[] = {
        {Dither::FloydSteinberg, false, 0.02, 0, 1},
        {Dither::FloydSteinberg, true, 0.02, 0, 1},
        {Dither::Bayer4, false, 0.02, 0, 1},
        {Dither::Bayer8, false, 0.02, 0, 1},
        // Atkinson drops a quarter of the error by design: its shadows fill
        // in and its highlights wash out (solid below about 12 % grey and
        // above 88 %), so its tone holds in the middle only.
        {Dither::Atkinson, false, 0.06, 0.3, 0.7},
        {Dither::Atkinson, true, 0.06, 0.3, 0.7},
    };
    for (const Case& c : cases) {
        Options o = With(c.dither);
        o.serpentine = c.serpentine;
        const std::vector<std::string> dots = Dots(Prepared(ramp, o));
        for (uint32_t x0 = 0; x0 < w; x0 += band) {
            double grey = 0;
            for (uint32_t x = x0; x < x0 + band; ++x) grey += (x / 2) / 255.0 / band;
            // Bands are picked by their mean grey. For Atkinson's 0.3 to 0.7 that leaves the six
            // bands from column 160 to 351, with means from about 0.34 to 0.66.
            if (grey < c.lo || grey > c.hi) continue;
            EXPECT_NEAR(BlackShare(dots, x0, x0 + band), 1 - grey, c.tolerance)
                << "dither " << static_cast<int>(c.dither) << (c.serpentine ? " serpentine" : "") << ", columns " << x0;
        }
    }
}

TEST(ImagePrepare, TwoInksGiveDisjointPlanesAndPrintBlackOnOneInk) {
    // Black on the left, red in the middle, white on the right, with a pink
    // and a dark red that must go to the nearest ink.
    const Picture p = Make(12, 4, [](uint32_t x, uint32_t) {
        // Column 6 is the dark red and column 7 the pink. Under the plain threshold the dark red
        // must join the red plane and the pink turn white, so red covers columns 4 to 6 only.
        return x < 4 ? kBlack : x < 8 ? (x == 7 ? Rgba{250, 200, 200, 255} : x == 6 ? Rgba{150, 0, 0, 255} : kRed) : kWhite;
    });
    for (Dither d : {Dither::Threshold, Dither::FloydSteinberg, Dither::Atkinson, Dither::Bayer4}) {
        Options o = With(d);
        o.twoColour = true;
        o.ink = {255, 0, 0};
        const std::vector<uint8_t> bmp = Prepared(p, o);
        CPtrTransBitmap bitmap;
        Load(bmp, bitmap);
        EXPECT_EQ(bitmap.GetBitCount(), 8);
        // Byte 32 of the header is the low byte of the count of colours used. The palette starts
        // at byte 40 with blue first, so red is stored as 0, 0, 255, 0. Its order is white, black,
        // ink.
        const auto* info = reinterpret_cast<const unsigned char*>(bitmap.GetInfo());
        EXPECT_EQ(info[32], 3) << "exactly three palette entries";
        EXPECT_EQ(std::vector<int>(info + 40, info + 52), (std::vector<int>{255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0}));
        // The same BMP read three ways: the black plane, the ink plane, and without a colour as a
        // printer with one ink gets it. The last must be the union of the two planes, or red parts
        // would vanish on a printer that has only black.
        const auto black = Dots(bmp, 0), red = Dots(bmp, ColourValue({255, 0, 0})), mono = Dots(bmp);
        for (size_t y = 0; y < black.size(); ++y)
            for (size_t x = 0; x < black[y].size(); ++x) {
                EXPECT_FALSE(black[y][x] == '#' && red[y][x] == '#') << "dot in both planes at " << x << "," << y;
                EXPECT_EQ(mono[y][x] == '#', black[y][x] == '#' || red[y][x] == '#') << x << "," << y;
            }
        // Only the plain threshold decides each pixel by itself, so only here can exact rows be
        // given for flat areas. The other dithers may scatter dots in the dark red and the pink,
        // and are held to the rules on the planes above.
        if (d == Dither::Threshold) {
            EXPECT_EQ(black, std::vector<std::string>(4, "####............"));
            EXPECT_EQ(red, std::vector<std::string>(4, "....###........."));
        }
    }
}

// The split by ink family, on the pictures it is for, with every dither.
struct Planes {
    std::vector<std::string> black, ink;
    // Share of printed dots in the columns x0 up to but not including x1, and the rows y0 up to
    // y1. The default y1 is the largest size_t and the loop stops at the plane's last row, so it
    // means all rows. Columns are not clipped: x1 must not pass the row's length. An area without
    // dots gives 0 rather than a division by zero.
    double Share(const std::vector<std::string>& plane, size_t x0, size_t x1, size_t y0 = 0, size_t y1 = ~size_t{0}) const {
        double dots = 0, all = 0;
        for (size_t y = y0; y < plane.size() && y < y1; ++y)
            for (size_t x = x0; x < x1; ++x, ++all) dots += plane[y][x] == '#';
        return all ? dots / all : 0;
    }
    // Counts over whole stored rows, filler included, so a stray dot beside the picture is counted
    // too.
    size_t Count(const std::vector<std::string>& plane) const {
        size_t n = 0;
        for (const std::string& row : plane)
            for (char c : row) n += c == '#';
        return n;
    }
};

// Leaves the way of splitting at its default, the one the FamilySplit tests are about, whereas
// TwoInkDithersPinned asks for Nearest. The planes are read back from the BMP by colour value, 0
// for black and the ink's own.
Planes Split(const Picture& p, Rgb ink, Dither d, bool serpentine = false) {
    Options o = With(d);
    o.twoColour = true;
    o.ink = ink;
    o.serpentine = serpentine;
    const std::vector<uint8_t> bmp = Prepared(p, o);
    Planes planes{Dots(bmp, 0), Dots(bmp, ColourValue(ink))};
    // Checked in the helper so that every picture, ink and dither that goes through it proves its
    // planes disjoint without the tests repeating it.
    for (size_t y = 0; y < planes.black.size(); ++y)
        for (size_t x = 0; x < planes.black[y].size(); ++x)
            EXPECT_FALSE(planes.black[y][x] == '#' && planes.ink[y][x] == '#') << "both planes at " << x << "," << y;
    return planes;
}

struct DitherCase {
    Dither dither;
    bool serpentine;
    // A value of 0.5 marks Threshold and Otsu, which cut a ramp in two and keep no tone; the ramp
    // test compares only the dithers below that.
    double tolerance;  // of a ramp's tone, a band
};

const DitherCase kFamilyDithers[] = {
    {Dither::FloydSteinberg, false, 0.02}, {Dither::FloydSteinberg, true, 0.02}, {Dither::Atkinson, false, 0.06},
    {Dither::Bayer4, false, 0.02},         {Dither::Bayer8, false, 0.02},        {Dither::Threshold, false, 0.5},
    {Dither::Otsu, false, 0.5},
};

TEST(FamilySplit, FlatColourNearTheInkPrintsSolidInk) {
    // A ring drawn in a red a little off the ink, on white.
    const Picture ring = Make(96, 96, [](uint32_t x, uint32_t y) {
        // 47.5 is the middle of 96 pixels numbered from 0, so the ring is symmetric. Its edge is
        // hard: a pixel is either exactly the off-red or white, with no mixed shades that a dither
        // would be right to scatter.
        const double r = std::hypot(x - 47.5, y - 47.5);
        return r > 30 && r < 44 ? Rgba{220, 20, 30, 255} : kWhite;
    });
    size_t inRing = 0;
    // Green is 20 in the ring and 255 on the paper, so it alone tells the two apart.
    for (uint32_t y = 0; y < 96; ++y)
        for (uint32_t x = 0; x < 96; ++x) inRing += ring.rgba[(y * 96 + x) * 4 + 1] == 20;
    for (const DitherCase& c : kFamilyDithers) {
        SCOPED_TRACE(static_cast<int>(c.dither));
        const Planes planes = Split(ring, {255, 0, 0}, c.dither, c.serpentine);
        EXPECT_EQ(planes.Count(planes.black), 0u);
        // The picture is printed at its own width and 96 needs no filler, so one pixel is one dot.
        // A share above 1 would mean ink outside the ring; up to one dot in a hundred may be
        // missing inside it, as a dither may leave a gap where the colour is not quite the ink.
        const double share = static_cast<double>(planes.Count(planes.ink)) / static_cast<double>(inRing);
        EXPECT_GE(share, 0.99);
        EXPECT_LE(share, 1.0);
        std::printf("ring (220, 20, 30), ink FF0000, %s%s: %.4f of the ring in ink, 0 black\n", DitherName(c.dither),
                    c.serpentine ? " serpentine" : "", share);
    }
}

// Ramps keep their tone band by band: grey as the one-ink dither keeps
// it, with black dots only; white to the ink with ink dots only, its last
// sixteenth before the ink solid.
TEST(FamilySplit, RampsKeepTheirToneInTheirOwnInk) {
    const uint32_t w = 512, h = 64, band = 32;
    const Picture grey = Grey(w, h, [](uint32_t x, uint32_t) { return static_cast<uint8_t>(x / 2); });
    // A pure red, a red with some of all three channels, and blue: the split must follow the ink
    // it is given and not a fixed hue.
    for (const Rgb ink : {Rgb{255, 0, 0}, Rgb{220, 20, 30}, Rgb{0, 0, 255}}) {
        const Picture tint = Make(w, h, [ink](uint32_t x, uint32_t) {
            const double t = (x / 2) / 255.0;  // 0 ink, 1 white
            // Moves each channel the fraction t of the way to white. For the ink 220, 20, 30 at
            // column 255, t is 127 / 255 and the colour comes to 237, 137, 142. Rounding shifts a
            // channel by up to half a level, so the tint is only nearly on the straight line to
            // white.
            auto mix = [t](int c) { return static_cast<uint8_t>(std::lround(c + t * (255 - c))); };
            return Rgba{mix(ink.r), mix(ink.g), mix(ink.b), 255};
        });
        for (const DitherCase& c : kFamilyDithers) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.dither)) + " ink " + std::to_string(ColourValue(ink)));
            Options one = With(c.dither);
            one.serpentine = c.serpentine;
            // The grey ramp is measured against the one-ink print of the same dither and not
            // against the ideal tone, so a dither's own deviation is not blamed on the split.
            const std::vector<std::string> oneInk = Dots(Prepared(grey, one));
            const Planes g = Split(grey, ink, c.dither, c.serpentine);
            const Planes t = Split(tint, ink, c.dither, c.serpentine);
            EXPECT_EQ(g.Count(g.ink), 0u) << "ink dots in grey";
            EXPECT_EQ(t.Count(t.black), 0u) << "black dots in a tint of the ink";
            double greyError = 0, tintError = 0;
            for (uint32_t x0 = 0; x0 < w; x0 += band) {
                // In whole numbers the limits are 153 and 358, which keeps the six bands from
                // column 160 to 351, the same ones DithersKeepTheTone uses for Atkinson.
                const bool middle = x0 >= w * 3 / 10 && x0 + band <= w * 7 / 10;  // where Atkinson holds tone
                if (c.dither == Dither::Atkinson && !middle) continue;
                const double gErr = std::fabs(g.Share(g.black, x0, x0 + band) - BlackShare(oneInk, x0, x0 + band));
                double level = 0;  // the ink's share the band should print
                for (uint32_t x = x0; x < x0 + band; ++x) {
                    const double tone = x / 2;  // the tint's lightness from the ink (0) to white (255)
                    // Tones up to 16 count as solid ink and the rest, 16 to 255, is stretched over
                    // the full range. Tone 16 gives a share of 1, tone 136 gives 1 - 128 / 255,
                    // about 0.5, and 255 gives 0. Without the max, tones below 16 would ask for
                    // more than full cover and spoil the band's mean.
                    level += (1 - std::max(0.0, (tone - 16) * 255 / 239) / 255) / band;
                }
                const double tErr = std::fabs(t.Share(t.ink, x0, x0 + band) - level);
                greyError = std::max(greyError, gErr);
                tintError = std::max(tintError, tErr);
            }
            // Threshold and Otsu skip the tone limits but have passed the two checks above: no ink
            // in grey and no black in a tint hold for them as well.
            if (c.tolerance < 0.5) {
                EXPECT_LE(greyError, c.tolerance);
                EXPECT_LE(tintError, c.tolerance + 0.01);  // the tint's lightness rounds to whole levels
            }
            std::printf("ramps, ink %02X%02X%02X, %s%s: grey tone error %.4f (against one ink), tint %.4f\n", ink.r, ink.g,
                        ink.b, DitherName(c.dither), c.serpentine ? " serpentine" : "", greyError, tintError);
        }
    }
}

TEST(FamilySplit, GreyTextGetsNoInkAndPhotosBothPlanesApart) {
    // Antialiased strokes: black cores with grey edges of every level.
    const Picture text = Grey(64, 16, [](uint32_t x, uint32_t y) {
        // Distance from the stroke's centre, one more on odd rows so that the edges are ragged. Up
        // to 2 is black, 3 to 6 give 60, 120, 180 and 240, and beyond that it is paper. The cut at
        // 6 also keeps the product within a byte, since 7 would give 300.
        const int d = std::abs(static_cast<int>(x % 16) - 8) + static_cast<int>(y % 2);
        return static_cast<uint8_t>(d < 3 ? 0 : d > 6 ? 255 : (d - 2) * 60);
    });
    for (const DitherCase& c : kFamilyDithers) {
        const Planes planes = Split(text, {255, 0, 0}, c.dither, c.serpentine);
        // Not one dot is allowed: error carried along the grey edges must not build up into an ink
        // dot, however the strokes are dithered.
        EXPECT_EQ(planes.Count(planes.ink), 0u) << static_cast<int>(c.dither);
        EXPECT_GT(planes.Count(planes.black), 0u);
    }
    // A photo: both inks used, never on the same dot (Split checks).
    Picture photo;
    const std::string bytes = ReadBytes(testing_support::TestDataPath("photo-scene-24bit.bmp"));
    // Stops the test if the picture does not decode, as the counts below would then say nothing
    // about the split.
    ASSERT_EQ(Decode(bytes.data(), bytes.size(), photo), Error::None);
    for (const DitherCase& c : kFamilyDithers) {
        const Planes planes = Split(photo, {255, 0, 0}, c.dither, c.serpentine);
        const bool shaded = c.dither != Dither::Threshold && c.dither != Dither::Otsu;  // no dark red to threshold
        if (shaded) {
            EXPECT_GT(planes.Count(planes.ink), 0u) << static_cast<int>(c.dither);
        }
        EXPECT_GT(planes.Count(planes.black), 0u) << static_cast<int>(c.dither);
    }
}

// The two-ink dithers pinned on a small colour ramp: K black, R red, . white.
TEST(ImagePrepare, TwoInkDithersPinned) {
    // No channel wraps: red falls from 255 to 167, green reaches 250 and blue 231. The colours run
    // from near the ink to a light blue-grey, so black, red and white all occur.
    const Picture ramp = Make(12, 4, [](uint32_t x, uint32_t y) {
        return Rgba{static_cast<uint8_t>(255 - x * 8), static_cast<uint8_t>(x * 20 + y * 10), static_cast<uint8_t>(x * 21),
                    255};
    });
    // Folds the two planes into one letter a dot. Only the 12 columns of the picture are kept; the
    // stored rows are 16 wide, and the last four are filler. Testing black first loses nothing, as
    // the planes never share a dot.
    auto plan = [](const std::vector<uint8_t>& bmp) {
        const auto black = Dots(bmp, 0), red = Dots(bmp, ColourValue({255, 0, 0}));
        std::vector<std::string> rows;
        for (size_t y = 0; y < black.size(); ++y) {
            std::string r;
            for (size_t x = 0; x < 12; ++x) r += black[y][x] == '#' ? 'K' : red[y][x] == '#' ? 'R' : '.';
            rows.push_back(r);
        }
        return rows;
    };
    struct Case {
        Dither dither;
        bool serpentine;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {Dither::FloydSteinberg, false, {"RRRRR.R.R...", "RRR.R.K..K..", "RRRR.R.K....", "RR.RK.R..K.."}},
        {Dither::FloydSteinberg, true, {"RRRRR.R.R...", "RRRR.R.K..K.", "RR.RK.R..K..", "RRRR.R.K...."}},
        {Dither::Atkinson, false, {"RRRRRR......", "RRRR.RR..K..", "RRRR..R.....", "RRR.RR..K..."}},
        {Dither::Bayer4, false, {"RR.R.R.R....", "RRRRR.K.K.K.", "RR.R.R......", "RRRRK.K.K.K."}},
        {Dither::Threshold, false, {"RRRRRRR.....", "RRRRRR......", "RRRRRR......", "RRRRRR......"}},
    };
    for (const Case& c : cases) {
        Options o = With(c.dither);
        o.serpentine = c.serpentine;
        o.twoColour = true;
        // Asked for by name because it is not the default. These rows pin the nearest-colour
        // split; the FamilySplit tests cover the other.
        o.split = TwoColourSplit::Nearest;
        const auto rows = plan(Prepared(ramp, o));
        EXPECT_EQ(rows, c.rows) << static_cast<int>(c.dither) << (c.serpentine ? " serpentine" : "");
    }
}

TEST(ImagePrepare, BadOptionsAndPictures) {
    const Picture p = Grey(4, 4, [](uint32_t, uint32_t) { return 0; });
    // Each entry spoils otherwise default options. The comma pairs need both fields: a width of
    // 600 is within range and wrong only on narrower paper, and an ink of black or white is set
    // together with two-colour printing. NaN has its own entry because every ordered comparison
    // with it is false, so a check for too small or too large would let it through.
    std::vector<std::function<void(Options&)>> bad = {
        [](Options& o) { o.rotate = 45; },
        [](Options& o) { o.width = -1; },
        [](Options& o) { o.width = 65536; },
        [](Options& o) { o.width = 600, o.paperWidth = 576; },
        [](Options& o) { o.brightness = 300; },
        [](Options& o) { o.contrast = -1; },
        [](Options& o) { o.gamma = 0; },
        [](Options& o) { o.gamma = std::nan(""); },
        [](Options& o) { o.threshold = 257; },
        [](Options& o) { o.dither = static_cast<Dither>(99); },
        [](Options& o) { o.align = static_cast<Align>(7); },
        [](Options& o) { o.twoColour = true, o.ink = {0, 0, 0}; },
        [](Options& o) { o.twoColour = true, o.ink = {255, 255, 255}; },
        [](Options& o) { o.pixelCap = 0; },
        [](Options& o) { o.dpi = 0; },
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        Options o;
        bad[i](o);
        // Filled beforehand so that a refusal which clears or partly writes the output is noticed.
        std::vector<uint8_t> bmp{1, 2, 3};
        EXPECT_EQ(Prepare(p, o, bmp), Error::BadOption) << "case " << i;
        EXPECT_EQ(bmp, (std::vector<uint8_t>{1, 2, 3})) << "a failure leaves the output as it was";
    }
    Picture broken = p;
    // One byte short of the 64 that 4 x 4 pixels need; the sizes of a Picture must agree with its
    // bytes. The empty Picture below is refused the same way.
    broken.rgba.pop_back();
    std::vector<uint8_t> bmp;
    EXPECT_EQ(Prepare(broken, Options{}, bmp), Error::BadOption);
    EXPECT_EQ(Prepare(Picture{}, Options{}, bmp), Error::BadOption);

    Options capped;
    capped.pixelCap = 1000;
    // Exactly 1000 pixels, which shows the cap is inclusive. Forty dots are whole bytes, so
    // padding adds nothing to the count.
    const Picture atCap = Grey(40, 25, [](uint32_t, uint32_t) { return 0; });
    EXPECT_EQ(Prepare(atCap, capped, bmp), Error::None);
    capped.width = 100;  // 100 x 63 after fitting
    EXPECT_EQ(Prepare(atCap, capped, bmp), Error::TooLarge);
    // One column more makes 1025 pixels, too many before any fitting. It needs fresh options
    // because `capped` now carries a width of 100.
    EXPECT_EQ(Prepare(Grey(41, 25, [](uint32_t, uint32_t) { return 0; }), [&] { Options o; o.pixelCap = 1000; return o; }(), bmp), Error::TooLarge);
}

TEST(ImagePrepare, FromFilesAndMemory) {
    std::vector<uint8_t> fromFile, fromMemory;
    const std::string path = PicturePath("rgba-8.png");
    // The file and the memory road must end in the same bytes. The refusals after it keep the
    // causes apart: a path that does not open, a null argument, and bytes that are no known
    // picture format.
    ASSERT_EQ(PrepareFile(path.c_str(), Options{}, fromFile), Error::None);
    const std::string bytes = ReadBytes(path);
    ASSERT_EQ(PrepareMemory(bytes.data(), bytes.size(), Options{}, fromMemory), Error::None);
    EXPECT_EQ(fromFile, fromMemory);
    EXPECT_EQ(PrepareFile(PicturePath("no-such-file.png").c_str(), Options{}, fromFile), Error::CannotOpen);
    EXPECT_EQ(PrepareFile(nullptr, Options{}, fromFile), Error::BadOption);
    EXPECT_EQ(PrepareMemory("plain text", 10, Options{}, fromFile), Error::NotAPicture);
    EXPECT_EQ(PrepareMemory(nullptr, 10, Options{}, fromFile), Error::BadOption);
}

// Any file name opens: the path is UTF-8 on every platform, here
// "Löwe-ü-日本.png", which no Windows code page spells.
TEST(ImagePrepare, FileNamesAreUtf8) {
    namespace fs = std::filesystem;
    const std::string source = PicturePath("rgba-8.png");
    const std::string named = testing_support::TempPath("L\xc3\xb6we-\xc3\xbc-\xe6\x97\xa5\xe6\x9c\xac.png");
    std::error_code ec;
    fs::remove(fs::u8path(named), ec);  // mingw's copy_file does not overwrite
    // u8path is needed because on Windows a path built from a plain char string is read in the
    // system's code page, which would create a file of another name than the one PrepareFile is
    // asked to open. The error_code form reports a failure through the check below instead of
    // throwing.
    fs::copy_file(fs::u8path(source), fs::u8path(named), ec);
    ASSERT_FALSE(ec) << ec.message();

    std::vector<uint8_t> fromFile, fromMemory;
    ASSERT_EQ(PrepareFile(named.c_str(), Options{}, fromFile), Error::None);
    const std::string bytes = ReadBytes(source);
    ASSERT_EQ(PrepareMemory(bytes.data(), bytes.size(), Options{}, fromMemory), Error::None);
    EXPECT_EQ(fromFile, fromMemory);

    // Missing, and not UTF-8 at all (a Latin-1 byte): no file, and the BMP stays.
    const std::string missing = testing_support::TempPath("L\xc3\xb6we-missing-\xe6\x97\xa5\xe6\x9c\xac.png");
    EXPECT_EQ(PrepareFile(missing.c_str(), Options{}, fromFile), Error::CannotOpen);
    // The byte F6 is o-umlaut in Latin-1, but no valid UTF-8 sequence begins with it. The name
    // must fail to open like a missing file, not be read in some other encoding.
    EXPECT_EQ(PrepareFile(testing_support::TempPath("L\xf6we.png").c_str(), Options{}, fromFile), Error::CannotOpen);
    // fromFile still holds the BMP of the first call, so both failed calls left it alone.
    EXPECT_EQ(fromFile, fromMemory);
}

// Threshold output on the shipped pictures, committed as the expected BMP
// files under testdata/expected/pictures. They were made by this code and
// checked once, dot for dot, against Pillow's convert('L') followed by the
// same threshold (a grey below 128 is black), with Debian's python3-pil:
// tests/image/check-threshold.py, which the build does not run.
// TOLVARIC_UPDATE_EXPECTED=1 rewrites them instead of comparing.
TEST(ImagePrepare, ThresholdOfTheShippedPictures) {
    const char* names[] = {"receipt-logo-8bit.bmp", "receipt-logo-4bit.bmp", "two-colour-8bit.bmp",
                           "photo-scene-24bit.bmp", "stamp-two-colour-24bit.bmp", "pictures/rgb-8.png",
                           "pictures/grey-8.png", "pictures/palette-8.png", "pictures/rgb-baseline.jpg",
                           "pictures/grey.jpg", "pictures/interlaced.gif"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bmp;
        ASSERT_EQ(PrepareFile(testing_support::TestDataPath(name).c_str(), With(Dither::Threshold), bmp), Error::None);
        // Only the last part of the name is used, with its extension, so rgb-8.png becomes
        // rgb-8.png.threshold.bmp. All expected files share one folder: a picture added to the
        // list needs a file name of its own, even if it lies in another directory.
        const std::string expectedPath = testing_support::TestDataPath(
            "expected/pictures/" + std::filesystem::path(name).filename().string() + ".threshold.bmp");
        const std::string actual(bmp.begin(), bmp.end());
        // Any value of the variable switches to rewriting, since only its presence is tested.
        // Nothing is compared in that run, so it passes whatever the code produced, and the new
        // files have to be looked at before they are kept.
        if (std::getenv("TOLVARIC_UPDATE_EXPECTED")) {
            std::filesystem::create_directories(std::filesystem::path(expectedPath).parent_path());
            ASSERT_TRUE(testing_support::WriteFile(expectedPath, actual));
            continue;
        }
        std::string expected;
        ASSERT_TRUE(testing_support::ReadFileBytes(expectedPath, expected)) << expectedPath;
        // Compared as a plain truth value so that a mismatch prints the path and not two binary
        // files.
        EXPECT_TRUE(expected == actual) << "differs from " << expectedPath;
    }
}

}  // namespace

namespace {

TEST(ImagePrepare, PaperWidthsOfEveryRoll) {
    EXPECT_EQ(PaperWidth(112, 203), 832);
    EXPECT_EQ(PaperWidth(112, 180), 736);
    // A roll width that is not known gives 0 at a known resolution too, never the nearest roll.
    EXPECT_EQ(PaperWidth(100, 203), 0);
}

// A refusal names the field and the values it takes.
TEST(ImagePrepare, BadOptionsNameTheFieldAndItsRange) {
    struct Case {
        void (*set)(Options&);
        const char* option;
        const char* range;
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case. Where
    // two fields are set, the one named is the one that breaks the rule: with paper of 100 and a
    // width of 200 it is the width. Ranges are matched as part of the text, so the wording around
    // them may change.
    const Case cases[] = {
        {[](Options& o) { o.gamma = 0; }, "gamma", "from 0.1 to 10"},
        {[](Options& o) { o.gamma = std::nan(""); }, "gamma", "from 0.1 to 10"},
        {[](Options& o) { o.rotate = 45; }, "rotate", "0, 90, 180 or 270"},
        {[](Options& o) { o.paperWidth = 70000; }, "paperWidth", "0 (none) or from 1 to 65535 dots"},
        {[](Options& o) { o.paperWidth = 100, o.width = 200; }, "width", "no wider than the paper"},
        {[](Options& o) { o.threshold = 257; }, "threshold", "from 0 to 256"},
        {[](Options& o) { o.pixelCap = 0; }, "pixelCap", "at least 1"},
        {[](Options& o) { o.twoColour = true, o.ink = {0, 0, 0}; }, "ink", "other than white and black"},
    };
    const Picture p = Grey(4, 4, [](uint32_t, uint32_t) { return 0; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        Options o;
        c.set(o);
        Detail detail;
        std::vector<uint8_t> bmp;
        EXPECT_EQ(Prepare(p, o, bmp, &detail), Error::BadOption);
        // Must hold before the next lines, which read the detail's strings.
        ASSERT_NE(detail.option, nullptr);
        EXPECT_STREQ(detail.option, c.option);
        EXPECT_NE(std::string(detail.range).find(c.range), std::string::npos) << detail.range;
        // The same options fail without a picture, so a caller can check them before it has one.
        EXPECT_EQ(CheckOptions(o), Error::BadOption);
    }
    EXPECT_EQ(CheckOptions(Options()), Error::None);
}

// A narrow, tall picture padded to wide paper passes the cap only once
// padded: refused, with the padded pixels, before the rows are allocated.
TEST(ImagePrepare, PaddingPastTheCapIsRefusedWithItsPixels) {
    // The picture alone is 2000 pixels, far below the cap of 100000. On paper of 576 dots it
    // becomes 576 x 2000 = 1152000, and that is the number reported, next to the cap it broke. A
    // cap of exactly that many lets it pass.
    const Picture p = Grey(1, 2000, [](uint32_t, uint32_t) { return 0; });
    Options o = With(Dither::Threshold);
    o.paperWidth = 576;
    o.pixelCap = 100000;
    Detail detail;
    std::vector<uint8_t> bmp;
    EXPECT_EQ(Prepare(p, o, bmp, &detail), Error::TooLarge);
    EXPECT_EQ(detail.pixels, 576u * 2000u);
    EXPECT_EQ(detail.cap, 100000u);
    o.pixelCap = 576u * 2000u;
    EXPECT_EQ(Prepare(p, o, bmp, &detail), Error::None);
}

// Auto gives exactly Otsu's dots to pictures of few tones and exactly
// Floyd-Steinberg's to pictures of many.
TEST(ImagePrepare, AutoDitherFollowsTheTonesOfThePicture) {
    // A fixed scramble of the coordinates, so the noise is the same on every run and platform. The
    // products wrap at 32 bits, which is well defined for unsigned numbers.
    auto hash = [](uint32_t x, uint32_t y) { return (x * 2654435761u) ^ (y * 40503u) ^ (x * y * 97u); };
    struct Case {
        const char* label;
        Picture picture;
        Dither expected;
    };
    const Case cases[] = {
        {"logo: a solid ring with soft edges", Make(120, 120,
                                                   [](uint32_t x, uint32_t y) {
                                                       const double r = std::hypot(x - 60.0, y - 60.0);
                                                       // The solid ring is tested first, so the soft grey
                                                       // is left only for the pixel or so just outside its
                                                       // two edges. The picture has three levels in all,
                                                       // 20, 128 and 250: edge greys alone must not make a
                                                       // logo count as many-toned.
                                                       const uint8_t v = r > 30 && r < 45 ? 20 : std::abs(r - 30) < 1 || std::abs(r - 45) < 1 ? 128 : 250;
                                                       return Rgba{v, v, v, 255};
                                                   }),
         Dither::Otsu},
        {"text: strokes on paper", Grey(200, 40, [](uint32_t x, uint32_t y) { return (x % 9 < 2 && y % 20 < 14) || (y % 20 == 6 && x % 30 < 20) ? 0 : 255; }), Dither::Otsu},
        {"barcode", Grey(300, 60, [](uint32_t x, uint32_t) { return (x * 7 / 5) % 3 == 0 ? 10 : 245; }), Dither::Otsu},
        {"flat colours", Make(90, 30, [](uint32_t x, uint32_t) {
             return x < 30 ? Rgba{200, 30, 30, 255} : x < 60 ? Rgba{30, 30, 200, 255} : Rgba{255, 255, 255, 255};
         }), Dither::Otsu},
        {"gradient", Grey(256, 20, [](uint32_t x, uint32_t) { return static_cast<uint8_t>(x); }), Dither::FloydSteinberg},
        {"noise", Grey(100, 100, [&](uint32_t x, uint32_t y) { return static_cast<uint8_t>(hash(x, y) >> 7); }),
         Dither::FloydSteinberg},
        {"photo-like: shading and texture", Grey(160, 120, [&](uint32_t x, uint32_t y) {
             // The largest value is 40 + 119 + 59 + 23 = 241, so the shading never wraps into a
             // false edge.
             return static_cast<uint8_t>(40 + x * 120 / 160 + y * 60 / 120 + (hash(x, y) >> 9) % 24);
         }), Dither::FloydSteinberg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Detail detail;
        std::vector<uint8_t> automatic;
        ASSERT_EQ(Prepare(c.picture, Options(), automatic, &detail), Error::None);
        // The reported choice and the dots are checked separately: the detail must name the
        // dither, and the BMP must match, byte for byte, the one made by asking for that dither
        // outright.
        EXPECT_EQ(detail.chosen, c.expected) << detail.fewTones;
        EXPECT_TRUE(automatic == Prepared(c.picture, With(c.expected)));
    }
}

// Pixels the caller holds give the BMP of the same picture, in every
// layout and with padded rows; a buffer shorter than its rows is refused.
TEST(ImagePrepare, PixelsInEveryLayoutGiveTheSamePicture) {
    const Picture p = Make(13, 7, [](uint32_t x, uint32_t y) {
        // Alpha falls from 255 to 147 across the row, so the four-channel layout has to be blended
        // over the background as a Picture is. The three- and one-channel layouts carry no alpha,
        // hence the opaque pictures used for them below.
        return Rgba{static_cast<uint8_t>(x * 19), static_cast<uint8_t>(y * 31), static_cast<uint8_t>(x * y), static_cast<uint8_t>(255 - x * 9)};
    });
    const Options o = With(Dither::FloydSteinberg);
    const std::vector<uint8_t> expected = Prepared(p, o);
    std::vector<uint8_t> rgba(p.rgba);
    std::vector<uint8_t> bmp;
    EXPECT_EQ(PreparePixels(rgba.data(), rgba.size(), 4, 13, 7, 13 * 4, o, bmp), Error::None);
    EXPECT_TRUE(bmp == expected);

    const Picture opaque = Make(13, 7, [](uint32_t x, uint32_t y) {
        return Rgba{static_cast<uint8_t>(x * 19), static_cast<uint8_t>(y * 31), static_cast<uint8_t>(x * y), 255};
    });
    const size_t stride = 13 * 3 + 5;  // padded rows
    // Six full strides of 44 bytes and a last row of only its 39 pixel bytes, 303 in all: the
    // padding after the last row is not required. The filler value would show in the BMP if
    // padding were read as pixels.
    std::vector<uint8_t> rgb(stride * 6 + 13 * 3, 0xEE);
    for (uint32_t y = 0; y < 7; ++y)
        for (uint32_t x = 0; x < 13; ++x)
            for (int c = 0; c < 3; ++c) rgb[y * stride + x * 3 + c] = opaque.rgba[(y * 13 + x) * 4 + c];
    EXPECT_EQ(PreparePixels(rgb.data(), rgb.size(), 3, 13, 7, stride, o, bmp), Error::None);
    EXPECT_TRUE(bmp == Prepared(opaque, o));

    const Picture grey = Grey(13, 7, [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 17 + y * 5); });
    std::vector<uint8_t> levels;
    for (size_t i = 0; i < grey.rgba.size(); i += 4) levels.push_back(grey.rgba[i]);
    EXPECT_EQ(PreparePixels(levels.data(), levels.size(), 1, 13, 7, 13, o, bmp), Error::None);
    EXPECT_TRUE(bmp == Prepared(grey, o));

    // One byte less than the rows need, then a stride of 38 that is shorter than a row of 39, then
    // a channel count that is not a layout.
    EXPECT_EQ(PreparePixels(rgb.data(), rgb.size() - 1, 3, 13, 7, stride, o, bmp), Error::BadOption);
    EXPECT_EQ(PreparePixels(rgb.data(), rgb.size(), 3, 13, 7, 13 * 3 - 1, o, bmp), Error::BadOption);
    EXPECT_EQ(PreparePixels(rgb.data(), rgb.size(), 2, 13, 7, stride, o, bmp), Error::BadOption);
    // Height times stride is far beyond what size_t holds. The size check must not be fooled by a
    // wrapped product; the length given is a claim too, so going on would read past the 303 real
    // bytes.
    EXPECT_EQ(PreparePixels(rgb.data(), ~size_t{0}, 3, 13, 0xFFFFFFFFu, ~size_t{0} / 2, o, bmp), Error::BadOption);
}

}  // namespace
