// The pumping waits against a fake platform: a scripted queue, a clock that
// only sleeps and timed-out waits move, and a log of every call.
#include "misc/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

using tolvaric::pump::ProcessMessage;
using tolvaric::pump::SleepWPM;
using tolvaric::pump::WaitForSingleObjectWPM;

// Tests of ProcessMessage, which makes one pass over the message queue, and of SleepWPM and
// WaitForSingleObjectWPM, which alternate such passes with short sleeps or waits until time runs
// out or, for the wait, a result other than the timeout comes. FakePlatform stands in for the
// system: its queue feeds Take, its Sleep and Wait move the clock that TickCount reads, and its
// log keeps the order of the calls. A test fills the queue and scripts before the call, then
// compares the log, the dispatched numbers or what is left in the queue.
constexpr unsigned int NC = 0x00A0;  // non-client mouse move
constexpr unsigned int KEY = 0x0100;
constexpr unsigned int MOUSE = 0x0200;
constexpr unsigned int QUIT = 0x0012;
constexpr unsigned int USER = 0x0400;
constexpr unsigned long kOwnThread = 7;
// The one wait result here after which pumping goes on; 0, 1, 0x80 and 0xFFFFFFFF end it.
constexpr std::uint32_t kTimeout = 258;

std::string Hex(unsigned int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", n);
    return text;
}

struct FakePlatform {
    struct Message {
        unsigned int number;
    };

    std::deque<unsigned int> queue;
    std::uint32_t now = 1000;
    std::deque<std::uint32_t> ticks;        // read before the clock while any are left
    std::deque<std::uint32_t> waitResults;  // then every wait times out
    std::vector<std::string> log;
    std::vector<unsigned int> dispatched;

