// Loading a BMP from memory and from a file: the split, the checks, the
// result and extended codes, and the object keeping its image on failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/BmpBuilder.h"
#include "support/TestPaths.h"
#include "tolvaric/Diagnostics.h"
#include "tolvaric/PtrTransBitmap.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

using testing_support::BmpBuilder;
using testing_support::kBlack;
using testing_support::kWhite;
using tolvaric::diagnostics::Refusal;

// Taken with the stored length, since most of an image's bytes may be zero and would otherwise cut
// the comparison short.
std::string Bytes(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// A heap block of exactly the image's size, so that the sanitizer builds see
// any read past its end.
std::unique_ptr<char[]> Exact(const std::string& image) {
    // An empty image still gets a block of one byte, while the length passed with it stays 0.
    std::unique_ptr<char[]> block(new char[image.empty() ? 1 : image.size()]);
    std::copy(image.begin(), image.end(), block.get());
    return block;
}

// Opens the protected loading steps and the members to the tests.
class Probe : public CPtrTransBitmap {
public:
    using CPtrTransBitmap::CheckFileHeader;
    using CPtrTransBitmap::CheckInfo;
    using CPtrTransBitmap::ReadFile;
    using CPtrTransBitmap::SeparateData;

    std::string FileHeader() const { return Bytes(m_strFileHeader); }
    std::string Info() const { return Bytes(m_strInfo); }
    std::string BitData() const { return Bytes(m_strBitData); }
    // The order is file header, info block, bit data. The tests rely on it when they compare with
    // a braced list or pick out index 2.
    std::vector<std::string> Members() const { return {FileHeader(), Info(), BitData()}; }

    long Load(const std::string& image, long& extended) {
        // The temporary block lives until SetBitmap returns and is then freed. What Members shows
        // later must therefore be the object's own copies, and a kept pointer into the input would
        // be caught by a sanitizer.
        return SetBitmap(Exact(image).get(), static_cast<long>(image.size()), extended);
    }
};

// Stores v with its low byte first, as the format does. It does not check the offset, so the four
// bytes must lie within the image.
std::string Patch32(std::string s, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[offset + i] = static_cast<char>(v >> (8 * i));
    return s;
}

// Reads bfOffBits from bytes 10 to 13, starting with the highest. The cast to unsigned char keeps
// a byte of 0x80 or more from spreading its sign bit. The image must hold at least 14 bytes, so
// the tests call this only for images that passed the split.
uint32_t OffBitsOf(const std::string& image) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(image[10 + i]);
    return v;
}

// 8 x 2 pixels, 1 bit, 40-byte header: 14 + 40 + 8 (palette) + 8 (bits) = 70 bytes.
BmpBuilder G() { return BmpBuilder(8, 2, 1).Palette({kBlack, kWhite}); }
std::string Good() { return G().Build(); }
// Must stay in step with G: the cases one below, at and one above the length are built from it.
constexpr uint32_t kGoodLength = 70;

// Where a load is refused: which step says no first.
enum class Refused { None, Split, FileHeader, Info };

// One image with the step that refuses it and the rule behind the refusal. The two fields must
// agree: either both are None or neither is.
struct LoadCase {
    const char* name;
    std::string image;
    Refused refused;
    Refusal why;  // the rule that the library names
};

