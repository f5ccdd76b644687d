/*
 * Checks the conversion of an image into column bands, where each byte holds eight rows of one
 * column and each band is a byte string running column by column from the left. The tests build
 * small images with BmpBuilder, paint palette indices into them, convert them and compare the
 * bands as text of zeros and ones or by length alone. TransToColumn empties the array first and
 * takes -1 as black and white, any other value as a colour plane. The mono and colour conversions
 * behind it append to the array instead, and are also called directly.
 */
#include <climits>
#include <string>
#include <vector>

#include "ConversionTestSupport.h"

namespace {

using namespace conversion_test;
using Strings = std::vector<std::string>;

// Starts from an array that already holds strings, so a comparison of the result also shows that
// the conversion emptied it. The defaults mean the image's own width, a short last band, and black
// and white.
Strings Column(Bitmap& bmp, long bytesPerColumn, long columnCount = 0, int fullLastBand = 0, long color = -1) {
    CStringArray bands = Prefilled();
    EXPECT_EQ(bmp.TransToColumn(bands, bytesPerColumn, columnCount, fullLastBand, color), OPOS_SUCCESS);
    return BitStrings(bands);
}

// `count` blank bytes, then the bytes at the given indices replaced.
std::string Bytes(int count, std::vector<std::pair<int, std::string>> set = {}) {
    // Each byte is written as eight digits, bit 7 first, with one space between bytes, the form
    // BitStrings gives. Indices in set must be below count.
    std::vector<std::string> bytes(static_cast<size_t>(count), "00000000");
    for (auto& s : set) bytes[static_cast<size_t>(s.first)] = s.second;
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) out += (i ? " " : "") + bytes[i];
    return out;
}

// A full palette of 2^depth entries in which index 1 alone is black, so a '1' in a painted row is
// a dot and every other index stays blank.
std::vector<Rgb> WhiteThenBlack(uint16_t depth) {
    std::vector<Rgb> p(size_t{1} << depth, kWhite);
    p[1] = kBlack;
    return p;
}

// Ten columns, 50 rows, 3 bytes a column: bands of 24, 24 and 2 rows.
TEST(Column, BandsOfEightNRowsAndAShortOrFullLastBand) {
    // Rows left empty or short keep index 0, which is white here, so only the digits given as 1
    // make dots.
    std::vector<std::string> rows(50);
    rows[9] = "  1";
    rows[48] = "1111100000";
    rows[49] = "0101010101";
    BmpBuilder b(10, 50, 8);
    Bitmap bmp(Paint(b.Palette({kWhite, kBlack}), rows));

    // Row 9 is the second byte's bit 6 of column 2; rows 48 and 49 are bits 7 and 6.
    const std::string band0 = Bytes(30, {{7, "01000000"}});
    // One byte for each of the ten columns: column 0 has a dot in row 48 only, giving 10000000,
    // column 1 in both rows, giving 11000000, and column 5 in row 49 only, giving 01000000.
    const char* last[] = {"10000000", "11000000", "10000000", "11000000", "10000000",
                          "01000000", "00000000", "01000000", "00000000", "01000000"};
    std::vector<std::pair<int, std::string>> shortBand, fullBand;
    for (int x = 0; x < 10; ++x) {
        shortBand.push_back({x, last[x]});
        // With the full last band every column keeps three bytes, so column x starts at byte 3 * x
        // and its other two bytes stay blank. In the short band two rows need one byte, and column
        // x is byte x.
        fullBand.push_back({3 * x, last[x]});
    }
    EXPECT_EQ(Column(bmp, 3), (Strings{band0, Bytes(30), Bytes(10, shortBand)}));
    EXPECT_EQ(Column(bmp, 3, 0, 1), (Strings{band0, Bytes(30), Bytes(30, fullBand)}));
}