    // Both bounds are inclusive and the oldest match is removed, wherever it stands: with USER
    // before KEY, a take of 100-100 gives KEY and leaves USER. Which kind of message goes first
    // therefore depends on the order of the caller's ranges.
    bool Take(unsigned int first, unsigned int last, Message& message) {
        // The system reads 0, 0 as "every message".
        if (first == 0 && last == 0) ADD_FAILURE() << "Take(0, 0)";
        const auto found = std::find_if(queue.begin(), queue.end(),
                                        [&](unsigned int n) { return n >= first && n <= last; });
        // An attempt that finds nothing is logged too, so with a range that is tried once a pass,
        // counting the takes counts the passes.
        const std::string range = "take " + Hex(first) + "-" + Hex(last) + ":";
        if (found == queue.end()) {
            log.push_back(range + "-");
            return false;
        }
        message.number = *found;
        queue.erase(found);
        log.push_back(range + Hex(message.number));
        return true;
    }
    void Translate(const Message& m) { log.push_back("translate " + Hex(m.number)); }
    void Dispatch(const Message& m) {
        log.push_back("dispatch " + Hex(m.number));
        dispatched.push_back(m.number);
    }
    void Sleep(std::uint32_t ms) {
        log.push_back("sleep " + std::to_string(ms));
        now += ms;
    }
    std::uint32_t Wait(void* handle, std::uint32_t ms) {
        EXPECT_EQ(handle, static_cast<void*>(this));
        log.push_back("wait " + std::to_string(ms));
        std::uint32_t result = kTimeout;
        if (!waitResults.empty()) {
            result = waitResults.front();
            waitResults.pop_front();
        }
        // Only a timeout uses up the time; a signal or failure comes back at once. With no script
        // left, this is what lets a timed wait end.
        if (result == kTimeout) now += ms;
        return result;
    }
    std::uint32_t TickCount() {
        // Scripted ticks leave now alone, so a test can hold the time still or let it step
        // regardless of the sleeps.
        if (ticks.empty()) return now;
        const std::uint32_t t = ticks.front();
        ticks.pop_front();
        return t;
    }
    std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(kOwnThread); }

    void* Handle() { return this; }
    size_t Count(const std::string& entry) const { return static_cast<size_t>(std::count(log.begin(), log.end(), entry)); }
    // Counts calls whatever their argument: "sleep" covers every length, where Count wants the
    // whole entry. Equal counts from both show that no other length occurred.
    size_t CountPrefix(const std::string& prefix) const {
        return static_cast<size_t>(std::count_if(log.begin(), log.end(),
                                                 [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
    }
};

using Numbers = std::vector<unsigned int>;
std::vector<unsigned int> Left(const FakePlatform& p) { return {p.queue.begin(), p.queue.end()}; }

struct PassCase {
    const char* name;
    unsigned int first, last;
    int discard, all, discard2;
    Numbers queue, dispatched, left;
};

TEST(MessagePumpTest, OnePassTakesDispatchesDropsAndPurgesAsTheFlagsSay) {
    // A pass tries the range unless both bounds are 0, then with either discard flag purges input;
    // all lifts the limit of one message for each step. Input taken from the range while
    // discarding is dropped, not dispatched. With USER, MOUSE, KEY and discard alone, USER is
    // dispatched and then KEY is purged although MOUSE is older, as keys are purged before mouse
    // input. The rows on bounds show 0xA0, 0x108, 0x200 and 0x209 counting as input, and 0x9F,
    // 0x109, 0x1FF and 0x20A not.
    const PassCase cases[] = {
        {"one message a pass", 1, 0xFFFF, 0, 0, 0, {USER, KEY, MOUSE}, {USER}, {KEY, MOUSE}},
        {"all messages", 1, 0xFFFF, 0, 1, 0, {USER, KEY, MOUSE}, {USER, KEY, MOUSE}, {}},
        {"first number 0 is a range from 0", 0, USER, 0, 1, 0, {USER, QUIT, USER + 1}, {USER, QUIT}, {USER + 1}},
        {"quit in range is dispatched", QUIT, QUIT, 0, 0, 0, {USER, QUIT}, {QUIT}, {USER}},
        // Drops the key, then purges one more input: mouse, as no key is left.
        {"discard one: drop and purge one", 1, 0xFFFF, 1, 0, 0, {KEY, USER, MOUSE}, {}, {USER}},
        {"second discard flag alike", 1, 0xFFFF, 0, 0, 1, {KEY, USER, MOUSE}, {}, {USER}},
        {"discard one: dispatch, then purge one", 1, 0xFFFF, 1, 0, 0, {USER, MOUSE, KEY}, {USER}, {MOUSE}},
        {"discard all: input dropped, rest dispatched", QUIT, USER, 1, 1, 0,
         {NC, USER, KEY, QUIT, MOUSE}, {USER, QUIT}, {}},
        {"input outside the range is purged", USER, USER, 1, 1, 0, {NC, USER, KEY, QUIT, MOUSE}, {USER}, {QUIT}},
        {"input outside the range stays without discard", USER, USER, 0, 1, 0, {KEY, USER, MOUSE}, {USER},
         {KEY, MOUSE}},
        {"0 and 0 with discard: purge first range first", 0, 0, 1, 0, 0, {MOUSE, KEY, USER}, {}, {MOUSE, USER}},
        {"0 and 0 with discard, all: every input purged", 0, 0, 0, 1, 1, {MOUSE, KEY, USER, NC}, {}, {USER}},
        {"0 and 0 without discard: nothing touched", 0, 0, 0, 1, 0, {KEY, USER}, {}, {KEY, USER}},
        {"input range bounds, purged", 0, 0, 1, 1, 0,
         {0x9F, 0xA0, 0x108, 0x109, 0x1FF, 0x200, 0x209, 0x20A}, {}, {0x9F, 0x109, 0x1FF, 0x20A}},
        {"input range bounds, dropped in dispatch", 1, 0xFFFF, 1, 1, 0,
         {0x9F, 0xA0, 0x108, 0x109, 0x1FF, 0x200, 0x209, 0x20A}, {0x9F, 0x109, 0x1FF, 0x20A}, {}},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform p;
        p.queue.assign(c.queue.begin(), c.queue.end());
        ProcessMessage(p, c.first, c.last, c.discard, c.all, c.discard2);
        EXPECT_EQ(p.dispatched, c.dispatched);
        EXPECT_EQ(Left(p), c.left);
        EXPECT_EQ(p.CountPrefix("sleep") + p.CountPrefix("wait"), 0u);
    }
}

TEST(MessagePumpTest, TranslatesBeforeDispatching) {
    FakePlatform p;
    p.queue = {KEY};
    ProcessMessage(p, KEY, KEY, 0, 0, 0);
    // The whole log is compared, as dispatched alone would not show the order.
    EXPECT_EQ(p.log, (std::vector<std::string>{"take 100-100:100", "translate 100", "dispatch 100"}));
}

TEST(MessagePumpTest, PlainWaitWhenNotPumping) {
    struct Case {
        const char* name;
        unsigned long threadId;
        unsigned int first, last;
        int discard, all, discard2;
    };
    std::vector<Case> cases = {
        {"foreign thread, every flag set", kOwnThread + 1, 1, 0xFFFF, 1, 1, 1},
        {"own thread, nothing to take or drop", kOwnThread, 0, 0, 0, 1, 0},
    };
    // Where long has 64 bits, this id is 7 in its low half and so equals the caller's once cut to
    // 32 bits; it must still count as foreign.
    if (sizeof(unsigned long) > 4) {
        // Only the low 32 bits would match the caller.
        cases.push_back({"id above 32 bits", static_cast<unsigned long>(kOwnThread + (1ull << 32)), 1,
                         0xFFFF, 1, 1, 1});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform sleeper;
        // Messages lie ready so that a pass, were there one, would show in the log.
        sleeper.queue = {KEY, USER};
        SleepWPM(sleeper, 500, c.first, c.last, c.discard, c.threadId, c.all, c.discard2);
        EXPECT_EQ(sleeper.log, std::vector<std::string>{"sleep 500"});

        FakePlatform waiter;
        waiter.queue = {KEY, USER};
        waiter.waitResults = {0x80};
        EXPECT_EQ(WaitForSingleObjectWPM(waiter, waiter.Handle(), 500, c.first, c.last, c.discard, c.threadId,
                                         c.all, c.discard2),
                  0x80u);
        EXPECT_EQ(waiter.log, std::vector<std::string>{"wait 500"});
        EXPECT_EQ(Left(waiter), (Numbers{KEY, USER}));
    }
}

TEST(MessagePumpTest, MessagesComeBeforeTheFirstSliceAndAnEqualElapsedTimeGetsOneMore) {
    FakePlatform p;
    p.queue = {USER};
    SleepWPM(p, 20, USER, USER, 0, kOwnThread, 0, 0);
    // After the first 20 ms the elapsed time equals the time and is not past it, so another pass
    // and slice follow; at 40 it ends.
    EXPECT_EQ(p.log, (std::vector<std::string>{"take 400-400:400", "translate 400", "dispatch 400", "sleep 20",
                                               "take 400-400:-", "sleep 20"}));
}

TEST(MessagePumpTest, SlicesUntilTheElapsedTimeExceedsTheTime) {
    struct Case {
        unsigned long time;
        std::uint32_t start;
        size_t slices;
        std::uint32_t slice;
    };
    // A slice is the time or 20 ms, whichever is less, and the wait ends once the elapsed time is
    // past the time. For 99 that is at 100, after five slices; for 100 it takes a sixth, to 120.
    const Case cases[] = {
        {100, 1000, 6, 20},        // elapsed 100 is not past 100
        {99, 1000, 5, 20},
        {101, 1000, 6, 20},
        {20, 1000, 2, 20},
        {15, 1000, 2, 15},         // a shorter time is one slice
        {1, 1000, 2, 1},
        {100, 0xFFFFFFF0u, 6, 20},  // counter wraps during the wait
        {100, 0xFFFFFFFFu, 6, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("time " + std::to_string(c.time) + " from tick " + std::to_string(c.start));
        FakePlatform sleeper;
        // From 0xFFFFFFF0 six slices leave the clock at 104, below the start; the unsigned 32-bit
        // difference still gives 120.
        sleeper.now = c.start;
        SleepWPM(sleeper, c.time, USER, USER, 0, kOwnThread, 0, 0);
        EXPECT_EQ(sleeper.Count("sleep " + std::to_string(c.slice)), c.slices);
        EXPECT_EQ(sleeper.CountPrefix("sleep"), c.slices);
        EXPECT_EQ(sleeper.CountPrefix("take"), c.slices);  // one pass a slice

        FakePlatform waiter;
        waiter.now = c.start;
        EXPECT_EQ(WaitForSingleObjectWPM(waiter, waiter.Handle(), c.time, USER, USER, 0, kOwnThread, 0, 0),
                  kTimeout);
        EXPECT_EQ(waiter.Count("wait " + std::to_string(c.slice)), c.slices);
        EXPECT_EQ(waiter.CountPrefix("wait"), c.slices);
        EXPECT_EQ(waiter.CountPrefix("take"), c.slices);
    }
}

TEST(MessagePumpTest, TimeZeroStillPassesAndSlicesUntilTheCounterMoves) {
    FakePlatform sleeper;
    // Sleep 0 does not move the clock, so without scripted ticks the elapsed time would stay 0 and
    // the loop would not end. The reads after the slices give 0, 0 and 1 elapsed, and only 1 is
    // past 0.
    sleeper.ticks = {5, 5, 5, 6};  // start, then one read after each slice
    sleeper.queue = {USER};
    SleepWPM(sleeper, 0, USER, USER, 0, kOwnThread, 0, 0);
    EXPECT_EQ(sleeper.dispatched, Numbers{USER});
    EXPECT_EQ(sleeper.Count("sleep 0"), 3u);
    EXPECT_EQ(sleeper.CountPrefix("sleep"), 3u);

    FakePlatform waiter;
    waiter.ticks = {5, 5, 5, 6};
    waiter.queue = {USER};
    EXPECT_EQ(WaitForSingleObjectWPM(waiter, waiter.Handle(), 0, USER, USER, 0, kOwnThread, 0, 0), kTimeout);
    EXPECT_EQ(waiter.dispatched, Numbers{USER});
    EXPECT_EQ(waiter.Count("wait 0"), 3u);
}

TEST(MessagePumpTest, AnySignalOrFailureEndsTheWaitAtOnce) {
    // WAIT_OBJECT_0, WAIT_OBJECT_0 + 1, WAIT_ABANDONED, WAIT_FAILED
    for (std::uint32_t result : {0u, 1u, 0x80u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(result);
        FakePlatform already;
        // Two messages, of which a pass without all takes one: the second would go only in a pass
        // after the wait.
        already.queue = {USER, USER};
        already.waitResults = {result};
        EXPECT_EQ(WaitForSingleObjectWPM(already, already.Handle(), 1000, USER, USER, 0, kOwnThread, 0, 0), result);
        EXPECT_EQ(already.CountPrefix("wait"), 1u);
        EXPECT_EQ(already.dispatched, Numbers{USER});  // one pass

        FakePlatform later;
        // Two timeouts use 40 of the 1000 ms, so the third wait is what ends it.
        later.waitResults = {kTimeout, kTimeout, result};
        EXPECT_EQ(WaitForSingleObjectWPM(later, later.Handle(), 1000, USER, USER, 0, kOwnThread, 0, 0), result);
        EXPECT_EQ(later.CountPrefix("wait"), 3u);
    }
}

TEST(MessagePumpTest, InfiniteNeverTimesOut) {
    std::vector<unsigned long> times = {0xFFFFFFFFul};
    // A longer time, where long has room for one, means no end either, not its low bits (5).
    if (sizeof(unsigned long) > 4) times.push_back(static_cast<unsigned long>(0xFFFFFFFFull + 6));
    for (unsigned long time : times) {
        SCOPED_TRACE(time);
        FakePlatform p;
        p.now = 0xFFFFF000u;  // wraps after about 200 slices
        // 300 slices come to 6000 ms, past the 4096 left before the counter wraps, so neither the
        // wrap nor a long elapsed time ends the wait; the 301st result does.
        p.waitResults.assign(300, kTimeout);
        p.waitResults.push_back(0);
        EXPECT_EQ(WaitForSingleObjectWPM(p, p.Handle(), time, USER, USER, 0, kOwnThread, 0, 0), 0u);
        EXPECT_EQ(p.Count("wait 20"), 301u);

        FakePlatform plain;
        plain.waitResults = {0};
        EXPECT_EQ(WaitForSingleObjectWPM(plain, plain.Handle(), time, 0, 0, 0, kOwnThread, 0, 0), 0u);
        // Without pumping, each of the times reaches the platform as the 32-bit infinite value.
        EXPECT_EQ(plain.log, std::vector<std::string>{"wait 4294967295"});
    }
}

TEST(MessagePumpTest, EachSliceRunsAPassWithTheCallersFlags) {
    struct Case {
        const char* name;
        unsigned int first, last;
        int discard, all, discard2;
        Numbers queue, left;
        size_t dispatched;
    };
    // 40 ms: three passes.
    const Case cases[] = {
        {"one message a pass", USER, USER, 0, 0, 0, {USER, USER, USER, USER, USER}, {USER, USER}, 3},
        {"all messages in the first pass", USER, USER, 0, 1, 0, {USER, USER, USER, USER, USER}, {}, 5},
        {"first discard flag alone purges", 0, 0, 1, 0, 0, {KEY, KEY, MOUSE, KEY, USER}, {MOUSE, USER}, 0},
        {"second discard flag alone purges", 0, 0, 0, 0, 1, {KEY, KEY, MOUSE, KEY, USER}, {MOUSE, USER}, 0},
        {"drop or dispatch, then purge", 1, 0xFFFF, 1, 0, 0, {KEY, KEY, USER, KEY, USER}, {}, 2},
    };
    // Passes come at 0, 20 and 40 ms. In the last row the first drops one KEY and purges another,
    // the second dispatches USER and purges the last KEY, and the third dispatches the other USER:
    // two dispatched, none left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform sleeper;
        sleeper.queue.assign(c.queue.begin(), c.queue.end());
        SleepWPM(sleeper, 40, c.first, c.last, c.discard, kOwnThread, c.all, c.discard2);
        EXPECT_EQ(Left(sleeper), c.left);
        EXPECT_EQ(sleeper.dispatched.size(), c.dispatched);

        FakePlatform waiter;
        waiter.queue.assign(c.queue.begin(), c.queue.end());
        WaitForSingleObjectWPM(waiter, waiter.Handle(), 40, c.first, c.last, c.discard, kOwnThread, c.all,
                               c.discard2);
        EXPECT_EQ(Left(waiter), c.left);
        EXPECT_EQ(waiter.dispatched.size(), c.dispatched);
    }
}

}  // namespace
