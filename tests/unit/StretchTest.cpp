// StretchData through the exported interface: sizes and fields of the scaled
// image, what survives scaling, the header forms, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "support/BmpBuilder.h"
#include "tolvaric/PtrTransBitmap.h"

using testing_support::BmpBuilder;
using testing_support::kBlack;
using testing_support::kRed;
using testing_support::kWhite;
using testing_support::Rgb;

namespace {

// Reads a little-endian field. The unsigned char casts stop bytes from 0x80 up from
// sign-extending, and the top byte is widened before its shift so that it cannot run into the sign
// bit of an int. The caller makes sure that four bytes are there.
uint32_t U32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8 |
                                 static_cast<unsigned char>(s[at + 2]) << 16) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
uint32_t U16(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

// Derives from the class under test so that the tests can read the three stored parts directly and
// compare them byte for byte, as well as asking the getters.
struct Image : CPtrTransBitmap {
    // Passes on the return code alone; extended is only there to fill the argument and is not
    // looked at afterwards.
    long Load(const std::string& bytes) {
        long extended = 0;
        return SetBitmap(bytes.data(), static_cast<long>(bytes.size()), extended);
    }
    std::string FileHeader() const { return Str(m_strFileHeader); }
    std::string Info() const { return Str(m_strInfo); }
    std::string Bits() const { return Str(m_strBitData); }
    // Joins the parts in the order a BMP file has them, so a scaled image can be loaded again from
    // this string.
    std::string Whole() const { return FileHeader() + Info() + Bits(); }
    // Called without a destination, for the return value alone. The tests expect it in bytes: 8
    // for two 4-byte entries, 6 for two 3-byte ones.
    long TableSize() { return GetColorTable(nullptr); }
    long EntrySize() { return GetRGBStructSize(); }

    // The colour of picture pixel (x, y), top row 0, as 0xRRGGBB.
    uint32_t Colour(long x, long y) {
        const std::string info = Info(), bits = Bits();
        const long d = GetBitCount(), h = GetHeight();
        // Derives the stride from the data and not from the width. The height must be positive
        // here: 0 would divide by zero, and a top-down image has to be scaled before its colours
        // are read.
        const size_t stride = bits.size() / static_cast<size_t>(h);
        // Rows are stored bottom-up, so picture row 0 is the last one in the data.
        const size_t row = (static_cast<size_t>(h - 1 - y)) * stride;
        const auto at = [&](size_t i) { return static_cast<unsigned char>(bits[row + i]); };
        long index;
        switch (d) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
        case 1: index = at(static_cast<size_t>(x / 8)) >> (7 - x % 8) & 1; break;
        case 4: index = x % 2 ? at(static_cast<size_t>(x / 2)) & 15 : at(static_cast<size_t>(x / 2)) >> 4; break;
        case 8: index = at(static_cast<size_t>(x)); break;
        case 24: {
            const size_t p = 3 * static_cast<size_t>(x);
            // The bytes are stored blue, green, red, so putting the first one lowest gives
            // 0xRRGGBB without a table.
            return at(p) | at(p + 1) << 8 | static_cast<uint32_t>(at(p + 2)) << 16;
        }
        // Depths of 16 and 32 bits are not decoded. The value cannot be mistaken for a colour,
        // because the other cases return at most 24 bits.
        default: return 0xFFFFFFFF;
        }
        // The table starts right after the header, whose length is its own first field. With a
        // 12-byte header and 3-byte entries, index 1 is at byte 15.
        const size_t entry = U32(info, 0) + static_cast<size_t>(index * EntrySize());
        // The four added zeros keep the read inside the string when the last entry has only 3
        // bytes. The mask drops the fourth byte, which is the reserved byte or the first byte of
        // the next entry.
        return U32(info + std::string(4, '\0'), entry) & 0xFFFFFF;
    }
    // Dark as the black-and-white conversions see it.
    bool Dark(long x, long y) {
        const uint32_t c = Colour(x, y);
        // The weights add up to 10, so greys turn at 128: grey 127 gives 1270 and is dark, grey
        // 128 gives 1280 and is not.
        return 3 * (c >> 16 & 0xFF) + 6 * (c >> 8 & 0xFF) + (c & 0xFF) < 1280;
    }

private:
    // Takes the length explicitly, because the data is binary and a zero byte must not end the
    // string.
    static std::string Str(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }
};