TEST(Column, BandLengthsFollowRowsColumnsAndFullLastBand) {
    // A band's length is its columns times its bytes per column, and a short last band uses only
    // the bytes its rows need. So 15 rows at n = 3 take 2 bytes each, or 20 for ten columns, and
    // 30 when the last band is full. A column count other than 0 replaces the width, whether
    // larger or smaller.
    struct Case {
        long n;
        int height;
        int fullLastBand;
        long columnCount;
        std::vector<int> lengths;
    } cases[] = {
        {3, 24, 0, 0, {30}},          {3, 24, 1, 0, {30}},     {3, 20, 0, 0, {30}},
        {3, 15, 0, 0, {20}},          {3, 15, 1, 0, {30}},     {3, 50, 0, 0, {30, 30, 10}},
        {1, 17, 0, 0, {10, 10, 10}},  {2, 17, 0, 0, {20, 10}}, {2, 17, 1, 0, {20, 20}},
        {1, 8, 0, 12, {12}},          {1, 8, 0, 4, {4}},       {LONG_MAX, 8, 0, 0, {10}},
    };
    for (const Case& c : cases) {
        BmpBuilder b(10, c.height, 4);
        Bitmap bmp(b.Palette(WhiteThenBlack(4)));
        CStringArray bands;
        ASSERT_EQ(bmp.TransToColumn(bands, c.n, c.columnCount, c.fullLastBand, -1), OPOS_SUCCESS);
        EXPECT_EQ(Lengths(bands), c.lengths) << c.n << " " << c.height << " " << c.fullLastBand;
        // Colour 0 goes through the colour plane conversion, which must cut its bands in the same
        // way as black and white.
        ASSERT_EQ(bmp.TransToColumn(bands, c.n, c.columnCount, c.fullLastBand, 0), OPOS_SUCCESS);
        EXPECT_EQ(Lengths(bands), c.lengths) << "colour plane";
    }
}

// One picture through every depth: each column byte holds eight rows, the
// top one in bit 7; a band of five rows leaves the low bits blank.
TEST(Column, EveryDepthTurnsRowsIntoColumnBytes) {
    // Twelve columns end in the middle of the second source byte at 1 bit, so the picture also
    // covers a row that does not fill its last byte.
    const std::vector<std::string> picture = {
        "100000000001", "010000000011", "001000000000", "000100000000",
        "000010000000", "000001000000", "000000100000", "000000011111",
    };
    // Column 10 has dots in rows 1 and 7, giving 01000001; column 11 adds row 0, giving 11000001.
    const Strings eight = {"10000000 01000000 00100000 00010000 00001000 00000100 "
                           "00000010 00000001 00000001 00000001 01000001 11000001"};
    // Without rows 5 to 7, columns 5 to 9 have no dots left, and column 10 keeps only row 1.
    const Strings five = {"10000000 01000000 00100000 00010000 00001000 00000000 "
                          "00000000 00000000 00000000 00000000 01000000 11000000"};
    for (int height : {8, 5}) {
        const std::vector<std::string> rows(picture.begin(), picture.begin() + height);
        for (uint16_t depth : {uint16_t{1}, uint16_t{4}, uint16_t{8}}) {
            BmpBuilder b(12, height, depth);
            Bitmap bmp(Paint(b.Palette(WhiteThenBlack(depth)), rows));
            EXPECT_EQ(Column(bmp, 1), height == 8 ? eight : five) << depth << " bits, " << height << " rows";
        }
        // The 0-bits print when entry 0 is the darker one.
        std::vector<std::string> flipped = rows;
        // Swapping the pixel values along with the two palette colours leaves the picture
        // unchanged, so the expected bands are the same.
        for (auto& row : flipped)
            for (auto& ch : row) ch = ch == '1' ? '0' : '1';
        BmpBuilder b(12, height, 1);
        Bitmap bmp(Paint(b.Palette({kBlack, kWhite}), flipped));
        EXPECT_EQ(Column(bmp, 1), height == 8 ? eight : five) << "inverted, " << height << " rows";
    }
}

