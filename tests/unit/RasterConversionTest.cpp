#include <climits>
#include <string>
#include <vector>

#include "ConversionTestSupport.h"

namespace {

using namespace conversion_test;
using Strings = std::vector<std::string>;

Strings Raster(Bitmap& bmp, long rowsPerBand, long color = -1) {
    CStringArray bands = Prefilled();
    EXPECT_EQ(bmp.TransToRaster(bands, rowsPerBand, color), OPOS_SUCCESS);
    return BitStrings(bands);
}

// 20 x 10 at 1 bit, 4-byte rows holding 0, 1, 2, ...: every band byte shows
// which bit-data byte it came from.
TEST(Raster, OneBitCopiesOrInvertsWholeRowsBottomUp) {
    BmpBuilder b(20, 10, 1);
    b.Bits(Counting(40));

    // The byte of the last dot keeps only its four dots within the width,
    // copied or inverted: the row's fill never prints.
    Bitmap copy(BmpBuilder(b).Palette({kWhite, kBlack}));
    CStringArray bands;
    ASSERT_EQ(copy.TransToRaster(bands, 4, -1), OPOS_SUCCESS);
    EXPECT_EQ(HexStrings(bands), (Strings{"24 25 20 20 21 20 1c 1d 10 18 19 10",
                                          "14 15 10 10 11 10 0c 0d 00 08 09 00",
                                          "04 05 00 00 01 00"}));

    // The 0-bits print: inverted.
    Bitmap inverted(BmpBuilder(b).Palette({kBlack, kWhite}));
    ASSERT_EQ(inverted.TransToRaster(bands, 4, -1), OPOS_SUCCESS);
    EXPECT_EQ(HexStrings(bands), (Strings{"db da d0 df de d0 e3 e2 e0 e7 e6 e0",
                                          "eb ea e0 ef ee e0 f3 f2 f0 f7 f6 f0",
                                          "fb fa f0 ff fe f0"}));
}

// Rows long enough for the copy to go by 16- and 8-byte blocks and single
// bytes: every byte of every width lands where a plain byte loop puts it.
TEST(Raster, OneBitWideRowsCopyAndInvertEveryByte) {
    for (int width : {120, 128, 129, 190, 200, 576, 583}) {
        const int bytesPerRow = (width + 7) / 8;
        const int stride = (bytesPerRow + 3) / 4 * 4;
        const int height = 5;
        BmpBuilder b(width, height, 1);
        std::string bits;
        for (int i = 0; i < stride * height; ++i) bits.push_back(static_cast<char>(i * 37 + 11));
        b.Bits(bits);
        for (bool invert : {false, true}) {
            Bitmap bmp(BmpBuilder(b).Palette(invert ? std::vector<Rgb>{kBlack, kWhite} : std::vector<Rgb>{kWhite, kBlack}));
            CStringArray bands;
            ASSERT_EQ(bmp.TransToRaster(bands, height, -1), OPOS_SUCCESS);
            ASSERT_EQ(bands.GetSize(), 1);
            std::string want;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < bytesPerRow; ++x) {
                    auto v = static_cast<unsigned char>(bits[static_cast<size_t>((height - 1 - y) * stride + x)]);
                    if (invert) v = static_cast<unsigned char>(~v);
                    if (x == bytesPerRow - 1 && width % 8) v &= static_cast<unsigned char>(0xFF << (8 - width % 8));
                    want.push_back(static_cast<char>(v));
                }
            EXPECT_EQ(std::string(bands[0].GetString(), static_cast<size_t>(bands[0].GetLength())), want)
                << "width " << width << (invert ? ", inverted" : ", copied");
        }
    }
}

