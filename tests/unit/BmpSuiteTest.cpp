// Every file of the BMP Suite corpus, loaded from its file and from memory:
// the result must match the acceptance rules worked out here from the raw
// bytes, and an accepted image must read back sanely.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "tolvaric/PtrTransBitmap.h"

namespace {

// Copies by stored length, not up to a NUL, since headers and pixel data are full of zero bytes.
std::string Bytes(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// The using declarations give the tests public access to the colour table and entry size readers.
class Probe : public CPtrTransBitmap {
public:
    using CPtrTransBitmap::GetColorTable;
    using CPtrTransBitmap::GetRGBStructSize;
    // A refused load must leave none of the three stored pieces behind, so one piece still filled
    // makes this false.
    bool Empty() const { return m_strFileHeader.IsEmpty() && m_strInfo.IsEmpty() && m_strBitData.IsEmpty(); }
};

// Little-endian read: bytes 36 04 (hex) give 0x0436, or 1078. The cast to unsigned char comes
// first because a signed char of 0xFF would otherwise widen to 0xFFFFFFFF and spoil the upper
// bits. There is no bounds check, so the caller must know that at + 1 lies inside the string.
uint32_t U16(const std::string& f, size_t at) {
    return static_cast<unsigned char>(f[at]) | static_cast<uint32_t>(static_cast<unsigned char>(f[at + 1])) << 8;
}
uint32_t U32(const std::string& f, size_t at) { return U16(f, at) | U16(f, at + 2) << 16; }

// The acceptance rules, read straight off the file's bytes; null means accepted.
const char* Refusal(const std::string& f) {
    // The order of the checks matters, because each one makes the next read possible: more than 14
    // bytes lets bfOffBits be read at 10 to 13, and a block of at least 4 bytes ahead of the pixel
    // data lets the header size be read at 14 to 17.
    const uint64_t length = f.size();
    if (length <= 14) return "14 bytes or less";
    const uint64_t offBits = U32(f, 10);
    if (offBits <= 14 || offBits >= length) return "bfOffBits outside the image";
    const uint64_t block = offBits - 14;
    if (block < 4) return "info block without a header size";
    const uint64_t headerSize = U32(f, 14);
    // Any header but the 12-byte one needs 16 bytes, since HeaderOf reads the bit count from the
    // last two of them, at file offsets 28 and 29.
    if (headerSize != 12 && headerSize < 16) return "header size";
    // Also keeps block - headerSize in HeaderOf from wrapping below zero.
    if (headerSize > block) return "header larger than the info block";
    if (f[0] != 'B' || f[1] != 'M') return "not BM";
    if (U32(f, 2) != length) return "bfSize differs from the length";
    // The compression field fills header bytes 16 to 19, so a shorter header has none and counts
    // as uncompressed.
    if (headerSize >= 20 && U32(f, 14 + 16) != 0) return "compressed";
    return nullptr;
}

// entrySize and tableSize are in bytes; tableSize is the whole table, not its number of entries.
struct Expected {
    long width, height, bitCount, entrySize, tableSize;
};

// Works only on a file that Refusal accepted, as it reads the fields and subtracts the sizes
// without checking them again.
Expected HeaderOf(const std::string& f) {
    const uint32_t headerSize = U32(f, 14);
    const uint64_t block = U32(f, 10) - 14;
    Expected e{};
    uint64_t entries = 0;
    if (headerSize == 12) {
        e = {static_cast<long>(U16(f, 18)), static_cast<long>(U16(f, 20)), static_cast<long>(U16(f, 24)), 3, 0};
        if (e.bitCount <= 8) entries = uint64_t{1} << e.bitCount;
    } else {
        // The int32_t cast keeps the sign, so the negative height of a top-down image stays
        // negative.
        e = {static_cast<int32_t>(U32(f, 18)), static_cast<int32_t>(U32(f, 22)), static_cast<long>(U16(f, 28)), 4, 0};
        const uint32_t clrUsed = headerSize >= 36 ? U32(f, 14 + 32) : 0;
        // A nonzero colour count is taken at any depth. Zero means a full palette up to 8 bits,
        // such as 256 entries, and no table above that.
        entries = clrUsed ? clrUsed : (e.bitCount <= 8 ? uint64_t{1} << e.bitCount : 0);
    }
    // Only whole entries that fit between header and pixel data count: with bfOffBits 62 and a
    // 40-byte header, 48 - 40 leaves 8 bytes, so two 4-byte entries even if the header claims 256.
    entries = std::min<uint64_t>(entries, (block - headerSize) / static_cast<uint64_t>(e.entrySize));
    e.tableSize = static_cast<long>(entries) * e.entrySize;
    return e;
}

void CheckAccepted(Probe& p, const std::string& f) {
    const Expected e = HeaderOf(f);
    const uint32_t offBits = U32(f, 10);
    const uint32_t headerSize = U32(f, 14);
    EXPECT_EQ(p.GetWidth(), e.width);
    EXPECT_EQ(p.GetHeight(), e.height);
    EXPECT_EQ(p.GetBitCount(), e.bitCount);
    EXPECT_EQ(p.GetRGBStructSize(), e.entrySize);
    // A null buffer asks for the size alone. The check is fatal because the buffer and the
    // comparisons below rely on that size.
    ASSERT_EQ(p.GetColorTable(nullptr), e.tableSize);
    // Exactly the reported size: a longer copy shows under the sanitizers.
    std::unique_ptr<char[]> table(new char[static_cast<size_t>(e.tableSize) + 1]);
    ASSERT_EQ(p.GetColorTable(table.get()), e.tableSize);
    EXPECT_EQ(std::string(table.get(), static_cast<size_t>(e.tableSize)),
              f.substr(14 + headerSize, static_cast<size_t>(e.tableSize)));
    // The three pieces compared from here on, 14 bytes, then up to bfOffBits, then the rest, cover
    // the file without gap or overlap.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.GetFileHeader()), 14), f.substr(0, 14));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.GetInfo()), offBits - 14), f.substr(14, offBits - 14));
    EXPECT_EQ(Bytes(p.GetBitData()), f.substr(offBits));
}

TEST(BmpSuite, EveryFileLoadsByTheRules) {
    const std::string root = testing_support::BmpSuitePath("");
    std::error_code error;
    // The error_code overload reports a missing folder as false instead of throwing, so a machine
    // without the corpus skips the test.
    if (!std::filesystem::is_directory(root, error)) GTEST_SKIP() << "no BMP Suite at " << root;

    int accepted = 0, refused = 0;
    for (const char* folder : {"g", "q", "b"}) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root + folder)) {
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no specified order; sorting makes failures appear in the same
        // order on each run.
        std::sort(names.begin(), names.end());
        EXPECT_FALSE(names.empty()) << folder;
        for (const std::string& name : names) {
            const std::string path = root + folder + "/" + name;
            SCOPED_TRACE(path);
            std::string f;
            ASSERT_TRUE(testing_support::ReadFileBytes(path, f));
            const char* refusal = Refusal(f);

            Probe fromFile;
            // Starts at -1, a value neither outcome expects, so a call that leaves it unwritten
            // fails the check.
            long extended = -1;
            const long result = fromFile.SetBitmap(path.c_str(), extended);
            EXPECT_EQ(result, refusal ? OPOS_E_EXTENDED : OPOS_SUCCESS) << (refusal ? refusal : "accepted");
            EXPECT_EQ(extended, refusal ? OPOS_EPTR_BADFORMAT : 0);

            // From a block of exactly the file's size.
            std::unique_ptr<char[]> exact(new char[f.size() + 1]);
            std::copy(f.begin(), f.end(), exact.get());
            Probe fromMemory;
            extended = -1;
            // Compared with the result of the file load, so both ways in must agree as well as
            // follow the rules.
            EXPECT_EQ(fromMemory.SetBitmap(exact.get(), static_cast<long>(f.size()), extended), result);
            EXPECT_EQ(extended, refusal ? OPOS_EPTR_BADFORMAT : 0);

            if (refusal) {
                ++refused;
                EXPECT_TRUE(fromFile.Empty());
                EXPECT_TRUE(fromMemory.Empty());
            } else {
                ++accepted;
                CheckAccepted(fromFile, f);
                CheckAccepted(fromMemory, f);
            }
        }
    }
    // Both outcomes must occur, or the rules above test nothing.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
    RecordProperty("accepted", accepted);
    RecordProperty("refused", refused);
}

}  // namespace