// Only columns below the width, the column count and the stored row hold dots.
TEST(Column, FillAndColumnsPastTheCountNeverPrint) {
    for (uint16_t depth : {uint16_t{1}, uint16_t{4}, uint16_t{8}}) {
        // Every stored position of every row, fill included, names the dark entry 0.
        BmpBuilder b(10, 8, depth);
        std::vector<Rgb> palette(size_t{1} << depth, kWhite);
        // The image is not painted, so every pixel reads as index 0, and making that entry black
        // turns each one into a dot.
        palette[0] = kBlack;
        Bitmap bmp(b.Palette(palette));
        const std::string ink = "11111111";
        EXPECT_EQ(Column(bmp, 1), Strings{Bytes(10, {{0, ink}, {1, ink}, {2, ink}, {3, ink}, {4, ink},
                                                     {5, ink}, {6, ink}, {7, ink}, {8, ink}, {9, ink}})})
            << depth;
        // At 8 bits a row of 10 pixels is stored in 12 bytes, so columns 10 and 11 do exist in the
        // data and name black. They must still come out blank, because they lie past the width.
        EXPECT_EQ(Column(bmp, 1, 12), Strings{Bytes(12, {{0, ink}, {1, ink}, {2, ink}, {3, ink}, {4, ink},
                                                         {5, ink}, {6, ink}, {7, ink}, {8, ink}, {9, ink}})})
            << depth;
        EXPECT_EQ(Column(bmp, 1, 3), Strings{Bytes(3, {{0, ink}, {1, ink}, {2, ink}})}) << depth;
    }
    for (uint16_t depth : {uint16_t{4}, uint16_t{8}}) {
        // Width 3, the fill naming the dark entry: black and white and the colour plane alike.
        BmpBuilder b(3, 8, depth);
        // The fourth digit lies past the width of 3: it goes into the low half of the second byte
        // at 4 bits and into the fourth byte at 8 bits. If the fill were read as a pixel, a dot
        // would appear that belongs to no column.
        std::vector<std::string> rows(8, "1011");
        Bitmap bmp(Paint(b.Palette(WhiteThenBlack(depth)), rows));
        EXPECT_EQ(Column(bmp, 1), Strings{"11111111 00000000 11111111"}) << depth;
        EXPECT_EQ(Column(bmp, 1, 0, 0, 0x000000), Strings{"11111111 00000000 11111111"}) << depth;
    }
    // Width 1 in a 4-byte stride: the three fill bytes name black and stay blank.
    BmpBuilder b(1, 8, 8);
    // Only row 0 names black inside the image, so the one expected dot is bit 7 of the single
    // column.
    Bitmap bmp(Paint(b.Palette({kBlack, kWhite}), {"0", "1", "1", "1", "1", "1", "1", "1"}));
    EXPECT_EQ(Column(bmp, 1), Strings{"10000000"});
}

TEST(Column, ColourPlanePrintsEntriesOfExactlyThatColour) {
    BmpBuilder b(4, 8, 8);
    // Entries 1 and 2 are both red, so the plane for 0x0000FF must print columns 1 and 2 alike; a
    // search that stopped at the first matching entry would lose column 2.
    Bitmap bmp(Paint(b.Palette({kBlack, kRed, kRed, kWhite}), std::vector<std::string>(8, "0123")));
    EXPECT_EQ(Column(bmp, 1, 0, 0, 0x0000FF), Strings{"00000000 11111111 11111111 00000000"});
    EXPECT_EQ(Column(bmp, 1, 0, 0, 0x000000), Strings{"11111111 00000000 00000000 00000000"});
    EXPECT_EQ(Column(bmp, 1, 0, 0, 0x00FF00), Strings{Bytes(4)});
    EXPECT_EQ(Column(bmp, 1, 0, 0, -2), Strings{Bytes(4)}) << "-2 is a colour, and no entry has it";

    CStringArray bands;
    // Only TransToColumn gives -1 its special meaning. Here it is compared like any other colour.
    ASSERT_EQ(bmp.TransToColumnColor(bands, 1, 0, 0, -1), OPOS_SUCCESS);
    EXPECT_EQ(BitStrings(bands), Strings{Bytes(4)}) << "-1 passed directly matches no entry";
}

TEST(Column, ShortBitDataGivesBlankBandsAndZeroWidthEmptyOnes) {
    BmpBuilder b(10, 20, 8);
    // Three bytes for 20 rows is less than one byte a row. They name the black entry 0, yet the
    // result must be blank bands of the usual size: 20 rows give three bands.
    Bitmap stride0(b.Palette({kBlack}).Bits(std::string(3, '\0')));
    EXPECT_EQ(Column(stride0, 1), (Strings{Bytes(10), Bytes(10), Bytes(10)}));

    BmpBuilder zero(0, 20, 8);
    Bitmap narrow(zero.Palette({kBlack}).Bits(std::string(20, '\0')));
    CStringArray bands;
    ASSERT_EQ(narrow.TransToColumn(bands, 1, 0, 1, -1), OPOS_SUCCESS);
    // The three bands are still made, but zero columns give zero bytes each, even with the full
    // last band asked for.
    EXPECT_EQ(Lengths(bands), (std::vector<int>{0, 0, 0}));
}

