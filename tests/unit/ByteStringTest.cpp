/*
 * Checks CString as a counted string of bytes, where a zero is ordinary data, and CStringArray as
 * a growable array of such strings. Contents are mostly compared through Bytes, which goes by the
 * stored length, while the reads through const char* check the NUL that must follow the data. The
 * tests go from building and slicing strings to copying, appending and direct buffer access, and
 * then to the array. Several aim at aliasing, where the bytes or the element being added belong to
 * the very object that has to grow.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "tolvaric/ByteString.h"

namespace {

// Takes the length from the string, so a wrong length or a byte lost after an embedded zero shows
// in the comparison.
std::string Bytes(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

TEST(CString, KeepsEmbeddedZerosAndCountsBytes) {
    const char raw[] = {'a', 0, 'b', 0, 0};
    CString s(raw, 5);
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(Bytes(s), std::string(raw, 5));
    EXPECT_EQ(s.Find('b'), 2);
    // The search starts at the given index and includes it: the zeros are at 1, 3 and 4, so from 2
    // the first hit is 3.
    EXPECT_EQ(s.Find('\0', 2), 3);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.GetString()[5], 0) << "a NUL follows the bytes";
}

TEST(CString, ZeroFilledBufferKeepsItsLengthWhenBytesAreSet) {
    // The fill character comes first and the count second. The length is that count, although
    // every byte is zero.
    CString s('\0', 1000);
    ASSERT_EQ(s.GetLength(), 1000);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(s[i], 0);
    s.SetAt(0, 'x');
    s.SetAt(999, 'y');
    EXPECT_EQ(s.GetLength(), 1000);
    EXPECT_EQ(s.GetAt(0), 'x');
    EXPECT_EQ(s.GetAt(999), 'y');
    EXPECT_EQ(Bytes(CString('q', 3)), "qqq");
    EXPECT_TRUE(CString('q', 0).IsEmpty());
    // A negative count acts like zero and gives an empty string.
    EXPECT_TRUE(CString('q', -4).IsEmpty());
}

TEST(CString, SubstringsClampTheirBounds) {
    const CString s("hello world");
    // Bounds outside the text are cut back to it, not refused. Mid(9, 10) on these 11 bytes has
    // only two left and gives "ld", Mid(-3) starts at 0, and a start at or past the end gives an
    // empty string.
    struct Case { CString got; const char* want; } cases[] = {
        {s.Left(5), "hello"}, {s.Left(0), ""}, {s.Left(-1), ""}, {s.Left(99), "hello world"},
        {s.Mid(6), "world"}, {s.Mid(11), ""}, {s.Mid(-3), "hello world"}, {s.Mid(99), ""},
        {s.Mid(2, 3), "llo"}, {s.Mid(9, 10), "ld"}, {s.Mid(3, 0), ""},
        {s.Right(5), "world"}, {s.Right(0), ""}, {s.Right(99), "hello world"},
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(c.got), c.want);
}

TEST(CString, HasValueSemantics) {
    CString a("abc");
    CString b(a);
    // A write to the copy must not reach the string it was made from; the assigned copy below is
    // checked the other way round, by changing the source.
    b.SetAt(0, 'X');
    EXPECT_EQ(Bytes(a), "abc");
    EXPECT_EQ(Bytes(b), "Xbc");
    CString c;
    c = a;
    a.SetAt(1, 'Y');
    EXPECT_EQ(Bytes(c), "abc");
    c = c;  // self-assignment keeps the bytes
    EXPECT_EQ(Bytes(c), "abc");
    // A short string over a long one, in the long one's buffer: the NUL
    // after it is in place for a reader of the const char*.
    CString longer("a string much longer than the next");
    const CString shorter("ab");
    longer = shorter;
    // Reads up to the first NUL, so a missing terminator would let the old text show through as
    // "abstring much longer...".
    EXPECT_STREQ(static_cast<const char*>(longer), "ab");
    EXPECT_EQ(longer.GetLength(), 2);
    CString moved(std::move(c));
    EXPECT_EQ(Bytes(moved), "abc");
    EXPECT_TRUE(c.IsEmpty());  // NOLINT(bugprone-use-after-move): moved-from is empty
    moved = "text";
    EXPECT_EQ(Bytes(moved), "text");
    // The cast picks the const char* assignment; a null pointer empties the string.
    moved = static_cast<const char*>(nullptr);
    EXPECT_TRUE(moved.IsEmpty());
    moved.Empty();
    EXPECT_EQ(moved.GetLength(), 0);
    EXPECT_EQ(CString("ab"), CString("ab"));
    // Equality takes in the length: two bytes against three, though both read as "ab" up to the
    // first NUL.
    EXPECT_NE(CString("ab"), CString("ab\0", 3));
}

TEST(CString, AppendsIncludingItsOwnBytes) {
    CString s;
    // Ten thousand single-byte appends force the string to grow many times over; each earlier byte
    // has to survive that. The last one is 'a' + 15, since 9999 % 26 is 15.
    for (int i = 0; i < 10000; ++i) s += static_cast<char>('a' + i % 26);
    EXPECT_EQ(s.GetLength(), 10000);
    EXPECT_EQ(s[9999], static_cast<char>('a' + 9999 % 26));
    CString t("xy");
    // The source pointer lies in the buffer being appended to. Each pass doubles the length, so 2
    // bytes become 2 * 32 = 64 after five.
    for (int i = 0; i < 5; ++i) t.Append(t.GetString(), t.GetLength());
    EXPECT_EQ(t.GetLength(), 64);
    EXPECT_EQ(Bytes(t.Left(6)), "xyxyxy");
    std::string pairs;
    for (int i = 0; i < 32; ++i) pairs += "xy";
    EXPECT_EQ(Bytes(t), pairs);

    // Its own bytes when the buffer must move (a neighbour keeps it from
    // growing in place): every byte appended is a copy of the old ones.
    CString u("0123456789abcdef");
    const CString neighbour('z', 64);
    u.Append(u.GetString(), u.GetLength());
    EXPECT_EQ(Bytes(u), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(Bytes(neighbour), std::string(64, 'z'));
}

TEST(CString, BufferAccessSetsTheLength) {
    CString s;
    // The length is 4 from here on, before any byte is written, and the zero stored at index 1
    // does not shorten it.
    char* p = s.GetBufferSetLength(4);
    p[0] = 'a'; p[1] = 0; p[2] = 'c'; p[3] = 'd';
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(Bytes(s), std::string("a\0cd", 4));
    s.ReleaseBuffer(2);
    EXPECT_EQ(s.GetLength(), 2);
    // The bytes are now 'a' and 0, so counting to the first NUL gives 1.
    s.ReleaseBuffer(-1);  // up to the first NUL
    EXPECT_EQ(s.GetLength(), 1);

    // Room asked for, text written into it, the length found from its NUL.
    CString text;
    // The 16 bytes asked for must hold the text and its NUL, here 6. The length is not valid until
    // ReleaseBuffer sets it.
    std::strcpy(text.GetBuffer(16), "hello");
    text.ReleaseBuffer(-1);
    EXPECT_EQ(text.GetLength(), 5);
    EXPECT_EQ(Bytes(text), "hello");
}

// Written the way service code uses the names: indexing with a `long`,
// comparison with text, concatenation, the bytes through `const char*`.
// Mostly a compile check: each line was ambiguous or missing once.
TEST(CString, ServiceCodeIdiomsCompileAndBehave) {
    CString s = "abc";
    const long last = s.GetLength() - 1;
    // A CString also converts to const char*, so built-in pointer indexing competes with its own
    // operator[]. Each index type used here has to resolve to a single candidate.
    EXPECT_EQ(s[last], 'c');
    EXPECT_EQ(s[static_cast<unsigned>(0)], 'a');
    EXPECT_EQ(s[static_cast<size_t>(1)], 'b');
    EXPECT_EQ(s.GetAt(s.GetLength() - 1), 'c');
    s.SetAt(s.GetLength() - 1, 'C');
    EXPECT_TRUE(s == "abC");
    EXPECT_TRUE("abC" == s);
    EXPECT_TRUE(s != "abc");
    EXPECT_FALSE(s == static_cast<const char*>(nullptr));
    // A null pointer compares equal to an empty string and, as the line before shows, to no string
    // with text in it.
    EXPECT_TRUE(CString() == static_cast<const char*>(nullptr));
    EXPECT_FALSE(CString("ab\0", 3) == "ab") << "an embedded zero is a byte, not an end";
    const char* bytes = s;
    EXPECT_STREQ(bytes, "abC");
    EXPECT_EQ(s.Left(2) + CString("!"), CString("ab!"));
    EXPECT_TRUE("<" + s + '>' + "!" == "<abC>!");

    CStringArray bands;
    bands.SetSize(0);
    // Setting at the current size appends, so the array receives "abC", "bC" and "C" in turn.
    for (int i = 0; i < 3; ++i) bands.SetAtGrow(bands.GetSize(), s.Mid(i));
    const int count = bands.GetCount();
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(bands[count - 1] == "C");
    EXPECT_TRUE(bands.GetAt(0) == "abC");
    // Add returns the index of the new element, which is the size before the call.
    EXPECT_EQ(bands.Add("more"), 3);
}

TEST(CStringArray, ClearedThenAppendedHoldsExactlyTheAppendedInOrder) {
    CStringArray a;
    a.Add(CString("old"));
    a.SetSize(0);
    EXPECT_EQ(a.GetSize(), 0);
    for (int i = 0; i < 1000; ++i) a.SetAtGrow(a.GetSize(), CString(std::to_string(i).c_str()));
    ASSERT_EQ(a.GetCount(), 1000);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(Bytes(a[i]), std::to_string(i));
    // Setting beyond the end grows the array to index + 1 elements and fills the gap, here 1000
    // and 1001, with empty strings.
    a.SetAtGrow(1002, CString("far"));
    EXPECT_EQ(a.GetSize(), 1003);
    EXPECT_TRUE(a.GetAt(1001).IsEmpty());
    EXPECT_EQ(Bytes(a.GetAt(1002)), "far");
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
}

TEST(CStringArray, AddingAnElementOfItselfWhileGrowingIsSafe) {
    CStringArray a;
    a.Add(CString("first"));
    // The argument is an element of the array that grows. If growth moves the elements before the
    // new one is copied, the source is gone, so a hundred rounds are run to pass through several
    // such moves.
    for (int i = 0; i < 100; ++i) a.Add(a[0]);
    EXPECT_EQ(a.GetSize(), 101);
    EXPECT_EQ(Bytes(a[100]), "first");
    CStringArray b(a);
    b[0] = "changed";
    EXPECT_EQ(Bytes(a[0]), "first");
    CStringArray c;
    c = std::move(b);
    EXPECT_EQ(Bytes(c[0]), "changed");
    // The upper bound is the last valid index, one less than the 101 elements moved over from b.
    EXPECT_EQ(c.GetUpperBound(), 100);
}

}  // namespace