// A copy of all three parts, taken before a call and compared after it. It owns its strings, so
// later calls on the image cannot change it.
struct Held {
    std::string fileHeader, info, bits;
    explicit Held(const Image& im) : fileHeader(im.FileHeader()), info(im.Info()), bits(im.Bits()) {}
    bool operator==(const Held& o) const { return fileHeader == o.fileHeader && info == o.info && bits == o.bits; }
};

TEST(Stretch, WorkedExampleOneBitDoubled) {
    Image im;
    ASSERT_EQ(im.Load(BmpBuilder(100, 50, 1).Palette({kBlack, kWhite}).Build()), OPOS_SUCCESS);
    ASSERT_EQ(im.StretchData(200, 100, 0), OPOS_SUCCESS);

    const std::string info = im.Info(), fh = im.FileHeader();
    ASSERT_EQ(info.size(), 48u);  // header and two entries
    EXPECT_EQ(U32(info, 4), 200u);
    EXPECT_EQ(U32(info, 8), 100u);
    // 200 dots need 25 bytes, padded to 28 for a 4-byte boundary; 100 such rows make 2800.
    EXPECT_EQ(U32(info, 20), 2800u);  // 28-byte rows
    // A colour count of 0 stands for the full table of the depth, here two entries.
    EXPECT_EQ(U32(info, 32), 0u);
    EXPECT_EQ(im.Bits().size(), 2800u);
    // The bits start after the 14-byte file header and the 48-byte block; adding the 2800 bytes of
    // bits gives the file size of 2862 below.
    EXPECT_EQ(U32(fh, 10), 62u);
    EXPECT_EQ(U32(fh, 2), 2862u);
    EXPECT_EQ(U16(fh, 0), 0x4D42u);
    EXPECT_EQ(im.GetWidth(), 200);
    EXPECT_EQ(im.GetHeight(), 100);
    EXPECT_EQ(im.GetBitCount(), 1);
    EXPECT_EQ(im.EntrySize(), 4);
    EXPECT_EQ(im.TableSize(), 8);
}

TEST(Stretch, ShortColourTableGrowsToTheFullOne) {
    Image im;
    std::vector<Rgb> sixteen(16, kWhite);
    sixteen[3] = kBlack;
    ASSERT_EQ(im.Load(BmpBuilder(10, 6, 8).ClrUsed(16).Palette(sixteen).Pixel(2, 1, 3).Build()), OPOS_SUCCESS);
    // 16 entries of 4 bytes. Scaling writes all 256 entries an 8-bit image can have, so this
    // becomes 1024 and the stored count goes back to 0.
    ASSERT_EQ(im.TableSize(), 64);
    ASSERT_EQ(im.StretchData(20, 12, 0), OPOS_SUCCESS);

    const std::string info = im.Info(), fh = im.FileHeader();
    EXPECT_EQ(info.size(), 40u + 1024u);
    EXPECT_EQ(U32(info, 32), 0u);
    EXPECT_EQ(im.TableSize(), 1024);
    EXPECT_EQ(U32(info, 20), im.Bits().size());
    // The bit data follows the new block, and the file size adds up.
    EXPECT_EQ(U32(fh, 10), 14u + 1064u);
    // The size field covers the whole file, so it has to grow with the table as well as with the
    // bits.
    EXPECT_EQ(U32(fh, 2), 14u + 1064u + im.Bits().size());
    // The black pixel is now two by two.
    for (long y = 0; y < 12; ++y)
        for (long x = 0; x < 20; ++x) EXPECT_EQ(im.Dark(x, y), (x / 2 == 2 && y / 2 == 1)) << x << "," << y;
}