// The same picture read through every header form gives the same bands.
TEST(Column, HeaderFormsReadAlike) {
    // Rows shorter than the width leave their remaining pixels at index 0, which is white.
    const std::vector<std::string> rows = {"0120", "2101", "0000", "1212", "2", "1", "0", "22"};
    // The 12-byte header has 16-bit dimensions and 3-byte palette entries, the others 32-bit
    // dimensions and 4-byte entries, so offsets and palette steps differ while the picture stays
    // the same.
    for (uint32_t header : {12u, 16u, 40u, 108u}) {
        BmpBuilder b(4, 8, 8, header);
        std::vector<Rgb> palette(256, kWhite);
        palette[1] = kBlack;
        palette[2] = kRed;
        Bitmap bmp(Paint(b.Palette(palette), rows));
        CStringArray column, raster;
        ASSERT_EQ(bmp.TransToColumn(column, 1, 0, 0, -1), OPOS_SUCCESS);
        ASSERT_EQ(bmp.TransToRaster(raster, 8, 0x0000FF), OPOS_SUCCESS);
        const std::string got = BitString(column[0]) + " / " + BitString(raster[0]);
        // Black and white counts both black and red as dots: column 0 holds 0,2,0,1,2,1,0,2 and
        // gives 01011101. The raster plane takes red alone, one byte a row, so row 0, "0120",
        // gives 00100000.
        EXPECT_EQ(got, "01011101 11010001 10010000 01010000 / "
                       "00100000 10000000 00000000 01010000 10000000 00000000 00000000 11000000")
            << header;
    }
}

TEST(Column, PublicOperationEmptiesTheArrayAndRefusesBadArguments) {
    BmpBuilder b(8, 2, 8);
    Bitmap bmp(b.Palette({kBlack}));
    Bitmap none;
    BmpBuilder deep(2, 2, 24);
    Bitmap trueColour(deep);
    BmpBuilder one(8, 2, 1);
    Bitmap oneBit(one.Palette({kWhite, kBlack}));
    BmpBuilder top(8, -2, 8);
    Bitmap topDown(top.Palette({kBlack}));
    // Bad arguments and a missing image are refused. An image that cannot be converted as asked,
    // by its depth or as top-down, returns success with no bands, so a caller cannot tell from the
    // result alone that something will print.
    struct Case {
        const char* name;
        Bitmap* bmp;
        long n, columnCount, color, result;
    } cases[] = {
        {"bytes per column 0", &bmp, 0, 0, -1, OPOS_E_ILLEGAL},
        {"bytes per column -1", &bmp, -1, 0, 0, OPOS_E_ILLEGAL},
        {"column count -1", &bmp, 1, -1, -1, OPOS_E_ILLEGAL},
        {"no image", &none, 1, 0, -1, OPOS_E_ILLEGAL},
        {"24 bits, black and white", &trueColour, 1, 0, -1, OPOS_SUCCESS},
        {"24 bits, a colour", &trueColour, 1, 0, 0, OPOS_SUCCESS},
        {"1 bit, colour 0", &oneBit, 1, 0, 0, OPOS_SUCCESS},
        {"1 bit, colour -2", &oneBit, 1, 0, -2, OPOS_SUCCESS},
        {"top-down", &topDown, 1, 0, -1, OPOS_SUCCESS},
    };
    for (const Case& c : cases) {
        CStringArray bands = Prefilled();
        EXPECT_EQ(c.bmp->TransToColumn(bands, c.n, c.columnCount, 0, c.color), c.result) << c.name;
        // Holds for refusals and successes alike: the two old strings must be gone in each case.
        EXPECT_EQ(bands.GetSize(), 0) << c.name;
    }
    // The same 1-bit image that gave no band for colours 0 and -2 gives one here; it is blank
    // because every pixel is white.
    EXPECT_EQ(Column(oneBit, 1), Strings{Bytes(8)}) << "-1 alone selects black and white";
}