std::vector<LoadCase> Cases() {
    const std::string good = Good();
    // The split looks at lengths first. The info block must hold the 4-byte header size, so
    // bfOffBits 15 to 17 fail, and then the whole header: bfOffBits 34 leaves 20 bytes for a
    // header of 40. A size of 0xFFFFFFFF added to 14 in 32 bits would wrap to 13, so that sum
    // cannot be trusted. The fifteen-byte image keeps its bfOffBits of 62 and thus has no bit
    // data. A 20-byte header is just long enough for biCompression, which ends at offset 20.
    std::vector<LoadCase> cases = {
        {"well formed", good, Refused::None, Refusal::None},
        {"empty", "", Refused::Split, Refusal::TooShort},
        {"one byte", "B", Refused::Split, Refusal::TooShort},
        {"file header only", good.substr(0, 14), Refused::Split, Refusal::TooShort},
        {"fifteen bytes", good.substr(0, 15), Refused::Split, Refusal::NoBitData},
        {"bfOffBits 0", G().OffBits(0).Build(), Refused::Split, Refusal::OffBitsInFileHeader},
        {"bfOffBits 14", G().OffBits(14).Build(), Refused::Split, Refusal::OffBitsInFileHeader},
        {"bfOffBits 15: no room for the header size", G().OffBits(15).Build(), Refused::Split, Refusal::NoHeaderSize},
        {"bfOffBits 15 in a 16-byte image", std::string("BM\x10\0\0\0\0\0\0\0\x0f\0\0\0\x0c\0", 16),
         Refused::Split, Refusal::NoHeaderSize},
        {"bfOffBits 17", G().OffBits(17).Build(), Refused::Split, Refusal::NoHeaderSize},
        {"biSize 40 in a 20-byte block", G().OffBits(34).Build(), Refused::Split, Refusal::HeaderPastBlock},
        {"bcSize 12 in an 8-byte block", BmpBuilder(8, 2, 1, 12).OffBits(22).Build(), Refused::Split, Refusal::HeaderPastBlock},
        {"biSize far beyond the image", Patch32(good, 14, 0xFFFFFFFFu), Refused::Split, Refusal::HeaderPastBlock},
        {"bfOffBits at the image length", G().OffBits(kGoodLength).Build(), Refused::Split, Refusal::NoBitData},
        {"bfOffBits past the end", G().OffBits(kGoodLength + 1).Build(), Refused::Split, Refusal::NoBitData},
        {"bfOffBits with the sign bit", G().OffBits(0x80000010u).Build(), Refused::Split, Refusal::NoBitData},
        {"bfOffBits 0xFFFFFFFF", G().OffBits(0xFFFFFFFFu).Build(), Refused::Split, Refusal::NoBitData},
        {"bfOffBits one below the length", G().OffBits(kGoodLength - 1).Build(), Refused::None, Refusal::None},
        {"header size 0", Patch32(good, 14, 0), Refused::Split, Refusal::UnknownHeaderSize},
        {"header size 11", Patch32(good, 14, 11), Refused::Split, Refusal::UnknownHeaderSize},
        {"header size 13", Patch32(good, 14, 13), Refused::Split, Refusal::UnknownHeaderSize},
        {"header size 14", Patch32(good, 14, 14), Refused::Split, Refusal::UnknownHeaderSize},
        {"header size 15", Patch32(good, 14, 15), Refused::Split, Refusal::UnknownHeaderSize},
        {"core header 12", BmpBuilder(8, 2, 1, 12).Palette({kBlack, kWhite}).Build(), Refused::None, Refusal::None},
        {"header size 16", BmpBuilder(8, 2, 1, 16).Palette({kBlack, kWhite}).Build(), Refused::None, Refusal::None},
        {"header size 108", BmpBuilder(8, 2, 1, 108).Palette({kBlack, kWhite}).Build(), Refused::None, Refusal::None},
        {"header size 124", BmpBuilder(8, 2, 1, 124).Palette({kBlack, kWhite}).Build(), Refused::None, Refusal::None},
        {"MB instead of BM", G().Type("MB").Build(), Refused::FileHeader, Refusal::NotBM},
        {"bfSize one more", G().FileSize(kGoodLength + 1).Build(), Refused::FileHeader, Refusal::SizeMismatch},
        {"bfSize one less", G().FileSize(kGoodLength - 1).Build(), Refused::FileHeader, Refusal::SizeMismatch},
        {"bfSize 0", G().FileSize(0).Build(), Refused::FileHeader, Refusal::SizeMismatch},
        {"bytes after bfSize", good + "xyz", Refused::FileHeader, Refusal::SizeMismatch},
        {"bad type and compression: the file header says no first",
         G().Type("MB").Compression(1).Build(), Refused::FileHeader, Refusal::NotBM},
        {"compression 1", BmpBuilder(8, 2, 8).Compression(1).Build(), Refused::Info, Refusal::Compressed},
        {"compression 2", BmpBuilder(8, 2, 4).Compression(2).Build(), Refused::Info, Refusal::Compressed},
        {"compression 3", BmpBuilder(8, 2, 32).Compression(3).Build(), Refused::Info, Refusal::Compressed},
        {"compression in a 20-byte header", BmpBuilder(8, 2, 1, 20).Compression(1).Build(), Refused::Info, Refusal::Compressed},
        // The palette's first bytes sit where biCompression would be: a 16-byte
        // header has no such field, so they are not read as one.
        {"16-byte header, palette at offset 16", BmpBuilder(8, 2, 1, 16).Palette({kWhite, kBlack}).Build(),
         Refused::None, Refusal::None},
        {"24 bits", BmpBuilder(3, 2, 24).Build(), Refused::None, Refusal::None},
        {"width 0", BmpBuilder(0, 2, 1).Bits(std::string(4, '\0')).Build(), Refused::None, Refusal::None},
        {"height 0", BmpBuilder(8, 0, 1).Bits(std::string(4, '\0')).Build(), Refused::None, Refusal::None},
        {"negative height", BmpBuilder(8, -2, 1).Palette({kBlack, kWhite}).Build(), Refused::None, Refusal::None},
    };
    return cases;
}