// Covers the stored offsets and sizes as a whole: if one of them did not match the new parts, the
// second load would fail or split the bytes differently.
TEST(Stretch, ScaledImagesWrittenOutLoadAgain) {
    const struct { const char* name; std::string bytes; } cases[] = {
        {"8 bits, 16 colours", BmpBuilder(9, 5, 8).ClrUsed(16).Palette(std::vector<Rgb>(16, kRed)).Build()},
        {"4 bits", BmpBuilder(9, 5, 4).Palette(std::vector<Rgb>(16, kWhite)).Build()},
        {"core header", BmpBuilder(9, 5, 1, 12).Palette({kBlack, kWhite}).Build()},
        {"24 bits with a colour table", BmpBuilder(9, 5, 24).ClrUsed(2).Palette({kBlack, kWhite}).Build()},
        {"16-byte header", BmpBuilder(9, 5, 8, 16).Palette(std::vector<Rgb>(256, kWhite)).Build()},
        {"108-byte header", BmpBuilder(9, 5, 1, 108).Palette({kBlack, kWhite}).Build()},
        {"bytes between table and bits", BmpBuilder(9, 5, 1).Palette({kBlack, kWhite, kRed}).Build()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int smooth : {0, 1}) {
            // Each mode starts from a fresh load, since StretchData replaces the stored image.
            Image im;
            ASSERT_EQ(im.Load(c.bytes), OPOS_SUCCESS);
            // From 9 x 5 the width grows while the height shrinks, so one call takes both
            // directions.
            ASSERT_EQ(im.StretchData(13, 4, smooth), OPOS_SUCCESS);
            Image again;
            ASSERT_EQ(again.Load(im.Whole()), OPOS_SUCCESS);
            EXPECT_TRUE(Held(again) == Held(im));
            EXPECT_EQ(U32(im.FileHeader(), 2), im.Whole().size());
        }
    }
}

TEST(Stretch, SameSizeWithoutSmoothingChangesNothing) {
    Image im;
    // A short table and a gap before the bits: a redraw would change both.
    ASSERT_EQ(im.Load(BmpBuilder(7, 3, 8).ClrUsed(2).Palette({kBlack, kWhite, kRed}).Pixel(1, 1, 1).Build()),
              OPOS_SUCCESS);
    const Held before(im);
    // This combination succeeds without a redraw, which is why even the short table has to come
    // back unchanged.
    EXPECT_EQ(im.StretchData(7, 3, 0), OPOS_SUCCESS);
    EXPECT_TRUE(Held(im) == before);
}

TEST(Stretch, SameSizeWithSmoothingRedraws) {
    Image im;
    ASSERT_EQ(im.Load(BmpBuilder(7, 3, 8).ClrUsed(2).Palette({kWhite, kBlack}).Pixel(1, 1, 1).Pixel(6, 2, 1).Build()),
              OPOS_SUCCESS);
    ASSERT_EQ(im.StretchData(7, 3, 1), OPOS_SUCCESS);
    // The picture itself stays the same, so the table grown from 2 to 256 entries is what shows
    // that a redraw took place.
    EXPECT_EQ(im.Info().size(), 40u + 1024u);
    EXPECT_EQ(im.TableSize(), 1024);
    EXPECT_EQ(im.GetWidth(), 7);
    EXPECT_EQ(im.GetHeight(), 3);
    for (long y = 0; y < 3; ++y)
        for (long x = 0; x < 7; ++x) EXPECT_EQ(im.Dark(x, y), (x == 1 && y == 1) || (x == 6 && y == 2)) << x << "," << y;
}

// A one-dot black line each way across white: when rows and columns are
// dropped, dark wins, so each line stays whole in one column or row.
TEST(Stretch, OneDotLinesSurviveShrinkingInTheDefaultMode) {
    // The last two columns are the palette indices painted as background and line. They differ by
    // depth, so the result has to follow the colours and not the index values; the second 1-bit
    // case swaps them.
    const struct { int bitCount; std::vector<Rgb> palette; unsigned white, black; } depths[] = {
        {1, {kWhite, kBlack}, 0, 1}, {1, {kBlack, kWhite}, 1, 0}, {4, std::vector<Rgb>(16, kWhite), 0, 9},
        {8, std::vector<Rgb>(256, kWhite), 7, 200},
    };
    const struct { long width, height; } targets[] = {{8, 8}, {5, 7}, {3, 3}, {16, 3}, {1, 1}};
    for (const auto& d : depths) {
        std::vector<Rgb> palette = d.palette;
        // Puts black at the line's index in tables that are otherwise all white; for the 1-bit
        // palettes it changes nothing.
        palette[d.black] = kBlack;
        BmpBuilder b(16, 16, static_cast<uint16_t>(d.bitCount));
        b.Palette(palette);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) b.Pixel(x, y, x == 5 || y == 9 ? d.black : d.white);
        for (const auto& t : targets) {
            SCOPED_TRACE(std::to_string(d.bitCount) + " bits to " + std::to_string(t.width) + "x" + std::to_string(t.height));
            Image im;
            ASSERT_EQ(im.Load(b.Build()), OPOS_SUCCESS);
            ASSERT_EQ(im.StretchData(t.width, t.height, 0), OPOS_SUCCESS);
            // A surviving line makes one column and one row dark from end to end. They share the
            // pixel where they cross, so a 5 x 7 target has 5 + 7 - 1 = 11 dark pixels.
            long darkColumns = 0, darkRows = 0, dark = 0;
            for (long x = 0; x < t.width; ++x) {
                long n = 0;
                for (long y = 0; y < t.height; ++y) n += im.Dark(x, y);
                // Only a column that is dark in every row counts, so a line broken by the
                // shrinking is not taken as surviving.
                darkColumns += n == t.height;
            }
            for (long y = 0; y < t.height; ++y) {
                long n = 0;
                for (long x = 0; x < t.width; ++x) n += im.Dark(x, y);
                darkRows += n == t.width;
                dark += n;
            }
            EXPECT_GE(darkColumns, 1);
            EXPECT_GE(darkRows, 1);
            // Nothing else darkens: one column and one row.
            EXPECT_EQ(dark, t.width + t.height - 1);
        }
    }
}