// The darker entry prints (entry 1 on a tie), however light it is; a
// missing entry counts as white and never prints itself.
TEST(Raster, OneBitPolarityFollowsTheDarkerEntry) {
    const Rgb lightGrey{200, 200, 200};
    struct Case {
        const char* name;
        std::vector<Rgb> palette;
        uint32_t clrUsed;
        const char* want;
    } cases[] = {
        {"white, black: copy", {kWhite, kBlack}, 0, "10100101 11000000"},
        {"black, white: inverted", {kBlack, kWhite}, 0, "01011010 00110000"},
        {"both white: copy", {kWhite, kWhite}, 0, "10100101 11000000"},
        {"both black: copy", {kBlack, kBlack}, 0, "10100101 11000000"},
        {"light grey, white: grey prints", {lightGrey, kWhite}, 0, "01011010 00110000"},
        {"only a black entry 0", {kBlack}, 1, "01011010 00110000"},
        {"only a white entry 0", {kWhite}, 1, "00000000 00000000"},
        {"no colour table", {}, 0, "00000000 00000000"},
    };
    for (const Case& c : cases) {
        BmpBuilder b(12, 1, 1);
        b.Palette(c.palette).ClrUsed(c.clrUsed).Bits("\xa5\xc3\xff\x01");
        Bitmap bmp(b);
        EXPECT_EQ(Raster(bmp, 1), Strings{c.want}) << c.name;
    }
}

// Lightness 3 R + 6 G + B below 1280 prints, read through both entry sizes;
// entries 8 and 9 sit on the threshold, at 1279 and 1280.
TEST(Raster, PaletteImagesPrintEntriesDarkerThanTheThreshold) {
    const std::vector<Rgb> palette = {{128, 128, 128}, {127, 127, 127}, kRed, kGreen, kBlue, {255, 255, 0}, kBlack, kWhite,
                                      {0, 200, 79}, {0, 200, 80}};
    for (uint16_t depth : {uint16_t{4}, uint16_t{8}})
        for (uint32_t header : {12u, 40u}) {
            BmpBuilder b(10, 1, depth, header);
            std::vector<Rgb> table = palette;
            table.resize(size_t{1} << depth, kWhite);
            Paint(b.Palette(table), {"0123456789"});
            Bitmap bmp(b);
            EXPECT_EQ(Raster(bmp, 1), Strings{"01101010 10000000"}) << depth << " bits, header " << header;
        }
}

TEST(Raster, FourBitPixelsAreHighNibbleFirst) {
    std::vector<Rgb> palette(16, kWhite);
    palette[5] = kBlack;
    BmpBuilder left(2, 1, 4);
    Bitmap five(left.Palette(palette).Bits(std::string("\x5a\0\0\0", 4)));
    EXPECT_EQ(Raster(five, 1), Strings{"10000000"});
    palette[5] = kWhite;
    palette[10] = kBlack;
    BmpBuilder right(2, 1, 4);
    Bitmap ten(right.Palette(palette).Bits(std::string("\x5a\0\0\0", 4)));
    EXPECT_EQ(Raster(ten, 1), Strings{"01000000"});
}

// Every conversion stops at the width: the row's fill (index 0, black here)
// never prints, in black and white or in a colour plane.
TEST(Raster, FillPastTheWidthNeverPrints) {
    struct Case {
        const char* name;
        uint16_t depth;
        int width;
        const char* row;  // palette indices; the fill stays index 0, black
        const char* mono;
        const char* black;
        const char* white;
    } cases[] = {
        {"8 bits, width 5", 8, 5, "11011", "00100000", "00100000", "11011000"},
        {"4 bits, width 3", 4, 3, "101", "01000000", "01000000", "10100000"},
        {"4 bits, width 8", 4, 8, "10110011", "01001100", "01001100", "10110011"},
        {"8 bits, width 12: the stride ends the row", 8, 12, "111111110110", "00000000 10010000", "00000000 10010000",
         "11111111 01100000"},
    };
    for (const Case& c : cases) {
        BmpBuilder b(c.width, 1, c.depth);
        std::vector<Rgb> palette(size_t{1} << c.depth, kWhite);
        palette[0] = kBlack;
        Bitmap bmp(Paint(b.Palette(palette), {c.row}));
        EXPECT_EQ(Raster(bmp, 1), Strings{c.mono}) << c.name;
        EXPECT_EQ(Raster(bmp, 1, 0x000000), Strings{c.black}) << c.name;
        EXPECT_EQ(Raster(bmp, 1, 0xFFFFFF), Strings{c.white}) << c.name;
    }
}