TEST(BitmapLoad, EachCaseIsRefusedByTheStepThatOwnsTheRule) {
    for (const LoadCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const long length = static_cast<long>(c.image.size());
        Probe p;
        CString fileHeader, info, bitData;
        // The three loading steps are called one at a time here, in the order of a load, so that a
        // refusal can be tied to its step.
        const long split = p.SeparateData(Exact(c.image).get(), length, fileHeader, info, bitData);
        if (c.refused == Refused::Split) {
            EXPECT_EQ(split, OPOS_E_EXTENDED);
            // After a refused split the three parts are not usable, so the later checks are not
            // run.
            continue;
        }
        ASSERT_EQ(split, OPOS_SUCCESS);
        // The parts must cover the image without gap or overlap. For the well-formed one they are
        // bytes 0 to 13, 14 to 61 and 62 to 69.
        const uint32_t offBits = OffBitsOf(c.image);
        EXPECT_EQ(Bytes(fileHeader), c.image.substr(0, 14));
        EXPECT_EQ(Bytes(info), c.image.substr(14, offBits - 14));
        EXPECT_EQ(Bytes(bitData), c.image.substr(offBits));

        // Gets the length of the whole image, not of the 14 bytes, because bfSize is compared with
        // it.
        const long header = p.CheckFileHeader(fileHeader.GetString(), length);
        if (c.refused == Refused::FileHeader) {
            EXPECT_EQ(header, OPOS_E_EXTENDED);
            continue;
        }
        ASSERT_EQ(header, OPOS_SUCCESS);
        // CheckInfo is given no length, so it is called only for a block that the split has found
        // long enough for its header.
        EXPECT_EQ(p.CheckInfo(info.GetString()), c.refused == Refused::Info ? OPOS_E_EXTENDED : OPOS_SUCCESS);
    }
}

// The same image goes in once from memory and once through a file, and the two paths must agree in
// result, extended code and held bytes.
TEST(BitmapLoad, ResultAndExtendedFromMemoryAndFileAgree) {
    const std::vector<LoadCase> cases = Cases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const LoadCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const bool accepted = c.refused == Refused::None;

        Probe memory;
        long extended = 12345;  // reset on entry, whatever it held
        const long result = memory.Load(c.image, extended);
        EXPECT_EQ(result, accepted ? OPOS_SUCCESS : OPOS_E_EXTENDED);
        // A refused image always reports OPOS_EPTR_BADFORMAT here, whichever step refused it; the
        // steps are told apart elsewhere.
        EXPECT_EQ(extended, accepted ? 0 : OPOS_EPTR_BADFORMAT);
        if (accepted) {
            const uint32_t offBits = OffBitsOf(c.image);
            EXPECT_EQ(memory.Members(), (std::vector<std::string>{c.image.substr(0, 14),
                                                                  c.image.substr(14, offBits - 14),
                                                                  c.image.substr(offBits)}));
        } else {
            // Three empty strings: nothing of a refused image may stay behind, even when the split
            // worked and a later check failed.
            EXPECT_EQ(memory.Members(), std::vector<std::string>(3)) << "a refused load keeps the empty state";
        }

        // The index in the name gives each case a file of its own.
        const std::string path = testing_support::TempPath("load-case-" + std::to_string(i) + ".bmp");
        ASSERT_TRUE(testing_support::WriteFile(path, c.image));
        Probe file;
        // A different old value from the one used for memory, so the equality below cannot come
        // from two untouched variables.
        long fileExtended = 999;
        EXPECT_EQ(file.SetBitmap(path.c_str(), fileExtended), result);
        EXPECT_EQ(fileExtended, extended);
        EXPECT_EQ(file.Members(), memory.Members());
    }
}