TEST(Stretch, EnlargingRepeatsPixels) {
    Image im;
    const unsigned char px[2][2][3] = {{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}, {10, 11, 12}}};  // [y][x] bgr
    BmpBuilder b(2, 2, 24);
    // Starting from the builder's own data gives the right length and row fill; two 24-bit pixels
    // take 6 of the 8 bytes in a row. The loop then overwrites the pixels, turning the rows over
    // because they are stored bottom-up.
    std::string bits = b.BitData();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < 3; ++k) bits[static_cast<size_t>((1 - y) * b.Stride() + 3 * x + k)] = static_cast<char>(px[y][x][k]);
    ASSERT_EQ(im.Load(b.Bits(bits).Build()), OPOS_SUCCESS);
    ASSERT_EQ(im.StretchData(4, 6, 0), OPOS_SUCCESS);
    for (long y = 0; y < 6; ++y)
        for (long x = 0; x < 4; ++x) {
            // Twice the width and three times the height: each source pixel covers a block of 2 by
            // 3, so row 3 is the first to show the second source row.
            const unsigned char* p = px[y / 3][x / 2];
            EXPECT_EQ(im.Colour(x, y), p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16) << x << "," << y;
        }
}

// A negative height marks rows stored top first. Scaling has to turn them over and store a
// positive height; doing only one of the two would leave the picture upside down.
TEST(Stretch, TopDownImageComesOutBottomUpTheRightWayRound) {
    Image im;
    // Rows stored top first: the top row black.
    ASSERT_EQ(im.Load(BmpBuilder(4, -3, 8).Palette({kWhite, kBlack}).Pixel(0, 0, 1).Pixel(3, 0, 1).Build()), OPOS_SUCCESS);
    ASSERT_EQ(im.StretchData(4, 6, 0), OPOS_SUCCESS);
    EXPECT_EQ(im.GetHeight(), 6);
    // Three rows become six, so the marked top row fills rows 0 and 1.
    for (long y = 0; y < 6; ++y)
        for (long x = 0; x < 4; ++x) EXPECT_EQ(im.Dark(x, y), y < 2 && (x == 0 || x == 3)) << x << "," << y;
}

TEST(Stretch, DeepImagesCarryNoColourTable) {
    for (int bitCount : {16, 24, 32}) {
        SCOPED_TRACE(bitCount);
        Image im;
        // A colour table that biClrUsed names is dropped with the old pixels.
        ASSERT_EQ(im.Load(BmpBuilder(5, 5, static_cast<uint16_t>(bitCount)).ClrUsed(2).Palette({kBlack, kWhite}).Build()),
                  OPOS_SUCCESS);
        ASSERT_EQ(im.StretchData(3, 9, 1), OPOS_SUCCESS);
        const std::string info = im.Info();
        EXPECT_EQ(info.size(), 40u);
        EXPECT_EQ(U32(info, 32), 0u);
        EXPECT_EQ(im.TableSize(), 0);
        EXPECT_EQ(U16(info, 14), static_cast<uint32_t>(bitCount));
        // Rows are padded to 4 bytes: three 16-bit pixels are 48 bits and take 8 bytes, so nine
        // rows make 72. At 24 and 32 bits a row takes 12 bytes.
        EXPECT_EQ(im.Bits().size(), static_cast<size_t>((3 * bitCount + 31) / 32 * 4 * 9));
        EXPECT_EQ(U32(im.FileHeader(), 10), 54u);
    }
}