TEST(Raster, ColourPlaneMatchesTheWholeColourValue) {
    // Entry 1 has blue 0x10, green 0x20, red 0x30: colour value 0x102030.
    const Rgb c1{0x30, 0x20, 0x10};
    std::vector<Rgb> palette(16, kWhite);
    palette[1] = c1;
    palette[2] = kRed;
    BmpBuilder b(4, 1, 4);
    Bitmap bmp(b.Palette(palette).PaletteReserved(0x7F).Bits(std::string("\x12\x21\0\0", 4)));
    EXPECT_EQ(Raster(bmp, 1, 0x00102030), Strings{"10010000"}) << "the fourth entry byte plays no part";
    EXPECT_EQ(Raster(bmp, 1, 0x000000FF), Strings{"01100000"});
    EXPECT_EQ(Raster(bmp, 1, 0x00302010), Strings{"00000000"});
    EXPECT_EQ(Raster(bmp, 1, 0x01102030), Strings{"00000000"}) << "a top byte matches nothing";
    EXPECT_EQ(Raster(bmp, 1, 0x00FFFFFF), Strings{"00000000"}) << "the fill nibbles name white entry 0, past the width";
    // A colour is its 32 bits wherever long is wider: 0xFFFFFFFF is -1, black and white.
    EXPECT_EQ(Raster(bmp, 1, static_cast<long>(0xFFFFFFFFu)), Raster(bmp, 1, -1));
    EXPECT_EQ(Raster(bmp, 1, static_cast<long>(0x81102030u)), Strings{"00000000"});

    palette[2] = c1;  // two entries of one colour: both print
    BmpBuilder same(4, 1, 4);
    Bitmap both(same.Palette(palette).Bits(std::string("\x12\x21\0\0", 4)));
    EXPECT_EQ(Raster(both, 1, 0x00102030), Strings{"11110000"});
}

// Indices past the entries the table holds print in no conversion, even
// where the block has bytes beyond the counted entries.
TEST(Raster, IndicesWithoutAnEntryNeverPrint) {
    for (uint16_t depth : {uint16_t{4}, uint16_t{8}}) {
        BmpBuilder b(4, 1, depth);
        Bitmap bmp(Paint(b.Palette({kWhite, kBlack, kBlack, kBlack}).ClrUsed(2), {"0123"}));
        EXPECT_EQ(Raster(bmp, 1), Strings{"01000000"}) << depth;
        EXPECT_EQ(Raster(bmp, 1, 0), Strings{"01000000"}) << depth;
    }
    BmpBuilder b(2, 1, 8);
    b.Palette({kBlack, kBlack});  // 2 entries of 256
    Bitmap bmp(b.Pixel(1, 0, 200));
    EXPECT_EQ(Raster(bmp, 1), Strings{"10000000"});
}

TEST(Raster, BandsHoldRowsPerBandRowsAndTheRest) {
    BmpBuilder b(8, 10, 8);
    Bitmap bmp(b.Palette({kBlack}));
    struct Case {
        long rowsPerBand;
        std::vector<int> lengths;
    } cases[] = {
        {4, {4, 4, 2}}, {10, {10}}, {11, {10}}, {LONG_MAX, {10}}, {1, std::vector<int>(10, 1)},
    };
    for (const Case& c : cases) {
        CStringArray bands;
        ASSERT_EQ(bmp.TransToRaster(bands, c.rowsPerBand, -1), OPOS_SUCCESS);
        EXPECT_EQ(Lengths(bands), c.lengths) << c.rowsPerBand;
        ASSERT_EQ(bmp.TransToRaster(bands, c.rowsPerBand, 0), OPOS_SUCCESS);
        EXPECT_EQ(Lengths(bands), c.lengths) << "colour plane, " << c.rowsPerBand;
    }
}