// The library names the rule that refused each image, by the same checks
// the load runs; an accepted image has no reason.
TEST(BitmapLoad, TheLibraryNamesTheRuleThatRefusedEachImage) {
    for (const LoadCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // The verdict is asked for without any bitmap object, on a block of exact size, so a read
        // past the end shows here too.
        const tolvaric::diagnostics::LoadVerdict verdict =
            tolvaric::diagnostics::CheckLoad(Exact(c.image).get(), static_cast<long>(c.image.size()));
        EXPECT_EQ(verdict.refusal, c.why);
        // Checks the table itself: a case with a rule but no refusing step, or the reverse, is an
        // error in the test data.
        EXPECT_EQ(c.why == Refusal::None, c.refused == Refused::None);
        // An accepted image is described by an empty text, so callers can tell the two apart by
        // that alone.
        EXPECT_EQ(tolvaric::diagnostics::Describe(verdict).empty(), c.why == Refusal::None);
    }
}

TEST(BitmapLoad, RefusalsAreDescribedWithTheirNumbers) {
    using tolvaric::diagnostics::Describe;
    using tolvaric::diagnostics::LoadVerdict;
    // The meaning of the two numbers depends on the rule: this one uses the first as the bytes
    // held, while the next gives the claimed size and then the room there is.
    EXPECT_EQ(Describe(LoadVerdict{Refusal::TooShort, 3, 0}),
              "the file holds 3 bytes, too few for a bitmap (more than 14 needed)");
    EXPECT_EQ(Describe(LoadVerdict{Refusal::HeaderPastBlock, 40, 20}),
              "the header claims 40 bytes but the info block holds 20");
    // This is the largest 32-bit value, and it must be printed as unsigned and not as -1.
    EXPECT_EQ(Describe(LoadVerdict{Refusal::SizeMismatch, 4294967295u, 100}),
              "the file header gives the size 4294967295 but the file holds 100 bytes");
    EXPECT_EQ(Describe(LoadVerdict{Refusal::NotBM, 0, 0}), "the file does not start with \"BM\"");
    // Walks the enumeration by number, so it counts on the refusals lying without gaps between
    // these two. A value added outside that range would not be reached.
    for (int r = static_cast<int>(Refusal::NotReadWhole); r <= static_cast<int>(Refusal::Compressed); ++r) {
        const std::string text = Describe(LoadVerdict{static_cast<Refusal>(r), 7, 9});
        EXPECT_FALSE(text.empty()) << r;
        // A percent sign in the text would mean that a placeholder was left unfilled.
        EXPECT_EQ(text.find('%'), std::string::npos) << text;
    }
}

TEST(BitmapLoad, OneByteOfBitDataWhenBfOffBitsIsOneBelowTheLength) {
    Probe p;
    long extended = -1;
    ASSERT_EQ(p.Load(G().OffBits(kGoodLength - 1).Build(), extended), OPOS_SUCCESS);
    // The bit data starts at byte 69 of 70, so one byte is left. The info block takes the rest: 69
    // - 14 = 55 bytes, which is the 48 of header and palette and 7 bytes that were pixels.
    EXPECT_EQ(p.BitData().size(), 1u);
    EXPECT_EQ(p.Info().size(), kGoodLength - 1 - 14);
}

TEST(BitmapLoad, NegativeNullOrOversizedInputIsRefusedBeforeAnyCopy) {
    const std::string good = Good();
    Probe p;
    long extended = 0;
    ASSERT_EQ(p.Load(good, extended), OPOS_SUCCESS);
    // The object holds a good image from here on, and the end of the test compares with this state
    // after all the refusals.
    const std::vector<std::string> before = p.Members();

    // 2147483647 is the first length a byte string cannot hold: with the
    // bound one higher, the load would copy far past the buffer.
    std::vector<long> lengths = {-1, -14, -static_cast<long>(kGoodLength), LONG_MIN, 2147483647L};
    // Only where long is wider than 32 bits can this length be written at all.
    if (sizeof(long) > 4) {
        // Its low 32 bits are the true length: no cut to 32 bits may accept it.
        lengths.push_back(static_cast<long>(static_cast<long long>(kGoodLength) + (1LL << 32)));
    }
    for (long length : lengths) {
        SCOPED_TRACE(length);
        extended = 5;
        // The pointer leads to just 70 bytes, so the length must be refused before it is used for
        // a read or a copy.
        EXPECT_EQ(p.SetBitmap(good.data(), length, extended), OPOS_E_EXTENDED);
        EXPECT_EQ(extended, OPOS_EPTR_BADFORMAT);
        // Filled outputs show whether a refused split has already begun to write.
        CString fileHeader("keep"), info("keep"), bitData("keep");
        EXPECT_EQ(p.SeparateData(good.data(), length, fileHeader, info, bitData), OPOS_E_EXTENDED);
        EXPECT_EQ(Bytes(bitData), "keep");
        EXPECT_EQ(p.CheckFileHeader(good.data(), length), OPOS_E_EXTENDED);
        // The separate verdict has to refuse the same lengths, or it would call an image good that
        // the load turns down.
        EXPECT_NE(tolvaric::diagnostics::CheckLoad(good.data(), length).refusal, Refusal::None);
    }
    extended = 5;
    // The length is the right one for the good image, so the null pointer is the only ground for
    // refusal.
    EXPECT_EQ(p.SetBitmap(static_cast<const char*>(nullptr), static_cast<long>(kGoodLength), extended),
              OPOS_E_EXTENDED);
    EXPECT_EQ(extended, OPOS_EPTR_BADFORMAT);
    // After this whole run of refused loads the first image is still held, byte for byte.
    EXPECT_EQ(p.Members(), before);
}