TEST(Stretch, CoreHeaderImageScalesInItsOwnForm) {
    Image im;
    ASSERT_EQ(im.Load(BmpBuilder(300, 200, 1, 12).Palette({kWhite, kBlack}).Pixel(10, 10, 1).Build()), OPOS_SUCCESS);
    ASSERT_EQ(im.StretchData(150, 100, 0), OPOS_SUCCESS);
    const std::string info = im.Info();
    // A 12-byte header and two 3-byte entries. This form keeps width, height and bit count as
    // 16-bit fields at bytes 4, 6 and 10.
    ASSERT_EQ(info.size(), 12u + 6u);
    EXPECT_EQ(U32(info, 0), 12u);
    EXPECT_EQ(U16(info, 4), 150u);
    EXPECT_EQ(U16(info, 6), 100u);
    EXPECT_EQ(U16(info, 10), 1u);
    EXPECT_EQ(im.GetWidth(), 150);
    EXPECT_EQ(im.GetHeight(), 100);
    EXPECT_EQ(im.EntrySize(), 3);
    EXPECT_EQ(im.TableSize(), 6);
    // 150 dots need 19 bytes, padded to 20.
    EXPECT_EQ(im.Bits().size(), 20u * 100u);
    EXPECT_EQ(U32(im.FileHeader(), 10), 14u + 18u);
    // Halving merges columns 10 and 11 into 5, and rows likewise. The single black pixel wins over
    // its three white neighbours, and the column beside it stays white.
    EXPECT_TRUE(im.Dark(5, 5));
    EXPECT_FALSE(im.Dark(6, 5));

    // Beyond the 16-bit core fields nothing is written.
    const Held before(im);
    // 65536 is the first size that 16 bits cannot hold. It is refused before the image changes,
    // while 65535 below still fits.
    EXPECT_EQ(im.StretchData(65536, 10, 0), OPOS_E_ILLEGAL);
    EXPECT_EQ(im.StretchData(10, 70000, 1), OPOS_E_ILLEGAL);
    EXPECT_TRUE(Held(im) == before);
    EXPECT_EQ(im.StretchData(65535, 1, 0), OPOS_SUCCESS);
    EXPECT_EQ(U16(im.Info(), 4), 65535u);
}

// Fields are written only where the header form keeps them; the rest of a
// long header is carried.
TEST(Stretch, InfoHeadersOfOtherLengthsKeepTheirForm) {
    const uint32_t sizes[] = {16, 20, 24, 36, 64, 108, 124};
    for (uint32_t headerSize : sizes) {
        SCOPED_TRACE(headerSize);
        // Headers shorter than 36 bytes have no room for the colour count, so the full table of
        // 256 entries is supplied for them.
        std::string bytes = BmpBuilder(6, 4, 8, headerSize).ClrUsed(2).Palette(std::vector<Rgb>(256, kWhite)).Build();
        // Gives each byte after the first 40 its own value, so that a field lost or moved by the
        // scaling shows up in the comparison below. Headers of up to 40 bytes skip the loop.
        for (uint32_t at = 40; at < headerSize; ++at) bytes[14 + at] = static_cast<char>(at);  // later fields
        Image im;
        ASSERT_EQ(im.Load(bytes), OPOS_SUCCESS);
        const std::string old = im.Info();
        ASSERT_EQ(im.StretchData(3, 5, 0), OPOS_SUCCESS);
        const std::string info = im.Info();
        ASSERT_EQ(info.size(), headerSize + 1024);
        EXPECT_EQ(U32(info, 4), 3u);
        EXPECT_EQ(U32(info, 8), 5u);
        EXPECT_EQ(U16(info, 14), 8u);
        // The image size sits at bytes 20 to 23, which a 16- or 20-byte header does not have.
        // Three 8-bit pixels pad to 4 bytes, and five rows make 20.
        if (headerSize >= 24) {
            EXPECT_EQ(U32(info, 20), 20u);
        }
        if (headerSize >= 36) {
            EXPECT_EQ(U32(info, 32), 0u);
        }
        // Compares what must be carried over, leaving out the bit count, image size and colour
        // count, which are checked by value above. The first 12 bytes hold the header length and
        // the two dimensions.
        for (uint32_t at = 12; at < headerSize; ++at) {
            if (at == 14 || at == 15) continue;
            if (headerSize >= 24 && at >= 20 && at < 24) continue;
            if (headerSize >= 36 && at >= 32 && at < 36) continue;
            EXPECT_EQ(info[at], old[at]) << "byte " << at;
        }
    }
}