// The stride is the bit-data length over the height; bytes past H rows and
// past a short stride are never read.
TEST(Raster, RowsComeFromTheStrideOfTheBitData) {
    const std::vector<Rgb> palette = {kBlack, kWhite};
    struct Case {
        const char* name;
        int width, height;
        std::string bits;
        Strings want;
    } cases[] = {
        {"9 bytes: stride 4, the ninth unread", 4, 2, std::string("\1\1\1\1\0\0\0\0\0", 9), {"11110000 00000000"}},
        {"10 bytes: stride 5", 4, 2, std::string("\1\1\1\1\1\1\0\0\0\0", 10), {"01110000 00000000"}},
        {"stride 3 of 8 pixels", 8, 2, std::string(6, '\0'), {"11100000 11100000"}},
        {"stride 0", 8, 4, std::string(3, '\0'), {"00000000 00000000 00000000 00000000"}},
    };
    for (const Case& c : cases) {
        BmpBuilder b(c.width, c.height, 8);
        Bitmap bmp(b.Palette(palette).Bits(c.bits));
        EXPECT_EQ(Raster(bmp, c.height), c.want) << c.name;
    }

    // A 1-bit row of 20 dots in a stride of 2: the third byte stays blank
    // under both rules.
    BmpBuilder copy(20, 2, 1);
    Bitmap copied(copy.Palette({kWhite, kBlack}).Bits("\xf0\x0f\x81\x18"));
    EXPECT_EQ(Raster(copied, 2), Strings{"10000001 00011000 00000000 11110000 00001111 00000000"});
    BmpBuilder invert(20, 2, 1);
    Bitmap inverted(invert.Palette({kBlack, kWhite}).Bits("\xf0\x0f\x81\x18"));
    EXPECT_EQ(Raster(inverted, 2), Strings{"01111110 11100111 00000000 00001111 11110000 00000000"});
}

TEST(Raster, TopDownAndEmptyPicturesGiveNoBandsAndZeroWidthEmptyBands) {
    for (int32_t height : {-2, 0}) {
        BmpBuilder b(8, height, 8);
        Bitmap bmp(b.Palette({kBlack}).Bits(std::string(16, '\0')));
        CStringArray bands = Prefilled();
        EXPECT_EQ(bmp.TransToRaster(bands, 1, -1), OPOS_SUCCESS);
        EXPECT_EQ(bands.GetSize(), 0) << height;
        EXPECT_EQ(bmp.TransToRaster(bands, 1, 0), OPOS_SUCCESS);
        EXPECT_EQ(bands.GetSize(), 0) << height;
    }
    BmpBuilder b(0, 3, 8);
    Bitmap narrow(b.Palette({kBlack}).Bits(std::string(3, '\0')));
    CStringArray bands;
    EXPECT_EQ(narrow.TransToRaster(bands, 2, -1), OPOS_SUCCESS);
    EXPECT_EQ(Lengths(bands), (std::vector<int>{0, 0}));
}

