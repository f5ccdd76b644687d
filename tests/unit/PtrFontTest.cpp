/*
 * Checks that a CPtrFont gives back the pair of records it was given, after construction, SetInfo,
 * copying and assignment, and with several threads sharing one object. Font makes a record of six
 * consecutive numbers from a base, so one base stands for a whole record and a field out of place
 * shows. Read fetches both records through GetInfo, and Holds compares them with the expected
 * pair. The threaded test ties the two together by a fixed distance of 1000000 between their
 * bases.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tolvaric/PtrFont.h"

namespace {

PTR_FONT Font(long base) { return PTR_FONT{base, base + 1, base + 2, base + 3, base + 4, base + 5}; }

bool Same(const PTR_FONT& a, const PTR_FONT& b) {
    return a.lValue1 == b.lValue1 && a.lValue2 == b.lValue2 && a.lValue3 == b.lValue3 &&
           a.lValue4 == b.lValue4 && a.lValue5 == b.lValue5 && a.lValue6 == b.lValue6;
}

struct Pair { PTR_FONT first, second; };

Pair Read(CPtrFont& font) {
    // Both records start at -99, a base no test stores, so one that GetInfo failed to fill would
    // not pass for a result.
    Pair p{Font(-99), Font(-99)};
    font.GetInfo(&p.first, &p.second);
    return p;
}

::testing::AssertionResult Holds(CPtrFont& font, const PTR_FONT& first, const PTR_FONT& second) {
    const Pair p = Read(font);
    if (Same(p.first, first) && Same(p.second, second)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "first starts " << p.first.lValue1 << ", second starts " << p.second.lValue1;
}

TEST(PtrFont, DefaultRecordsAreAllOnesButTheFourthField) {
    CPtrFont font;
    const PTR_FONT expected{1, 1, 1, 0, 1, 1};
    EXPECT_TRUE(Holds(font, expected, expected));
}

TEST(PtrFont, KeepsTheRecordsItIsGiven) {
    CPtrFont font(Font(10), Font(20));
    EXPECT_TRUE(Holds(font, Font(10), Font(20)));
    font.SetInfo(Font(-30), Font(40));
    EXPECT_TRUE(Holds(font, Font(-30), Font(40)));
}

TEST(PtrFont, CopiesAreIndependent) {
    CPtrFont source(Font(1), Font(2));
    CPtrFont copied(source);
    CPtrFont assigned;
    assigned = source;
    EXPECT_TRUE(Holds(copied, Font(1), Font(2)));
    EXPECT_TRUE(Holds(assigned, Font(1), Font(2)));

    source.SetInfo(Font(5), Font(6));
    copied.SetInfo(Font(7), Font(8));
    EXPECT_TRUE(Holds(source, Font(5), Font(6)));
    EXPECT_TRUE(Holds(copied, Font(7), Font(8)));
    EXPECT_TRUE(Holds(assigned, Font(1), Font(2)));

    const CPtrFont constant(Font(3), Font(4));
    assigned = constant;
    EXPECT_TRUE(Holds(assigned, Font(3), Font(4)));

    CPtrFont& self = assigned;
    // Assigning the object to itself must leave both records as they were.
    assigned = self;
    EXPECT_TRUE(Holds(assigned, Font(3), Font(4)));
}

TEST(PtrFont, DestroysThroughTheClassPointer) {
    CPtrFont* font = new CPtrFont(Font(1), Font(2));
    EXPECT_TRUE(Holds(*font, Font(1), Font(2)));
    delete font;
}

// Writers set pairs whose two records belong together; readers, copies and
// assignments must never see one record of one pair with the other of
// another.
TEST(PtrFontThread, ConcurrentSetAndGetNeverMixPairs) {
    CPtrFont shared(Font(0), Font(1000000));
    std::atomic<bool> mixed{false};
    constexpr int kWriters = 3, kReaders = 3, kRounds = 20000;
    // The first field gives the base for all twelve numbers: with 100006 the first record must run
    // to 100011 and the second from 1100006 to 1100011.
    auto matches = [](const Pair& p) {
        const long k = p.first.lValue1;
        return Same(p.first, Font(k)) && Same(p.second, Font(k + 1000000));
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&shared, w] {
            for (int i = 0; i < kRounds; ++i) {
                // Steps of 6 keep one writer's successive records from sharing a number. First
                // records stay below 420000, so none can pass for a second one.
                const long k = (w + 1) * 100000L + i * 6L;
                shared.SetInfo(Font(k), Font(k + 1000000));
            }
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&, r] {
            CPtrFont assigned;
            for (int i = 0; i < kRounds; ++i) {
                if (!matches(Read(shared))) mixed = true;
                // Each reader copies and assigns in one round of eight, 2500 times in all, and
                // each in a different round.
                if (i % 8 == r) {
                    CPtrFont copied(shared);
                    assigned = shared;
                    if (!matches(Read(copied)) || !matches(Read(assigned))) mixed = true;
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(mixed.load());
}

}  // namespace