TEST(BitmapLoad, MissingFileDirectoryOrNoNameIsNoExistWithExtendedZero) {
    const std::string directory = testing_support::TempPath("a-directory.bmp");
    std::filesystem::create_directories(directory);
    const std::string missing = testing_support::TempPath("no-such-file.bmp");
    // Removes what an earlier run may have left, so that the name really leads nowhere.
    std::filesystem::remove(missing);

    // The list holds bare pointers into the strings above, which must therefore outlive the loop.
    std::vector<const char*> names = {missing.c_str(), directory.c_str(), "", nullptr};
    // Devices are no files; a FIFO with no writer must not hang the open.
#if defined(_WIN32)
    names.push_back("NUL");
#else
    const std::string fifo = testing_support::TempPath("a-fifo.bmp");
    // mkfifo fails if the name is already taken, so a FIFO from an earlier run has to go first.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    names.push_back(fifo.c_str());
    names.push_back("/dev/null");
#endif
    for (const char* name : names) {
        // A null name gets a text of its own, because a null pointer must not be streamed as a C
        // string.
        SCOPED_TRACE(name ? name : "(null)");
        Probe p;
        long extended = 207;
        EXPECT_EQ(p.SetBitmap(name, extended), OPOS_E_NOEXIST);
        // Zero, not the old 207: the extended code is reset even though this result carries no
        // detail.
        EXPECT_EQ(extended, 0);
        EXPECT_EQ(p.Members(), std::vector<std::string>(3));

        // ReadFile is held to the same codes as SetBitmap, and must not touch its output when it
        // cannot open the name.
        CString data("keep");
        extended = 207;
        EXPECT_EQ(p.ReadFile(name, data, extended), OPOS_E_NOEXIST);
        EXPECT_EQ(extended, 0);
        EXPECT_EQ(Bytes(data), "keep");
    }
}

TEST(BitmapLoad, ReadFileTakesEveryByteZerosIncluded) {
    // The 7 is needed because the literal starts with a zero byte. A read that treated the content
    // as text would lose bytes or stop early.
    const std::string bytes("\0BM\0\0\xff\0", 7);
    const std::string path = testing_support::TempPath("zeros.bin");
    ASSERT_TRUE(testing_support::WriteFile(path, bytes));
    Probe p;
    CString data("old content");
    long extended = 3;
    EXPECT_EQ(p.ReadFile(path.c_str(), data, extended), OPOS_SUCCESS);
    EXPECT_EQ(extended, 0);
    EXPECT_EQ(Bytes(data), bytes);

    const std::string empty = testing_support::TempPath("empty.bmp");
    ASSERT_TRUE(testing_support::WriteFile(empty, ""));
    // Reading an empty file is a success with no data. It is the load that refuses it, as 0 bytes
    // are too few for a bitmap.
    EXPECT_EQ(p.ReadFile(empty.c_str(), data, extended), OPOS_SUCCESS);
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_EQ(p.SetBitmap(empty.c_str(), extended), OPOS_E_EXTENDED);
    EXPECT_EQ(extended, OPOS_EPTR_BADFORMAT);
}

