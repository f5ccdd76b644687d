/*
 * Checks how CPtrMisc::SepalateList turns comma-separated text into an array of longs closed by a
 * zero, and which element count it returns. Split calls it on an array filled with a marker value,
 * so a test can see which elements were written. One table covers small lists and array sizes, a
 * second test passes no array, and a third reads back a long list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tolvaric/PtrMisc.h"

namespace {

constexpr long kUntouched = 0x5A5A;

// Splits `list` into an array of `count` elements pre-set to kUntouched.
std::vector<long> Split(const std::string& list, long count, long& needed) {
    // A zero or negative count gives an empty vector; cast straight to size_t, -1 would ask for a
    // huge one.
    std::vector<long> values(static_cast<size_t>(count > 0 ? count : 0), kUntouched);
    // The explicit length keeps NUL bytes inside the list.
    needed = CPtrMisc::SepalateList(CString(list.data(), static_cast<int>(list.size())), count,
                                    values.empty() ? nullptr : values.data());
    return values;
}

constexpr long U = kUntouched;

TEST(SepalateList, FillsValuesAndTheClosingZero) {
    // needed is the number of entries plus the closing zero, even when count is too small: "1,2,3"
    // needs 4, so with count 3 nothing is written.
    struct Case { std::string list; long count; long needed; std::vector<long> values; } cases[] = {
        {"1,2,3", 4, 4, {1, 2, 3, 0}},
        {"1,2,3", 3, 4, {U, U, U}},
        {"1,2,3", 6, 4, {1, 2, 3, 0, U, U}},
        {"", 2, 2, {0, 0}},
        {"", 1, 2, {U}},
        {"5,", 3, 3, {5, 0, 0}},
        {"1,,3", 4, 4, {1, 0, 3, 0}},
        {",", 3, 3, {0, 0, 0}},
        {" 7, -8 ,9x", 4, 4, {7, -8, 9, 0}},
        {"+5,\t\n\v\f\r6,- 5,x1,0x10,1e3,--2", 8, 8, {5, 6, 0, 0, 0, 1, 0, 0}},
        {"007,-0", 3, 3, {7, 0, 0}},
        // Numbers beyond 32 bits stop at the nearest limit.
        {"2147483647,2147483648,-2147483648,-2147483649", 5, 5, {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 0}},
        {"99999999999999999999999,-99999999999999999999999", 3, 3, {INT32_MAX, INT32_MIN, 0}},
        // A NUL byte ends the number of its entry, not the list.
        {std::string("1\0" "2,3", 5), 3, 3, {1, 3, 0}},
        {std::string("1,\0,3", 5), 5, 4, {1, 0, 3, 0, U}},
        {std::string("\0" "9,4", 4), 3, 3, {0, 4, 0}},
        {std::string(",\0", 2), 2, 3, {U, U}},
    };
    for (const Case& c : cases) {
        long needed = 0;
        EXPECT_EQ(Split(c.list, c.count, needed), c.values) << "'" << c.list << "' count " << c.count;
        EXPECT_EQ(needed, c.needed) << "'" << c.list << "'";
    }
}

TEST(SepalateList, TooSmallACountWritesNothing) {
    for (long count : {0L, -1L, -100L}) {
        EXPECT_EQ(CPtrMisc::SepalateList(CString("1,2"), count, nullptr), 3) << count;
    }
}

TEST(SepalateList, LongListKeepsOrder) {
    std::string list;
    const long n = 100000;
    // The values run -7, -4, -1, 2 and so on and are never 0, so the closing zero can't be
    // mistaken for one of them.
    for (long i = 0; i < n; ++i) list += (i ? "," : "") + std::to_string(i * 3 - 7);
    long needed = 0;
    const std::vector<long> values = Split(list, n + 1, needed);
    ASSERT_EQ(needed, n + 1);
    for (long i = 0; i < n; ++i) ASSERT_EQ(values[static_cast<size_t>(i)], i * 3 - 7) << i;
    EXPECT_EQ(values.back(), 0);
}

}  // namespace