TEST(Stretch, RowFillIsAlwaysZero) {
    for (int bitCount : {1, 4, 8, 16, 24}) {
        for (int smooth : {0, 1}) {
            SCOPED_TRACE(std::to_string(bitCount) + (smooth ? " smoothing" : ""));
            BmpBuilder b(3, 3, static_cast<uint16_t>(bitCount));
            b.Palette(std::vector<Rgb>(bitCount <= 8 ? 1u << bitCount : 0u, kBlack));
            // With the source fill set as well, fill bits copied along with the pixels would show
            // as ones in the result.
            std::string bits(b.BitData().size(), '\xFF');  // every bit set, fill included
            Image im;
            ASSERT_EQ(im.Load(b.Bits(bits).Build()), OPOS_SUCCESS);
            ASSERT_EQ(im.StretchData(5, 2, smooth), OPOS_SUCCESS);
            // Five pixels a row, two rows; what lies beyond the fifth pixel is fill.
            const std::string out = im.Bits();
            // Five pixels leave fill at each depth tested: 5 bits in 4 bytes at 1 bit, 40 bits in
            // 8 bytes at 8 bits, 120 bits in 16 bytes at 24 bits.
            const size_t usedBits = 5 * static_cast<size_t>(bitCount), stride = (usedBits + 31) / 32 * 4;
            ASSERT_EQ(out.size(), 2 * stride);
            for (size_t row = 0; row < 2; ++row) {
                // Starts at the first byte that holds fill but runs to the end of the data, so for
                // row 0 it also takes in row 1. The loop below therefore stops at the end of the
                // stride.
                const std::string fill = out.substr(row * stride + usedBits / 8);
                const unsigned spare = usedBits % 8 ? 8 - usedBits % 8 : 0;
                // Pixels fill a byte from the high end, so the spare low bits are the fill: 3 of
                // them at 1 bit, 4 at 4 bits. With none spare the mask is 0, and the next check
                // takes the whole byte instead.
                const unsigned firstFill = static_cast<unsigned char>(fill[0]) & ((1u << spare) - 1);
                EXPECT_EQ(spare ? firstFill : static_cast<unsigned char>(fill[0]), 0u) << "row " << row;
                for (size_t i = 1; i < stride - usedBits / 8; ++i) EXPECT_EQ(fill[i], 0) << "row " << row << " byte " << i;
            }
        }
    }
}

TEST(Stretch, RefusalsLeaveTheImageAsItWas) {
    Image empty;
    // Without a loaded image a call is refused for a valid size too, and it must not create a
    // header.
    EXPECT_EQ(empty.StretchData(0, 0, 0), OPOS_E_ILLEGAL);
    EXPECT_EQ(empty.StretchData(10, 10, 1), OPOS_E_ILLEGAL);
    EXPECT_EQ(empty.Info(), "");

    const std::string good = BmpBuilder(8, 4, 1).Palette({kBlack, kWhite}).Build();
    const struct { const char* name; long width, height; } sizes[] = {
        {"width 0", 0, 4}, {"height 0", 8, 0}, {"negative width", -8, 4}, {"negative height", 8, -4},
        {"both negative", -1, -1},
    };
    for (const auto& s : sizes) {
        for (int smooth : {0, 1}) {
            Image im;
            ASSERT_EQ(im.Load(good), OPOS_SUCCESS);
            const Held before(im);
            EXPECT_EQ(im.StretchData(s.width, s.height, smooth), OPOS_E_ILLEGAL) << s.name;
            EXPECT_TRUE(Held(im) == before) << s.name;
        }
    }
#if LONG_MAX > INT32_MAX
    {
        // A size beyond 32 bits is refused, never cut down to its low bits.
        Image im;
        ASSERT_EQ(im.Load(good), OPOS_SUCCESS);
        // Only computed where long is wider than 32 bits, since the addition would overflow
        // otherwise.
        const long huge = static_cast<long>(INT32_MAX) + 1;
        EXPECT_EQ(im.StretchData(huge + 8, 4, 0), OPOS_E_ILLEGAL);
        EXPECT_EQ(im.StretchData(8, huge, 0), OPOS_E_ILLEGAL);
        EXPECT_EQ(im.GetWidth(), 8);
    }
#endif

    // SetBitmap accepts each of these, so it is StretchData that has to refuse them. In the third,
    // four rows of 4 bytes need 16 bytes of data and only 12 are given.
    const struct { const char* name; std::string bytes; } images[] = {
        {"2 bits a pixel", BmpBuilder(8, 4, 2).Palette({kBlack, kWhite, kBlack, kWhite}).Build()},
        {"no bit count", BmpBuilder(8, 4, 0).Bits(std::string(4, '\0')).Build()},
        {"rows missing", BmpBuilder(8, 4, 1).Palette({kBlack, kWhite}).Bits(std::string(12, '\0')).Build()},
        {"no width", BmpBuilder(0, 4, 24).Bits(std::string(4, '\0')).Build()},
        {"no height", BmpBuilder(8, 0, 24).Bits(std::string(4, '\0')).Build()},
    };
    for (const auto& c : images) {
        Image im;
        ASSERT_EQ(im.Load(c.bytes), OPOS_SUCCESS) << c.name;
        const Held before(im);
        EXPECT_EQ(im.StretchData(5, 5, 0), OPOS_E_ILLEGAL) << c.name;
        EXPECT_EQ(im.StretchData(5, 5, 1), OPOS_E_ILLEGAL) << c.name;
        EXPECT_TRUE(Held(im) == before) << c.name;
    }
}

