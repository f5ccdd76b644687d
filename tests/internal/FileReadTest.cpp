// Reading a whole file against a scripted file: how each kind of failure of
// the system's calls comes out, on every platform.
#include "platform/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

using tolvaric::platform::FileReadResult;

namespace {

// Tests of ReadWhole, which takes the file as an object and works through its Open, IsRegularFile,
// Size and Read, so that a script can replace the system's calls. Holding makes a file whose
// stated size agrees with its content; a test then bends the fields that bring about the outcome
// it wants and checks the result together with what the CString holds afterwards. Reading moves
// the position and the count of reads inside the object, so a file serves for one ReadWhole.
struct ScriptedFile {
    bool opens = true;
    bool regular = true;
    bool sizeKnown = true;
    int64_t size = 0;           // what the file says its length is
    std::string content;        // what reads give, up to its end
    int chunk = 1 << 30;        // the most one read gives
    int64_t failAt = -1;        // a read starting here fails
    int reads = 0;

    bool Open(const char* path) { return opens && path != nullptr; }
    bool IsRegularFile() { return regular; }
    bool Size(int64_t& bytes) {
        // Set even when the answer is false, so code that ignored the answer would go on with a
        // plausible length.
        bytes = size;
        return sizeKnown;
    }
    int Read(char* into, int count) {
        const int64_t at = position;
        ++reads;
        // Matches only a read that starts exactly here, so failAt has to fall on a piece boundary;
        // the default of -1 matches none. The failed read is already counted.
        if (at == failAt) return -1;
        const int64_t left = static_cast<int64_t>(content.size()) - at;
        // As long as count allows, 16 bytes in pieces of 5 come as 5, 5, 5 and 1; at the end left
        // is 0 and so is the result.
        const int n = static_cast<int>(std::min<int64_t>({left, count, chunk}));
        std::copy_n(content.data() + at, n, into);
        position += n;
        return n;
    }

    int64_t position = 0;
};

ScriptedFile Holding(const std::string& bytes) {
    ScriptedFile f;
    f.content = bytes;
    f.size = static_cast<int64_t>(bytes.size());
    return f;
}

std::string Bytes(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// The length is given because the zero third byte would end a plain C string after BM.
const std::string kImage("BM\0\x01\x02\xFFrest of it", 16);

struct Case {
    const char* name;
    ScriptedFile file;
    FileReadResult result;
};

TEST(FileRead, EachFailureOfTheSystemCallsHasItsResultAndKeepsTheData) {
    ScriptedFile closed = Holding(kImage);
    closed.opens = false;
    ScriptedFile directory = Holding(kImage);
    directory.regular = false;
    ScriptedFile noSize = Holding(kImage);
    noSize.sizeKnown = false;
    ScriptedFile tooLong = Holding(kImage);
    tooLong.size = INT_MAX;  // the first length a byte string cannot hold
    ScriptedFile negative = Holding(kImage);
    negative.size = -1;
    ScriptedFile shorter = Holding(kImage);
    shorter.size = static_cast<int64_t>(kImage.size()) + 1;  // the data ends one byte early
    ScriptedFile failing = Holding(kImage);
    failing.chunk = 5;
    failing.failAt = 10;  // after two good reads
    ScriptedFile failingFirst = Holding(kImage);
    failingFirst.failAt = 0;

    const Case cases[] = {
        {"cannot be opened", closed, FileReadResult::CannotOpen},
        {"not a regular file", directory, FileReadResult::CannotOpen},
        {"length unknown", noSize, FileReadResult::ShortRead},
        {"longer than a byte string", tooLong, FileReadResult::ShortRead},
        {"negative length", negative, FileReadResult::ShortRead},
        {"short read", shorter, FileReadResult::ShortRead},
        {"read error after two reads", failing, FileReadResult::ShortRead},
        {"read error at once", failingFirst, FileReadResult::ShortRead},
    };
    // By value: a read changes the file, and the table is const.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        CString data("keep");
        EXPECT_EQ(tolvaric::platform::ReadWhole(c.file, "image.bmp", data), c.result);
        EXPECT_EQ(Bytes(data), "keep");
    }
}

TEST(FileRead, ReadsThatComeInPiecesGiveTheWholeFile) {
    for (int chunk : {1, 3, 16, 1 << 20}) {
        SCOPED_TRACE(chunk);
        ScriptedFile file = Holding(kImage);
        file.chunk = chunk;
        CString data("old content, longer than the file");
        ASSERT_EQ(tolvaric::platform::ReadWhole(file, "image.bmp", data), FileReadResult::Ok);
        EXPECT_EQ(Bytes(data), kImage);
        // Rounded up: 16 bytes take 16 reads by 1, 6 by 3, and 1 by 16 or more, so no extra read
        // looks for the end.
        EXPECT_EQ(file.reads, static_cast<int>((kImage.size() + chunk - 1) / chunk));
    }
}

TEST(FileRead, AnEmptyFileIsReadAsNoBytesAndNoNameOpensNothing) {
    ScriptedFile empty = Holding("");
    CString data("keep");
    EXPECT_EQ(tolvaric::platform::ReadWhole(empty, "empty.bmp", data), FileReadResult::Ok);
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_EQ(empty.reads, 0);

    ScriptedFile file = Holding(kImage);
    data = "keep";
    EXPECT_EQ(tolvaric::platform::ReadWhole(file, nullptr, data), FileReadResult::CannotOpen);
    EXPECT_EQ(Bytes(data), "keep");
}

}  // namespace