TEST(Column, ProtectedConversionsAppendAndRefuseWhatTheyCannotConvert) {
    BmpBuilder b(2, 8, 8);
    Bitmap bmp(Paint(b.Palette({kBlack, kWhite}), {"01", "11", "11", "11", "11", "11", "11", "10"}));
    CStringArray bands = Prefilled();
    // Appends after the two old strings. Index 0 is black, so column 0 has its dot in row 0 and
    // column 1 in row 7. The white plane added next is the exact complement.
    ASSERT_EQ(bmp.TransToColumnMono(bands, 1, 0, 0), OPOS_SUCCESS);
    ASSERT_EQ(bmp.TransToColumnColor(bands, 1, 0, 0, 0xFFFFFF), OPOS_SUCCESS);
    EXPECT_EQ(BitStrings(bands), (Strings{BitString(CString("old-0")), BitString(CString("old-1")),
                                         "10000000 00000001", "01111111 11111110"}));

    BmpBuilder one(8, 2, 1);
    Bitmap oneBit(one.Palette({kWhite, kBlack}));
    BmpBuilder oneTop(8, -2, 1);
    Bitmap oneBitTopDown(oneTop.Palette({kWhite, kBlack}));
    BmpBuilder deep(2, 2, 24);
    Bitmap trueColour(deep);
    BmpBuilder top(8, -2, 8);
    Bitmap topDown(top.Palette({kBlack}));
    // The conversions run while this table is being filled, all on the same array, so the size
    // check at the end covers every one of them. Called directly, the colour conversion refuses 1
    // and 24 bits, where TransToColumn reports success with no bands. An 8-bit top-down image
    // succeeds and adds nothing.
    struct Case {
        const char* name;
        long got;
        long want;
    } cases[] = {
        {"mono, bytes per column 0", bmp.TransToColumnMono(bands, 0, 0, 0), OPOS_E_ILLEGAL},
        {"colour, bytes per column -1", bmp.TransToColumnColor(bands, -1, 0, 0, 0), OPOS_E_ILLEGAL},
        {"mono, column count -1", bmp.TransToColumnMono(bands, 1, -1, 0), OPOS_E_ILLEGAL},
        {"colour, column count -1", bmp.TransToColumnColor(bands, 1, -1, 0, 0), OPOS_E_ILLEGAL},
        {"mono, 24 bits", trueColour.TransToColumnMono(bands, 1, 0, 0), OPOS_SUCCESS},
        {"colour, 24 bits", trueColour.TransToColumnColor(bands, 1, 0, 0, 0), OPOS_E_ILLEGAL},
        {"colour, 1 bit", oneBit.TransToColumnColor(bands, 1, 0, 0, 0), OPOS_E_ILLEGAL},
        {"colour, 1 bit top-down", oneBitTopDown.TransToColumnColor(bands, 1, 0, 0, 0), OPOS_E_ILLEGAL},
        {"mono, top-down", topDown.TransToColumnMono(bands, 1, 0, 0), OPOS_SUCCESS},
        {"colour, top-down", topDown.TransToColumnColor(bands, 1, 0, 0, 0), OPOS_SUCCESS},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    EXPECT_EQ(bands.GetSize(), 4) << "nothing appended by the refused or empty calls";
}

// Bands of more bytes than a byte string holds are far beyond any data:
// refused before anything is made, the protected conversion appending nothing.
TEST(Column, BandTooLongForAByteStringIsRefused) {
    BmpBuilder b(2, 8, 8);
    Bitmap bmp(b.Palette({kBlack}));
    CStringArray bands = Prefilled();
    // Twice LONG_MAX does not fit in a long, so the band length has to be checked without first
    // computing it in that type.
    EXPECT_EQ(bmp.TransToColumnMono(bands, LONG_MAX, 0, 1), OPOS_E_ILLEGAL) << "2 columns of LONG_MAX bytes";
    EXPECT_EQ(bands.GetSize(), 2);
    // Refused as well, but through the public operation, which has emptied the array by then; the
    // direct call above left both old strings in place.
    EXPECT_EQ(bmp.TransToColumn(bands, 1, LONG_MAX, 0, -1), OPOS_E_ILLEGAL);
    EXPECT_EQ(bands.GetSize(), 0);
    // Without the full last band the same column height is only what the rows need.
    EXPECT_EQ(Column(bmp, LONG_MAX), Strings{"11111111 11111111"});
}

}  // namespace