TEST(Raster, PublicOperationEmptiesTheArrayAndRefusesBadArguments) {
    BmpBuilder b(8, 2, 8);
    Bitmap bmp(b.Palette({kBlack}));
    Bitmap none;
    BmpBuilder deep(2, 2, 24);
    Bitmap trueColour(deep);
    BmpBuilder one(8, 2, 1);
    Bitmap oneBit(one.Palette({kWhite, kBlack}));
    struct Case {
        const char* name;
        Bitmap* bmp;
        long rowsPerBand, color, result;
    } cases[] = {
        {"rows per band 0", &bmp, 0, -1, OPOS_E_ILLEGAL},
        {"rows per band -1", &bmp, -1, 0, OPOS_E_ILLEGAL},
        {"no image", &none, 1, -1, OPOS_E_ILLEGAL},
        {"24 bits, black and white", &trueColour, 1, -1, OPOS_SUCCESS},
        {"24 bits, a colour", &trueColour, 1, 0, OPOS_SUCCESS},
        {"1 bit, a colour", &oneBit, 1, 0, OPOS_SUCCESS},
    };
    for (const Case& c : cases) {
        CStringArray bands = Prefilled();
        EXPECT_EQ(c.bmp->TransToRaster(bands, c.rowsPerBand, c.color), c.result) << c.name;
        EXPECT_EQ(bands.GetSize(), 0) << c.name;
    }
}

TEST(Raster, ProtectedConversionsAppendAndRefuseWhatTheyCannotConvert) {
    BmpBuilder b(8, 3, 8);
    Bitmap bmp(Paint(b.Palette({kBlack, kWhite}), {"01111111", "11111111", "11111111"}));
    CStringArray bands = Prefilled();
    ASSERT_EQ(bmp.TransToRasterMono(bands, 2), OPOS_SUCCESS);
    ASSERT_EQ(bmp.TransToRasterColor(bands, 2, 0xFFFFFF), OPOS_SUCCESS);
    EXPECT_EQ(BitStrings(bands), (Strings{BitString(CString("old-0")), BitString(CString("old-1")),
                                         "10000000 00000000", "00000000",
                                         "01111111 11111111", "11111111"}));

    BmpBuilder one(8, 2, 1);
    Bitmap oneBit(one.Palette({kWhite, kBlack}));
    BmpBuilder deep(2, 2, 24);
    Bitmap trueColour(deep);
    BmpBuilder top(8, -2, 8);
    Bitmap topDown(top.Palette({kBlack}));
    struct Case {
        const char* name;
        long got;
        long want;
    } cases[] = {
        {"mono, rows per band 0", bmp.TransToRasterMono(bands, 0), OPOS_E_ILLEGAL},
        {"colour, rows per band -1", bmp.TransToRasterColor(bands, -1, 0), OPOS_E_ILLEGAL},
        {"mono, 24 bits", trueColour.TransToRasterMono(bands, 1), OPOS_E_ILLEGAL},
        {"colour, 24 bits", trueColour.TransToRasterColor(bands, 1, 0), OPOS_E_ILLEGAL},
        {"colour, 1 bit", oneBit.TransToRasterColor(bands, 1, 0), OPOS_E_ILLEGAL},
        {"mono, top-down", topDown.TransToRasterMono(bands, 1), OPOS_SUCCESS},
        {"colour, top-down", topDown.TransToRasterColor(bands, 1, 0), OPOS_SUCCESS},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    EXPECT_EQ(bands.GetSize(), 6) << "nothing appended by the refused or empty calls";
}

// A band too long for a byte string fails as an allocation does; the array
// keeps what it held.
// A row of 2^28 bytes from one byte of data is far beyond it: refused
// before anything is made, the protected conversion appending nothing.
TEST(Raster, BandTooLongForAByteStringIsRefused) {
    BmpBuilder b(8, 8, 1);
    std::string bytes = b.Palette({kWhite, kBlack}).Bits("\1").Build();
    bytes[18] = '\xff';  // width 0x7fffffff: 0x10000000 bytes a row
    bytes[19] = '\xff';
    bytes[20] = '\xff';
    bytes[21] = '\x7f';
    Bitmap wide(bytes);
    CStringArray bands = Prefilled();
    EXPECT_EQ(wide.TransToRasterMono(bands, 8), OPOS_E_ILLEGAL);
    EXPECT_EQ(bands.GetSize(), 2);
    EXPECT_EQ(wide.TransToRaster(bands, 8, -1), OPOS_E_ILLEGAL);
    EXPECT_EQ(bands.GetSize(), 0);
}

}  // namespace
