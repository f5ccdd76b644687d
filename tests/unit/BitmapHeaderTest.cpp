// Header access: width, height, bit count, entry size and colour table for
// the core and the info header, and the held bytes behind the pointers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/BmpBuilder.h"
#include "tolvaric/PtrTransBitmap.h"

namespace {

using testing_support::BmpBuilder;
using testing_support::kBlack;
using testing_support::kRed;
using testing_support::kWhite;
using testing_support::Rgb;

// Header and pixel bytes are full of zeros, so the length must come from the object and not from a
// search for a terminator.
std::string Bytes(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// Makes the protected colour table calls public and shows the held info block, so that the tests
// can compare results with the stored bytes.
class Probe : public CPtrTransBitmap {
public:
    using CPtrTransBitmap::GetColorTable;
    using CPtrTransBitmap::GetRGBStructSize;

    // Returns void because ASSERT_EQ needs that. A failed assertion leaves only this function, and
    // the calling test goes on with whatever the object holds.
    void Load(const std::string& image) {
        long extended = 0;
        ASSERT_EQ(SetBitmap(image.data(), static_cast<long>(image.size()), extended), OPOS_SUCCESS);
    }
    // The info block is the header followed by the colour table, so the table starts at the
    // header's own size.
    std::string Info() const { return Bytes(m_strInfo); }
};

// n distinct colours, so that a copy from the wrong offset shows.
std::vector<Rgb> Palette(int n) {
    std::vector<Rgb> p;
    // The first component counts up and the second down, so entries differ for any n up to 256;
    // the third simply wraps.
    for (int i = 0; i < n; ++i) p.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
    return p;
}

// Writes v with the low byte first into a copy of the image: -3 becomes FD FF FF FF. The caller
// must leave four bytes at the offset.
std::string Patch32(std::string s, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[offset + i] = static_cast<char>(v >> (8 * i));
    return s;
}

// 256 entries whose first one, read as a 32-bit number, is 2.
std::vector<Rgb> PaletteFirstReadsAsTwo() {
    std::vector<Rgb> p = Palette(256);
    // The format stores blue first, so the entry's bytes are 02 00 00 00.
    p[0] = {0, 0, 2};
    return p;
}

TEST(BitmapHeader, FreshObjectGivesZerosNullsAndWritesNothing) {
    Probe p;
    EXPECT_EQ(p.GetWidth(), 0);
    EXPECT_EQ(p.GetHeight(), 0);
    EXPECT_EQ(p.GetBitCount(), 0);
    EXPECT_EQ(p.GetRGBStructSize(), 0);
    EXPECT_EQ(p.GetFileHeader(), nullptr);
    EXPECT_EQ(p.GetInfo(), nullptr);
    EXPECT_TRUE(p.GetBitData().IsEmpty());
    // The fill pattern shows any write: without an image the call returns 0 and must leave the
    // buffer alone.
    std::string buffer(16, '\x5a');
    EXPECT_EQ(p.GetColorTable(&buffer[0]), 0);
    EXPECT_EQ(buffer, std::string(16, '\x5a'));
    // A null buffer asks for the table's size alone, which callers can use to allocate before they
    // copy.
    EXPECT_EQ(p.GetColorTable(nullptr), 0);
}

// The entry size is 3 bytes behind the 12-byte core header and 4 behind the others. The table size
// is in bytes: 16 entries make 48 or 64.
struct HeaderCase {
    const char* name;
    std::string image;
    long width, height, bitCount, entrySize, tableSize;
};

TEST(BitmapHeader, ValuesForCoreAndInfoHeaders) {
    // Without a biClrUsed the table has 2, 16 or 256 entries for 1, 4 or 8 bits, and none for 16
    // or 24. Whatever the count, it is cut to what the block holds: 0xFFFFFFFF with two entries
    // present gives 8 bytes, and 7 bytes behind the header give one entry of 4. The core width
    // 40000 lies above the signed 16-bit range, so it must be read as unsigned, while info header
    // sizes keep their sign.
    const HeaderCase cases[] = {
        {"core 300 x 200, 1 bit", BmpBuilder(300, 200, 1, 12).Palette({kBlack, kWhite}).Build(), 300, 200, 1, 3, 6},
        {"core width 40000 stays positive", BmpBuilder(40000, 1, 1, 12).Palette({kBlack, kWhite}).Build(), 40000, 1, 1, 3, 6},
        {"core height 65535", BmpBuilder(1, 65535, 1, 12).Palette({kBlack, kWhite}).Build(), 1, 65535, 1, 3, 6},
        {"core 4 bits", BmpBuilder(2, 2, 4, 12).Palette(Palette(16)).Build(), 2, 2, 4, 3, 48},
        {"core 8 bits", BmpBuilder(2, 2, 8, 12).Palette(Palette(256)).Build(), 2, 2, 8, 3, 768},
        {"core 24 bits has no table", BmpBuilder(2, 2, 24, 12).Build(), 2, 2, 24, 3, 0},
        {"info 1 bit", BmpBuilder(9, 3, 1).Palette({kBlack, kWhite}).Build(), 9, 3, 1, 4, 8},
        {"info 4 bits", BmpBuilder(9, 3, 4).Palette(Palette(16)).Build(), 9, 3, 4, 4, 64},
        {"info 8 bits", BmpBuilder(9, 3, 8).Palette(Palette(256)).Build(), 9, 3, 8, 4, 1024},
        {"info 8 bits, biClrUsed 16", BmpBuilder(9, 3, 8).ClrUsed(16).Palette(Palette(16)).Build(), 9, 3, 8, 4, 64},
        {"top row first: negative height", BmpBuilder(5, -7, 1).Palette({kBlack, kWhite}).Build(), 5, -7, 1, 4, 8},
        {"negative width as stored", Patch32(BmpBuilder(3, 1, 24).Build(), 14 + 4, static_cast<uint32_t>(-3)), -3, 1, 24, 4, 0},
        {"16-byte header, 8 bits", BmpBuilder(2, 2, 8, 16).Palette(Palette(256)).Build(), 2, 2, 8, 4, 1024},
        // biClrUsed would sit at 32; a 32-byte header ends there, so the
        // first palette entry is not taken for a count.
        {"32-byte header: no biClrUsed", BmpBuilder(2, 2, 8, 32).Palette(PaletteFirstReadsAsTwo()).Build(), 2, 2, 8, 4, 1024},
        {"36-byte header holds biClrUsed", BmpBuilder(2, 2, 8, 36).ClrUsed(16).Palette(Palette(16)).Build(), 2, 2, 8, 4, 64},
        {"124-byte header", BmpBuilder(2, 2, 4, 124).Palette(Palette(16)).Build(), 2, 2, 4, 4, 64},
        {"24 bits, biClrUsed 0: no table", BmpBuilder(2, 2, 24).Build(), 2, 2, 24, 4, 0},
        {"16 bits, biClrUsed 0: no table", BmpBuilder(2, 2, 16).Build(), 2, 2, 16, 4, 0},
        {"24 bits with a named table", BmpBuilder(2, 2, 24).ClrUsed(3).Palette({kBlack, kWhite, kRed}).Build(), 2, 2, 24, 4, 12},
        // Counts beyond the block are cut to the whole entries that it holds.
        {"8 bits, 16 entries present", BmpBuilder(2, 2, 8).Palette(Palette(16)).Build(), 2, 2, 8, 4, 64},
        {"biClrUsed beyond the block", BmpBuilder(2, 2, 8).ClrUsed(300).Palette(Palette(256)).Build(), 2, 2, 8, 4, 1024},
        {"biClrUsed 0xFFFFFFFF", BmpBuilder(2, 2, 8).ClrUsed(0xFFFFFFFFu).Palette(Palette(2)).Build(), 2, 2, 8, 4, 8},
        {"core, 2 of 256 entries present", BmpBuilder(2, 2, 8, 12).Palette(Palette(2)).Build(), 2, 2, 8, 3, 6},
        {"core, no table at all", BmpBuilder(2, 2, 1, 12).Build(), 2, 2, 1, 3, 0},
        {"a partial entry does not count", BmpBuilder(8, 8, 1).OffBits(14 + 40 + 7).Build(), 8, 8, 1, 4, 4},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so that no value can come from the image before.
        Probe p;
        p.Load(c.image);
        EXPECT_EQ(p.GetWidth(), c.width);
        EXPECT_EQ(p.GetHeight(), c.height);
        EXPECT_EQ(p.GetBitCount(), c.bitCount);
        EXPECT_EQ(p.GetRGBStructSize(), c.entrySize);
        EXPECT_EQ(p.GetColorTable(nullptr), c.tableSize);
    }
}

TEST(BitmapHeader, ColorTableCopiesExactlyTheEntriesAfterTheHeader) {
    // Each image is loaded and its table copied out, then compared with the info block from
    // headerSize onwards.
    struct Case {
        const char* name;
        std::string image;
        size_t headerSize;
        long tableSize;
    } cases[] = {
        // 20 entries stored, biClrUsed names 16: the copy stops after 64 bytes.
        {"biClrUsed 16 of 20 stored", BmpBuilder(4, 2, 8).ClrUsed(16).Palette(Palette(20)).Build(), 40, 64},
        {"core, 3-byte entries", BmpBuilder(4, 2, 1, 12).Palette({kWhite, kRed}).Build(), 12, 6},
        {"108-byte header", BmpBuilder(4, 2, 4, 108).Palette(Palette(16)).Build(), 108, 64},
        {"count cut to the block", BmpBuilder(4, 2, 8).Palette(Palette(5)).Build(), 40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe p;
        p.Load(c.image);
        // Eight spare bytes behind the table catch a copy that runs on. With 20 entries stored and
        // 16 named, the bytes after 64 must keep the pattern.
        std::string buffer(static_cast<size_t>(c.tableSize) + 8, '\x5a');
        // The size must match before the two parts of the buffer are compared, as the split point
        // depends on it.
        ASSERT_EQ(p.GetColorTable(&buffer[0]), c.tableSize);
        EXPECT_EQ(buffer.substr(0, static_cast<size_t>(c.tableSize)),
                  p.Info().substr(c.headerSize, static_cast<size_t>(c.tableSize)));
        EXPECT_EQ(buffer.substr(static_cast<size_t>(c.tableSize)), std::string(8, '\x5a')) << "nothing past the table";
    }
}

TEST(BitmapHeader, PointersReachTheHeldBytes) {
    const std::string image = BmpBuilder(4, 2, 1).Palette({kBlack, kWhite}).Build();
    Probe p;
    p.Load(image);
    const auto* fileHeader = reinterpret_cast<const char*>(p.GetFileHeader());
    const auto* info = reinterpret_cast<const char*>(p.GetInfo());
    ASSERT_NE(fileHeader, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::string(fileHeader, 14), image.substr(0, 14));
    // The 40-byte header and two 4-byte entries make 48 bytes, starting right behind the 14-byte
    // file header.
    EXPECT_EQ(std::string(info, 48), image.substr(14, 48));
    EXPECT_EQ(reinterpret_cast<const char*>(p.GetInfo()), info) << "the object's own storage, not a copy";

    Probe copy(p);
    // A copied object must have storage of its own, so that its pointers do not depend on the life
    // of the first one.
    EXPECT_NE(reinterpret_cast<const char*>(copy.GetInfo()), info);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.GetInfo()), 48), image.substr(14, 48));
}

TEST(BitmapHeader, BitDataIsAnIndependentCopy) {
    BmpBuilder first(8, 2, 8);
    // Marks the first pixel of one row and the last of the other, so the bit data is not uniform
    // and a mix-up of bytes can show.
    first.Palette(Palette(4)).Pixel(0, 0, 1).Pixel(7, 1, 3);
    Probe p;
    p.Load(first.Build());
    CString bits = p.GetBitData();
    EXPECT_EQ(Bytes(bits), first.BitData());

    // Changes the returned string only; a second call must still give the bytes as loaded.
    bits.SetAt(0, 'x');
    EXPECT_EQ(Bytes(p.GetBitData()), first.BitData());

    const CString kept = p.GetBitData();
    // Replaces the held image while kept is alive, which must not alter the bytes already handed
    // out.
    p.Load(BmpBuilder(3, 3, 24).Build());
    EXPECT_EQ(Bytes(kept), first.BitData());
    // Three pixels of 3 bytes make 9, padded to 12 for a row, and there are 3 rows.
    EXPECT_EQ(p.GetBitData().GetLength(), 12 * 3);
}

}  // namespace
