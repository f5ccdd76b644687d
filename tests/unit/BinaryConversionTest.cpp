/*
 * Binary data is turned into text and back in three modes, and both the bytes and the result codes
 * are compared with worked examples. Bytes, Encode and Decode carry std::string values with
 * explicit lengths, so zero bytes inside the data survive each comparison. The later tests pass
 * length-prefixed 16-bit strings to the pointer overloads of the same decoder. Wide and Narrow
 * allocate those strings, and AutoString frees them at the end of its scope. Outputs often start
 * with old text, so that a call which forgets to clear its output fails.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tolvaric/AutomationString.h"
#include "tolvaric/PtrMisc.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// The length comes from GetLength, because building the string from the pointer alone would stop
// at the first zero byte.
std::string Bytes(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// Hands the result code back and leaves out to the caller, who can fill it beforehand to see
// whether a call replaces the old content.
long Decode(long mode, const std::string& text, CString& out) {
    return CPtrMisc::ConvertToBinary(mode, text.data(), static_cast<long>(text.size()), out);
}

std::string Encode(long mode, const std::string& data) {
    // The old text must be gone even for a mode that produces nothing: modes 3 and -1 are expected
    // to give an empty string, not this one.
    CString out("left over");
    CPtrMisc::ConvertToASCII(mode, data.data(), static_cast<long>(data.size()), out);
    return Bytes(out);
}

// Byte b sits at index b, which lets the tests find its text form by position. The counter is an
// int because an 8-bit one could never reach 256 and end the loop.
std::string AllBytes() {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    return all;
}

TEST(ConvertToASCII, EncodesEachMode) {
    // Nibble mode writes 0x30 plus the high half, then 0x30 plus the low half: 0xAF gives 0x3A and
    // 0x3F, which is ":?". Decimal mode writes three digits with leading zeros, so 7 gives "007".
    // Data with zero bytes needs its explicit length, or the literal would end at the first one.
    struct Case { long mode; std::string data; std::string text; } cases[] = {
        {OPOS_BC_NIBBLE, std::string("\x00\xAF\xFF", 3), "00:???"},
        {OPOS_BC_DECIMAL, std::string("\x00\x07\xFF", 3), "000007255"},
        {OPOS_BC_NONE, std::string("a\0\0b", 4), std::string("a\0\0b", 4)},
        {OPOS_BC_NONE, "", ""}, {OPOS_BC_NIBBLE, "", ""}, {OPOS_BC_DECIMAL, "", ""},
        {3, "abc", ""}, {-1, "abc", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Encode(c.mode, c.data), c.text) << "mode " << c.mode;
}

TEST(ConvertToASCII, EveryByteValueHasItsTextForm) {
    const std::string all = AllBytes();
    const std::string nibble = Encode(OPOS_BC_NIBBLE, all), decimal = Encode(OPOS_BC_DECIMAL, all);
    // Two characters for each of 256 bytes make 512, and three make 768. These are assertions
    // because the loop below indexes up to those sizes.
    ASSERT_EQ(nibble.size(), 512u);
    ASSERT_EQ(decimal.size(), 768u);
    for (int b = 0; b < 256; ++b) {
        // For b = 0xAF the pair at 350 and 351 is ":" (0x3A) and "?" (0x3F).
        EXPECT_EQ(nibble[2 * b], static_cast<char>(0x30 + (b >> 4))) << b;
        EXPECT_EQ(nibble[2 * b + 1], static_cast<char>(0x30 + (b & 15))) << b;
        // Three digits and the terminator fit exactly, since b never exceeds 255.
        char digits[4];
        std::snprintf(digits, sizeof digits, "%03d", b);
        EXPECT_EQ(decimal.substr(3 * static_cast<size_t>(b), 3), digits);
    }
}

TEST(ConvertToBinary, DecodesAndRejectsAsTheTextSays) {
    // A text whose length is no multiple of the group width is refused with empty output. With a
    // bad group the output still has one byte per group: the good bytes before it, then zeros.
    // "3132/03334" splits into 31, 32, /0, 33, 34 and gives '1', '2' and three zeros, so the good
    // groups after the bad one are not decoded. In decimal, leading spaces count as zeros, so "
    // 7" is 7, but "4 2" and "7  " are refused. An unknown mode succeeds with empty output.
    struct Case { long mode; std::string text; long result; std::string data; } cases[] = {
        {OPOS_BC_NONE, std::string("a\0b\0", 4), OPOS_SUCCESS, std::string("a\0b\0", 4)},
        {OPOS_BC_NIBBLE, "3:", OPOS_SUCCESS, ":"},
        {OPOS_BC_NIBBLE, "00:???", OPOS_SUCCESS, std::string("\x00\xAF\xFF", 3)},
        {OPOS_BC_NIBBLE, "1A", OPOS_E_ILLEGAL, std::string(1, '\0')},
        {OPOS_BC_NIBBLE, "3132/03334", OPOS_E_ILLEGAL, std::string("12\0\0\0", 5)},
        {OPOS_BC_NIBBLE, "123", OPOS_E_ILLEGAL, ""},
        {OPOS_BC_DECIMAL, "  7 42255", OPOS_SUCCESS, std::string("\x07\x2A\xFF", 3)},
        {OPOS_BC_DECIMAL, "255256", OPOS_E_ILLEGAL, std::string("\xFF\x00", 2)},
        {OPOS_BC_DECIMAL, "0494 2050", OPOS_E_ILLEGAL, std::string("1\0\0", 3)},
        {OPOS_BC_DECIMAL, "4 2", OPOS_E_ILLEGAL, std::string(1, '\0')},
        {OPOS_BC_DECIMAL, " 7 ", OPOS_E_ILLEGAL, std::string(1, '\0')},
        {OPOS_BC_DECIMAL, "7  ", OPOS_E_ILLEGAL, std::string(1, '\0')},
        {OPOS_BC_DECIMAL, "-12", OPOS_E_ILLEGAL, std::string(1, '\0')},
        {OPOS_BC_DECIMAL, "999", OPOS_E_ILLEGAL, std::string(1, '\0')},
        {OPOS_BC_DECIMAL, "256", OPOS_E_ILLEGAL, std::string(1, '\0')},
        {OPOS_BC_DECIMAL, "12", OPOS_E_ILLEGAL, ""},
        {OPOS_BC_NONE, "", OPOS_SUCCESS, ""}, {OPOS_BC_NIBBLE, "", OPOS_SUCCESS, ""},
        {OPOS_BC_DECIMAL, "", OPOS_SUCCESS, ""},
        {3, "0000", OPOS_SUCCESS, ""}, {-1, "0000", OPOS_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        // A fresh output for each case, filled so that the empty results prove that it was
        // cleared.
        CString out("left over");
        EXPECT_EQ(Decode(c.mode, c.text, out), c.result) << "mode " << c.mode << " '" << c.text << "'";
        EXPECT_EQ(Bytes(out), c.data) << "mode " << c.mode << " '" << c.text << "'";
    }
}

TEST(ConvertToBinary, AcceptsExactlyTheCharactersOfEachPosition) {
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        // The sixteen nibble characters run from '0' to '?', so ':' to '?' stand for 10 to 15 and
        // the letters A to F are refused.
        const bool nibble = c >= 0x30 && c <= 0x3F, digit = c >= '0' && c <= '9';
        CString out;
        // Braces make a string of these two characters. Parentheses would select the constructor
        // that takes a count and a fill character.
        EXPECT_EQ(Decode(OPOS_BC_NIBBLE, std::string{ch, '0'}, out) == OPOS_SUCCESS, nibble) << c;
        EXPECT_EQ(Decode(OPOS_BC_NIBBLE, std::string{'0', ch}, out) == OPOS_SUCCESS, nibble) << c;
        // Hundreds may be a space (or 0 to 2, to stay within 255); tens only
        // when the hundreds are a space too.
        EXPECT_EQ(Decode(OPOS_BC_DECIMAL, std::string{ch, '0', '0'}, out) == OPOS_SUCCESS,
                  (c >= '0' && c <= '2') || c == ' ') << c;
        // After the digit '0' in the hundreds, a space in the tens is refused. Any digit is fine
        // there, as the value stays at 90 or below.
        EXPECT_EQ(Decode(OPOS_BC_DECIMAL, std::string{'0', ch, '0'}, out) == OPOS_SUCCESS, digit) << c;
        // With blank hundreds the tens may be blank too: "  0" decodes to 0.
        EXPECT_EQ(Decode(OPOS_BC_DECIMAL, std::string{' ', ch, '0'}, out) == OPOS_SUCCESS, digit || c == ' ') << c;
        // The last position needs a digit; a space there is refused even though the earlier
        // positions can take one.
        EXPECT_EQ(Decode(OPOS_BC_DECIMAL, std::string{'0', '0', ch}, out) == OPOS_SUCCESS, digit) << c;
    }
}

// Long texts are decoded in blocks; a bad group in the middle of one, or
// the very last group, still ends the good output exactly there.
TEST(ConvertToBinary, BadGroupFarIntoTheTextKeepsWhatCameBefore) {
    std::string data;
    // The step of 7 is odd, so any 256 bytes in a row are all different, and output taken from a
    // neighbouring place shows up.
    for (int i = 0; i < 300; ++i) data += static_cast<char>(i * 7 + 1);
    for (long mode : {OPOS_BC_NIBBLE, OPOS_BC_DECIMAL}) {
        const size_t width = mode == OPOS_BC_NIBBLE ? 2 : 3;
        // Group 0 leaves nothing good before it, 63 and 64 lie on either side of a multiple of 64,
        // and 299 is the last of the 300 groups.
        for (size_t bad : {size_t{0}, size_t{63}, size_t{64}, size_t{130}, size_t{299}}) {
            std::string text = Encode(mode, data);
            // Spoils the last character of the group: for group 63 in decimal that is index 63 * 3
            // + 2 = 191. The letter 'x' is valid in neither mode.
            text[bad * width + width - 1] = 'x';
            CString out;
            EXPECT_EQ(Decode(mode, text, out), OPOS_E_ILLEGAL);
            // The output keeps its full 300 bytes. A bad group 130 leaves 130 good bytes followed
            // by 170 zeros.
            const std::string want = data.substr(0, bad) + std::string(data.size() - bad, '\0');
            EXPECT_EQ(Bytes(out), want) << "mode " << mode << ", bad group " << bad;
        }
    }
}

// Lengths are 32-bit: nothing outside 0 to 0x7FFFFFFF is read.
TEST(ConvertToBinary, LengthOutside32BitsIsIllegal) {
    std::vector<long> lengths = {-1, -3};
    // The low 32 bits of this length are zero, so a cut to 32 bits would take it for an empty text
    // and report success. It is added only where long can hold it.
    if (sizeof(long) > 4) lengths.push_back(static_cast<long>(INT64_C(1) << 33));
    for (long length : lengths) {
        CString out("left over");
        // The source holds just two characters, so the length has to be refused before anything is
        // read through it.
        EXPECT_EQ(CPtrMisc::ConvertToBinary(OPOS_BC_NONE, "ab", length, out), OPOS_E_ILLEGAL) << length;
        EXPECT_TRUE(out.IsEmpty());
        out = "left over";
        // The encoder's result is not looked at here; the emptied output is what shows the
        // refusal.
        CPtrMisc::ConvertToASCII(OPOS_BC_DECIMAL, "ab", length, out);
        EXPECT_TRUE(out.IsEmpty()) << length;
    }
}

TEST(BinaryConversion, EveryByteValueSurvivesTheRoundTrip) {
    std::string data = AllBytes();
    data += data;  // and again, so that the text spans several decoding blocks
    // In OPOS_BC_NONE the text is the data itself, zero bytes included, so this also checks that
    // neither direction stops at a zero.
    for (long mode : {OPOS_BC_NONE, OPOS_BC_NIBBLE, OPOS_BC_DECIMAL}) {
        const std::string text = Encode(mode, data);
        CString back("left over");
        EXPECT_EQ(Decode(mode, text, back), OPOS_SUCCESS) << mode;
        EXPECT_EQ(Bytes(back), data) << mode;
    }
}

// Automation strings.

struct AutoString {
    // The owned string, which may be null. It is open to the tests because the wide overload wants
    // the address of this pointer.
    unsigned short* p;
    explicit AutoString(unsigned short* s) : p(s) {}
    ~AutoString() { tolvaric::FreeAutomationString(p); }
    // A copy would hold the same pointer, and the two destructors would free it twice.
    AutoString(const AutoString&) = delete;
    AutoString& operator=(const AutoString&) = delete;
};

AutoString Wide(const std::u16string& text) {
    // The count is in 16-bit characters, not bytes, and covers zero characters inside the text.
    return AutoString(tolvaric::AllocAutomationString(reinterpret_cast<const unsigned short*>(text.data()),
                                                      static_cast<unsigned int>(text.size())));
}

// Here the count is in bytes, which makes odd lengths possible, and nothing is widened.
AutoString Narrow(const std::string& bytes) {
    return AutoString(tolvaric::AllocAutomationBytes(bytes.data(), static_cast<unsigned int>(bytes.size())));
}

// The count is the four bytes just before the first character. It is copied out with memcpy, so no
// integer is read through a pointer of another type. s must not be null.
std::uint32_t RecordedCount(const unsigned short* s) {
    std::uint32_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(s) - 4, 4);
    return n;
}

TEST(AutomationString, RecordsItsByteCountInFrontAndEndsInAZeroCharacter) {
    const AutoString w = Wide(std::u16string(u"ab\0c", 4));
    ASSERT_NE(w.p, nullptr);
    // Four characters of two bytes each; the zero character in the middle counts and the one at
    // the end does not.
    EXPECT_EQ(RecordedCount(w.p), 8u);
    EXPECT_EQ(tolvaric::AutomationStringByteLength(w.p), 8u);
    EXPECT_EQ(w.p[2], 0);
    EXPECT_EQ(w.p[3], u'c');
    // Index 4 lies just behind the 8 recorded bytes: this is the terminator.
    EXPECT_EQ(w.p[4], 0);
    const AutoString b = Narrow(std::string("x\0y", 3));
    EXPECT_EQ(RecordedCount(b.p), 3u);
    EXPECT_EQ(std::memcmp(b.p, "x\0y", 3), 0);
    // A null string has length 0, and freeing it is allowed, which the destructor of AutoString
    // depends on.
    EXPECT_EQ(tolvaric::AutomationStringByteLength(nullptr), 0u);
    tolvaric::FreeAutomationString(nullptr);

    // A null source still gives a string of the requested length, filled with zeros: 3 characters
    // record 6 bytes, and 5 bytes record 5.
    const AutoString blankChars(tolvaric::AllocAutomationString(nullptr, 3));
    const AutoString blankBytes(tolvaric::AllocAutomationBytes(nullptr, 5));
    // Must stop the test on a null, because RecordedCount reads memory in front of the pointer.
    ASSERT_TRUE(blankChars.p && blankBytes.p);
    EXPECT_EQ(RecordedCount(blankChars.p), 6u);
    EXPECT_EQ(RecordedCount(blankBytes.p), 5u);
    EXPECT_EQ(std::memcmp(blankChars.p, "\0\0\0\0\0\0", 6), 0);
    EXPECT_EQ(std::memcmp(blankBytes.p, "\0\0\0\0\0", 5), 0);
}

TEST(ConvertToBinaryAutomation, WideFormDecodesTheCharacters) {
    // The same group rules hold as for byte text, counted in characters: "00:?" is 8 bytes long
    // but makes two nibble groups, 0x00 and 0xAF.
    struct Case { long mode; std::u16string text; long result; std::string data; } cases[] = {
        {OPOS_BC_NIBBLE, u"00:?", OPOS_SUCCESS, std::string("\x00\xAF", 2)},
        {OPOS_BC_DECIMAL, u"  7255", OPOS_SUCCESS, "\x07\xFF"},
        {OPOS_BC_DECIMAL, u"256", OPOS_E_ILLEGAL, std::string(1, '\0')},
        {OPOS_BC_NIBBLE, u"123", OPOS_E_ILLEGAL, ""},
        {OPOS_BC_NONE, std::u16string(u"a\0b", 3), OPOS_SUCCESS, std::string("a\0b", 3)},
        {OPOS_BC_NONE, u"", OPOS_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        // Not const, since the call takes the address of a plain unsigned short pointer.
        AutoString s = Wide(c.text);
        CString out("left over");
        EXPECT_EQ(CPtrMisc::ConvertToBinary(c.mode, &s.p, out), c.result) << c.mode;
        EXPECT_EQ(Bytes(out), c.data) << c.mode;
    }
}

TEST(ConvertToBinaryAutomation, NullStringsGiveEmptyOutputInEveryMode) {
    // 7 is no known mode. Its suffix keeps the list to one type, which a loop over a braced list
    // needs.
    for (long mode : {OPOS_BC_NONE, OPOS_BC_NIBBLE, OPOS_BC_DECIMAL, 7L}) {
        unsigned short* none = nullptr;
        CString out("left over");
        // The outer pointer is valid here and the string it points to is null; the next call has
        // no outer pointer either.
        EXPECT_EQ(CPtrMisc::ConvertToBinary(mode, &none, out), OPOS_SUCCESS);
        EXPECT_TRUE(out.IsEmpty());
        out = "left over";
        // The cast selects the overload, as a bare nullptr would fit both pointer types.
        EXPECT_EQ(CPtrMisc::ConvertToBinary(mode, static_cast<unsigned short**>(nullptr), out), OPOS_SUCCESS);
        EXPECT_TRUE(out.IsEmpty());
        out = "left over";
        EXPECT_EQ(CPtrMisc::ConvertToBinary(mode, static_cast<const char*>(nullptr), out), OPOS_SUCCESS);
        EXPECT_TRUE(out.IsEmpty());
        // A string that exists but records 0 bytes has to behave like a null one.
        AutoString empty = Narrow("");
        out = "left over";
        EXPECT_EQ(CPtrMisc::ConvertToBinary(mode, reinterpret_cast<const char*>(empty.p), out), OPOS_SUCCESS);
        EXPECT_TRUE(out.IsEmpty());
    }
}

// An odd byte count holds n / 2 whole characters; the odd byte is not one.
TEST(ConvertToBinaryAutomation, WideFormOfAnOddByteCountTakesTheWholeCharacters) {
    // Five bytes, low byte first: the characters '3' and ':' and a lone '7'. The two whole ones
    // form the pair 3 and 10, which is 0x3A, ":".
    const char raw[] = {'3', 0, ':', 0, '7'};
    AutoString s = Narrow(std::string(raw, 5));
    CString out;
    EXPECT_EQ(CPtrMisc::ConvertToBinary(OPOS_BC_NIBBLE, &s.p, out), OPOS_SUCCESS);
    EXPECT_EQ(Bytes(out), ":");
}

TEST(ConvertToBinaryAutomation, ByteFormTakesExactlyTheRecordedCount) {
    const std::string raw("a\0b\0\0c", 6);
    AutoString s = Narrow(raw);
    CString out;
    EXPECT_EQ(CPtrMisc::ConvertToBinary(OPOS_BC_NONE, reinterpret_cast<const char*>(s.p), out), OPOS_SUCCESS);
    EXPECT_EQ(Bytes(out), raw);

    // Taking all five source characters would be refused, since 5 is no multiple of 3.
    AutoString digits(tolvaric::AllocAutomationBytes("25512", 3));  // records "255" only
    EXPECT_EQ(CPtrMisc::ConvertToBinary(OPOS_BC_DECIMAL, reinterpret_cast<const char*>(digits.p), out),
              OPOS_SUCCESS);
    EXPECT_EQ(Bytes(out), "\xFF");

    // Five characters cannot be split into pairs. The output still holds 0xFF from the call
    // before, so finding it empty proves that it was cleared.
    AutoString odd = Narrow("31323");
    EXPECT_EQ(CPtrMisc::ConvertToBinary(OPOS_BC_NIBBLE, reinterpret_cast<const char*>(odd.p), out),
              OPOS_E_ILLEGAL);
    EXPECT_TRUE(out.IsEmpty());
}

// Characters beyond ASCII in mode 0 show the narrow conversion itself: on
// Windows the system's ANSI code page, elsewhere one byte per character,
// up to 0xFF as itself, "?" above.
TEST(ConvertToBinaryAutomation, WideFormUsesTheNarrowCodePage) {
    const std::u16string text = u"A\u00E9\u00FF\u20AC\u0100z";
    AutoString s = Wide(text);
    CString out;
    EXPECT_EQ(CPtrMisc::ConvertToBinary(OPOS_BC_NONE, &s.p, out), OPOS_SUCCESS);
#if defined(_WIN32)
    char expected[64];
    // The expected bytes come from the system's own conversion. The length is given, so k counts
    // no terminator.
    const int k = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWCH>(text.data()),
                                      static_cast<int>(text.size()), expected, sizeof expected, nullptr, nullptr);
    ASSERT_GT(k, 0);
    EXPECT_EQ(Bytes(out), std::string(expected, static_cast<size_t>(k)));
#else
    EXPECT_EQ(Bytes(out), "A\xE9\xFF??z");
#endif
}

#if defined(_WIN32)
// Strings made by the system itself go through the same calls.
TEST(ConvertToBinaryAutomation, SystemStringsConvertAsOurs) {
    HMODULE ole = LoadLibraryA("oleaut32.dll");
    ASSERT_NE(ole, nullptr);
    using AllocLen = BSTR(WINAPI*)(const OLECHAR*, UINT);
    using AllocByteLen = BSTR(WINAPI*)(LPCSTR, UINT);
    using Free = void(WINAPI*)(BSTR);
    // GetProcAddress gives null for a name it cannot find, so the three pointers are checked
    // together before the first call.
    auto allocLen = reinterpret_cast<AllocLen>(reinterpret_cast<void*>(GetProcAddress(ole, "SysAllocStringLen")));
    auto allocByteLen =
        reinterpret_cast<AllocByteLen>(reinterpret_cast<void*>(GetProcAddress(ole, "SysAllocStringByteLen")));
    auto freeString = reinterpret_cast<Free>(reinterpret_cast<void*>(GetProcAddress(ole, "SysFreeString")));
    ASSERT_TRUE(allocLen && allocByteLen && freeString);

    // This length counts characters, so the string records 8 bytes; the byte allocator further
    // down takes an odd count of 5.
    BSTR wide = allocLen(L"00:?", 4);
    unsigned short* asPointer = reinterpret_cast<unsigned short*>(wide);
    CString out;
    EXPECT_EQ(CPtrMisc::ConvertToBinary(OPOS_BC_NIBBLE, &asPointer, out), OPOS_SUCCESS);
    EXPECT_EQ(Bytes(out), std::string("\x00\xAF", 2));
    EXPECT_EQ(tolvaric::AutomationStringByteLength(asPointer), 8u);
    tolvaric::FreeAutomationString(asPointer);  // ours frees the system's

    BSTR bytes = allocByteLen("a\0b\0c", 5);
    EXPECT_EQ(CPtrMisc::ConvertToBinary(OPOS_BC_NONE, reinterpret_cast<const char*>(bytes), out), OPOS_SUCCESS);
    EXPECT_EQ(Bytes(out), std::string("a\0b\0c", 5));
    freeString(bytes);

    AutoString ours = Wide(u"255");
    freeString(reinterpret_cast<BSTR>(ours.p));  // and the system frees ours
    // The string is already freed, and a null keeps the destructor from freeing it again.
    ours.p = nullptr;
}
#endif

}  // namespace