TEST(Stretch, TargetTooLargeIsAnAllocationFailureAndChangesNothing) {
    Image im;
    ASSERT_EQ(im.Load(BmpBuilder(8, 4, 8).Palette({kBlack, kWhite}).Build()), OPOS_SUCCESS);
    const Held before(im);
    // A valid size that cannot be held is reported by an exception and not by a return code. This
    // one needs 10^10 bytes. The stored image may only be replaced once the new one is complete.
    EXPECT_THROW(im.StretchData(100000, 100000, 0), std::bad_alloc);
    EXPECT_THROW(im.StretchData(INT32_MAX, 2, 1), std::bad_alloc);
    EXPECT_TRUE(Held(im) == before);
}

// The first scaling of each depth builds colour lookups that every object
// shares; objects on different threads may scale at the same time.
TEST(StretchThread, SeparateObjectsScaleAtOnce) {
    std::vector<std::string> images;
    for (int bitCount : {1, 4, 8}) {
        BmpBuilder b(23, 17, static_cast<uint16_t>(bitCount));
        std::vector<Rgb> palette(1u << bitCount);
        for (size_t i = 0; i < palette.size(); ++i) palette[i] = Rgb{static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 11), static_cast<uint8_t>(i * 5)};
        b.Palette(palette);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 23; ++x) b.Pixel(x, y, static_cast<unsigned>(x * 7 + y * 3));
        images.push_back(b.Build());
    }
    constexpr int kThreads = 4;
    // Has one slot per thread before any of them starts. Each thread appends only to its own slot,
    // so no lock is needed and no slot moves while it is in use.
    std::vector<std::vector<std::string>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&images, &results, t] {
            // All threads take the images and modes in the same order, so their result lists can
            // be compared entry by entry.
            for (const std::string& bytes : images)
                for (int smooth : {0, 1}) {
                    Image im;
                    if (im.Load(bytes) != OPOS_SUCCESS || im.StretchData(31, 9, smooth) != OPOS_SUCCESS) {
                        // A failure is recorded as text instead of asserted, and the threads go
                        // on; the checks come after the join.
                        results[static_cast<size_t>(t)].push_back("failed");
                        continue;
                    }
                    results[static_cast<size_t>(t)].push_back(im.Whole());
                }
        });
    // The threads use images and results by reference, so they must all have ended before the
    // results are read or the test returns.
    for (std::thread& th : threads) th.join();
    // Three depths with two modes each.
    ASSERT_EQ(results[0].size(), 6u);
    for (int t = 1; t < kThreads; ++t) EXPECT_TRUE(results[static_cast<size_t>(t)] == results[0]) << "thread " << t;
    // Needed next to the comparison above, which would also hold if every thread had failed in the
    // same way.
    EXPECT_EQ(std::count(results[0].begin(), results[0].end(), std::string("failed")), 0);
}

}  // namespace