#if !defined(_WIN32)
// A sysfs attribute is a regular file whose stated length (a page) is more
// than a read gives: a real short read.
TEST(BitmapLoad, ShortReadIsBadFormatAndLeavesDataUntouched) {
    const char* path = "/sys/devices/system/cpu/online";
    std::error_code error;
    const auto stated = std::filesystem::file_size(path, error);
    std::string content;
    // Skips where the file is missing or unreadable, or where the read gives as much as the stated
    // length, since then there is no short read to test.
    if (error || !testing_support::ReadFileBytes(path, content) || content.size() >= stated) {
        GTEST_SKIP() << "no file here whose read is shorter than its length";
    }
    Probe p;
    CString data("keep");
    long extended = 0;
    // The old text must stay: data is to be replaced only once the whole file has been read.
    EXPECT_EQ(p.ReadFile(path, data, extended), OPOS_E_EXTENDED);
    EXPECT_EQ(extended, OPOS_EPTR_BADFORMAT);
    EXPECT_EQ(Bytes(data), "keep");
    extended = 0;
    // Through SetBitmap a short read counts as a bad format, not as a missing file, and the code
    // is passed on unchanged.
    EXPECT_EQ(p.SetBitmap(path, extended), OPOS_E_EXTENDED);
    EXPECT_EQ(extended, OPOS_EPTR_BADFORMAT);
}
#endif

TEST(BitmapLoad, FailedLoadKeepsTheHeldImage) {
    const std::string image = BmpBuilder(300, 200, 1, 12).Palette({kBlack, kWhite}).Pixel(1, 1, 1).Build();
    Probe p;
    long extended = 0;
    ASSERT_EQ(p.Load(image, extended), OPOS_SUCCESS);
    const std::vector<std::string> before = p.Members();
    // The values are taken from the getters before the refusals, so that the header access is
    // compared as well as the raw members.
    const long width = p.GetWidth(), height = p.GetHeight(), bitCount = p.GetBitCount();

    for (const LoadCase& c : Cases()) {
        // Accepted cases would replace the image, so only the refused ones are tried.
        if (c.refused == Refused::None) continue;
        SCOPED_TRACE(c.name);
        // One object goes through the refusals in turn, including those in which the split
        // succeeds and a later check says no. The members may change only after the last check.
        EXPECT_EQ(p.Load(c.image, extended), OPOS_E_EXTENDED);
        EXPECT_EQ(p.Members(), before);
    }
    // A missing file gives another result code than a bad image but must keep the held image just
    // the same.
    EXPECT_EQ(p.SetBitmap(testing_support::TempPath("no-such-file.bmp").c_str(), extended), OPOS_E_NOEXIST);
    EXPECT_EQ(p.Members(), before);
    EXPECT_EQ(p.GetWidth(), width);
    EXPECT_EQ(p.GetHeight(), height);
    EXPECT_EQ(p.GetBitCount(), bitCount);
    EXPECT_EQ(Bytes(p.GetBitData()), before[2]);

    // A second good load replaces all three members.
    const std::string other = BmpBuilder(16, 3, 8).Palette({kBlack, kWhite}).Build();
    ASSERT_EQ(p.Load(other, extended), OPOS_SUCCESS);
    const uint32_t offBits = OffBitsOf(other);
    // Comparing the full list shows that no part of the first image is left beside the new one.
    EXPECT_EQ(p.Members(), (std::vector<std::string>{other.substr(0, 14), other.substr(14, offBits - 14),
                                                     other.substr(offBits)}));
}

TEST(BitmapLoad, CopiesAreEqualAndIndependent) {
    Probe a;
    long extended = 0;
    ASSERT_EQ(a.Load(Good(), extended), OPOS_SUCCESS);
    const std::vector<std::string> held = a.Members();

    Probe copy(a);
    EXPECT_EQ(copy.Members(), held);
    // Loads another image into the copy, which must leave the first object as it was.
    ASSERT_EQ(copy.Load(BmpBuilder(3, 2, 24).Build(), extended), OPOS_SUCCESS);
    EXPECT_EQ(a.Members(), held);

    Probe assigned;
    assigned = a;
    EXPECT_EQ(assigned.Members(), held);
    // Assigning an object to itself must not empty it before its bytes have been copied.
    assigned = assigned;
    EXPECT_EQ(assigned.Members(), held);
    // Assigning a fresh object clears the held image, and the width goes back to 0 with it.
    assigned = Probe();
    EXPECT_EQ(assigned.Members(), std::vector<std::string>(3));
    EXPECT_EQ(assigned.GetWidth(), 0);
}

}  // namespace
