// The pumping waits against the real queue: on Windows the system's, with a
// message-only window whose procedure records what is dispatched; elsewhere
// the library's own queue with a recording handler. No assertion depends on
// exact timing: times are checked only as lower bounds.
#include "tolvaric/PtrMessageQueue.h"
#include "tolvaric/PtrMisc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

constexpr unsigned int NC = 0x00A0;     // non-client mouse move
constexpr unsigned int KEY = 0x0100;    // key down (of F5: nothing to translate)
constexpr unsigned int MOUSE = 0x0200;  // mouse move
constexpr unsigned int QUIT = 0x0012;
constexpr unsigned int USER = 0x0400;
constexpr std::uintptr_t kF5 = 0x74;

using Numbers = std::vector<unsigned int>;

struct Dispatched {
    unsigned int number;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

// The calling thread's queue and a recorder of what dispatching delivers.
class RealQueue {
public:
    RealQueue();
    ~RealQueue();
    RealQueue(const RealQueue&) = delete;
    RealQueue& operator=(const RealQueue&) = delete;

    // The id is taken once, in the constructor, so a worker that calls this still gets the id of
    // the thread that built the queue.
    unsigned long ThreadId() const { return threadId_; }
    // Safe from any thread.
    bool Post(unsigned int number, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // Removes what is left in the queue and gives its numbers.
    Numbers Drain();

    Numbers DispatchedNumbers() const {
        Numbers n;
        for (const Dispatched& d : dispatched) n.push_back(d.number);
        return n;
    }

    std::vector<Dispatched> dispatched;
    // Runs after the message has been recorded, on the thread that dispatches it. Left empty, it
    // is skipped, and draining does not call it.
    std::function<void(unsigned int)> onDispatch;

    // While draining_ is set the message goes to the side list alone, so emptying the queue
    // changes neither dispatched nor calls onDispatch. There is no lock: tests read the lists on
    // the thread that pumps.
    void Record(unsigned int number, std::uintptr_t wParam, std::intptr_t lParam) {
        if (draining_) {
            drained_.push_back(number);
            return;
        }
        dispatched.push_back({number, wParam, lParam});
        if (onDispatch) onDispatch(number);
    }

private:
    unsigned long threadId_;
    bool draining_ = false;
    Numbers drained_;
#if defined(_WIN32)
    HWND window_ = nullptr;
#endif
};

#if defined(_WIN32)

// The window's user data is still zero while CreateWindowExA sends its creation messages, and
// those need the default answers or the creation fails. Once the pointer is stored, each message
// is recorded and answered with 0.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* queue = reinterpret_cast<RealQueue*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!queue) return DefWindowProcA(window, message, wParam, lParam);
    queue->Record(message, static_cast<std::uintptr_t>(wParam), static_cast<std::intptr_t>(lParam));
    return 0;
}

// A window belongs to the thread that creates it, so messages posted to this one from any thread
// land in the constructing thread's queue.
RealQueue::RealQueue() : threadId_(GetCurrentThreadId()) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "TolvaricWaitTest";
    RegisterClassA(&windowClass);  // fails harmlessly once registered
    // Message-only: a normal window cannot be created without a display.
    window_ = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    EXPECT_NE(window_, nullptr);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Drain();
}

// The pointer is cleared first so that the messages DestroyWindow sends take the default path and
// do not reach a recorder that is going away.
RealQueue::~RealQueue() {
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    Drain();
}

bool RealQueue::Post(unsigned int number, std::uintptr_t wParam, std::intptr_t lParam) {
    return PostMessageA(window_, number, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)) != 0;
}

// The null window and the 0, 0 range take messages of every number for the whole thread. They are
// removed without being dispatched, so draining_ stays false here.
Numbers RealQueue::Drain() {
    Numbers left;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) left.push_back(msg.message);
    return left;
}

// A manual-reset event stays signalled until Unsignal; an automatic one is reset by the wait it
// satisfies.
void* NewEvent(bool manualReset, bool set) { return CreateEventA(nullptr, manualReset, set, nullptr); }
bool Signal(void* event) { return SetEvent(event) != 0; }
bool Unsignal(void* event) { return ResetEvent(event) != 0; }
bool Close(void* event) { return CloseHandle(event) != 0; }

#else

void RecordingHandler(void* context, unsigned int message, std::uintptr_t wParam, std::intptr_t lParam) {
    static_cast<RealQueue*>(context)->Record(message, wParam, lParam);
}

// The handler has to be set before Drain, which learns what was in the queue only through Record.
RealQueue::RealQueue() : threadId_(tolvaric::CurrentThreadId()) {
    tolvaric::SetMessageHandler(RecordingHandler, this);
    Drain();
}

// The order is the reverse of the constructor's: draining still needs the handler, and afterwards
// none may be left pointing at this object.
RealQueue::~RealQueue() {
    Drain();
    tolvaric::SetMessageHandler(nullptr, nullptr);
}

bool RealQueue::Post(unsigned int number, std::uintptr_t wParam, std::intptr_t lParam) {
    return tolvaric::PostMessageToThread(threadId_, number, wParam, lParam) != 0;
}

Numbers RealQueue::Drain() {
    // The queue has no peek of its own: dispatch everything into a side list.
    draining_ = true;
    drained_.clear();
    // With "all" set and both discard flags clear, input is dispatched like the rest and so
    // reaches drained_ instead of being dropped.
    CPtrMisc::ProcessMessage(1, 0xFFFFFFFFu, 0, 1, 0);
    draining_ = false;
    return drained_;
}

void* NewEvent(bool manualReset, bool set) { return tolvaric::CreateWaitEvent(manualReset, set); }
bool Signal(void* event) { return tolvaric::SetWaitEvent(event) != 0; }
bool Unsignal(void* event) { return tolvaric::ResetWaitEvent(event) != 0; }
bool Close(void* event) { return tolvaric::CloseWaitEvent(event) != 0; }

#endif

// The cast cuts off fractions, so 39.9 ms counts as 39; for a lower bound this errs on the strict
// side.
long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// The system's tick is coarse: a pumping wait may end up to a tick early.
constexpr long long kTickSlack = 20;

// The framework builds a new fixture for each test, so each starts with an empty queue and an
// empty record.
class MessageWaitTest : public ::testing::Test {
protected:
    void PostAll(const Numbers& numbers) {
        // A failed assertion here returns from PostAll only; the calling test goes on. KEY carries
        // F5 so that translation adds no character message to the expected lists.
        for (unsigned int n : numbers) ASSERT_TRUE(queue.Post(n, n == KEY ? kF5 : 0));
    }
    RealQueue queue;
};

TEST_F(MessageWaitTest, ProcessMessageDispatchesDropsAndPurgesAsTheFlagsSay) {
    // The five numbers are ProcessMessage's arguments in order. After the call, dispatched holds
    // what reached the recorder, in order, and left what Drain still finds.
    struct Case {
        const char* name;
        unsigned int first, last;
        int discard, all, discard2;
        Numbers posted, dispatched, left;
    };
    // Input means NC, KEY and MOUSE. In "discard one", KEY is dropped as the one message handled,
    // then MOUSE is purged from behind USER, which stays. In "range excludes input, purged", USER
    // is dispatched, the three input messages go although they are out of range, and QUIT stays.
    // In "first range first", KEY goes before MOUSE although MOUSE was posted earlier.
    const Case cases[] = {
        {"all messages", 1, 0xFFFF, 0, 1, 0, {NC, KEY, MOUSE, USER, QUIT}, {NC, KEY, MOUSE, USER, QUIT}, {}},
        {"one message", 1, 0xFFFF, 0, 0, 0, {NC, KEY, USER}, {NC}, {KEY, USER}},
        {"discard all: input dropped", 1, 0xFFFF, 1, 1, 0, {NC, KEY, USER, MOUSE, QUIT}, {USER, QUIT}, {}},
        {"discard one: drop, purge one more", 1, 0xFFFF, 1, 0, 0, {KEY, USER, MOUSE}, {}, {USER}},
        {"second flag: dispatch, purge one", 1, 0xFFFF, 0, 0, 1, {USER, MOUSE, QUIT}, {USER}, {QUIT}},
        {"range excludes input, stays", USER, USER, 0, 1, 0, {KEY, USER, MOUSE}, {USER}, {KEY, MOUSE}},
        {"range excludes input, purged", USER, USER, 1, 1, 0, {NC, USER, KEY, QUIT, MOUSE}, {USER}, {QUIT}},
        {"quit in range", QUIT, QUIT, 0, 0, 0, {USER, QUIT}, {QUIT}, {USER}},
        {"0 and 0, discard: first range first", 0, 0, 1, 0, 0, {MOUSE, KEY, USER}, {}, {MOUSE, USER}},
        {"0 and 0, discard, all", 0, 0, 0, 1, 1, {MOUSE, KEY, USER, NC, QUIT}, {}, {USER, QUIT}},
        {"0 and 0, no discard", 0, 0, 0, 1, 0, {KEY, USER}, {}, {KEY, USER}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One queue serves all the cases, so the record is cleared here and the Drain below
        // empties the queue for the next one.
        queue.dispatched.clear();
        PostAll(c.posted);
        CPtrMisc::ProcessMessage(c.first, c.last, c.discard, c.all, c.discard2);
        EXPECT_EQ(queue.DispatchedNumbers(), c.dispatched);
        EXPECT_EQ(queue.Drain(), c.left);
    }
}

TEST_F(MessageWaitTest, DispatchDeliversTheParameters) {
    ASSERT_TRUE(queue.Post(USER + 1, 0x1234, -5));
    // USER + 1 is the upper end of the range, so this also shows that the end is included.
    CPtrMisc::ProcessMessage(USER, USER + 1, 0, 0, 0);
    ASSERT_EQ(queue.dispatched.size(), 1u);
    EXPECT_EQ(queue.dispatched[0].number, USER + 1);
    EXPECT_EQ(queue.dispatched[0].wParam, 0x1234u);
    EXPECT_EQ(queue.dispatched[0].lParam, -5);
}

#if defined(_WIN32)
TEST_F(MessageWaitTest, KeysAreTranslatedBeforeDispatch) {
    ASSERT_TRUE(queue.Post(KEY, 'A', 0x001E0001));  // 'A' down, scan code 0x1E
    // Translating the key posts WM_CHAR behind it. The range of KEY alone keeps that message from
    // being dispatched, which leaves it for Drain to find.
    CPtrMisc::ProcessMessage(KEY, KEY, 0, 0, 0);
    EXPECT_EQ(queue.DispatchedNumbers(), Numbers{KEY});
    EXPECT_EQ(queue.Drain(), Numbers{WM_CHAR});
}
#endif

TEST_F(MessageWaitTest, SleepPumpsOnItsOwnThreadForAtLeastTheTime) {
    PostAll({USER, KEY, USER});
    const auto start = std::chrono::steady_clock::now();
    // KEY is outside the range, yet it must be neither dispatched nor left, so the sleep has to
    // purge it while it pumps. With the slack, 40 ms is the least time accepted.
    CPtrMisc::SleepWPM(60, USER, USER, 1, queue.ThreadId(), 1, 0);
    EXPECT_GE(MillisecondsSince(start), 60 - kTickSlack);
    EXPECT_EQ(queue.DispatchedNumbers(), (Numbers{USER, USER}));
    EXPECT_EQ(queue.Drain(), Numbers{});
}

TEST_F(MessageWaitTest, OnAnotherThreadIdTheWaitsTouchNoMessage) {
    PostAll({USER, KEY});
    // Any id other than the caller's will do: it turns pumping off, and the waits only let time
    // pass or watch the object.
    const unsigned long other = queue.ThreadId() + 1;
    const auto start = std::chrono::steady_clock::now();
    CPtrMisc::SleepWPM(30, 1, 0xFFFF, 1, other, 1, 1);
    EXPECT_GE(MillisecondsSince(start), 30 - kTickSlack);

    void* event = NewEvent(true, false);
    EXPECT_EQ(CPtrMisc::WaitForSingleObjectWPM(event, 10, 1, 0xFFFF, 1, other, 1, 1), TOLVARIC_WAIT_TIMEOUT);
    ASSERT_TRUE(Signal(event));
    EXPECT_EQ(CPtrMisc::WaitForSingleObjectWPM(event, 10, 1, 0xFFFF, 1, other, 1, 1), TOLVARIC_WAIT_OBJECT_0);
    Close(event);

    EXPECT_EQ(queue.DispatchedNumbers(), Numbers{});
    EXPECT_EQ(queue.Drain(), (Numbers{USER, KEY}));
}

TEST_F(MessageWaitTest, SignalledObjectEndsTheWaitAfterOnePass) {
    void* event = NewEvent(false, true);
    PostAll({USER, USER});
    // The event is set beforehand, yet one USER is still dispatched. The second stays because this
    // call handles one message a pass and the wait ends after the first.
    EXPECT_EQ(CPtrMisc::WaitForSingleObjectWPM(event, 1000, USER, USER, 0, queue.ThreadId(), 0, 0),
              TOLVARIC_WAIT_OBJECT_0);
    EXPECT_EQ(queue.DispatchedNumbers(), Numbers{USER});
    EXPECT_EQ(queue.Drain(), Numbers{USER});
    // The wait took the automatic event's signal.
    EXPECT_EQ(CPtrMisc::WaitForSingleObjectWPM(event, 0, 0, 0, 0, queue.ThreadId(), 0, 0), TOLVARIC_WAIT_TIMEOUT);
    Close(event);
}

TEST_F(MessageWaitTest, UnsignalledObjectTimesOutAfterAtLeastTheTime) {
    void* event = NewEvent(true, false);
    PostAll({USER});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CPtrMisc::WaitForSingleObjectWPM(event, 50, USER, USER, 0, queue.ThreadId(), 0, 0),
              TOLVARIC_WAIT_TIMEOUT);
    EXPECT_GE(MillisecondsSince(start), 50 - kTickSlack);
    EXPECT_EQ(queue.DispatchedNumbers(), Numbers{USER});
    Close(event);
}

TEST_F(MessageWaitTest, EventsResetAsCreatedAndFailOnceClosed) {
    const unsigned long self = queue.ThreadId();
    void* manual = NewEvent(true, false);
    void* automatic = NewEvent(false, false);
    ASSERT_NE(manual, nullptr);
    ASSERT_NE(automatic, nullptr);
    ASSERT_TRUE(Signal(manual));
    ASSERT_TRUE(Signal(automatic));
    // Two waits succeed on one signal because the event is manual-reset; the automatic one below
    // gives a single success and then times out.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(CPtrMisc::WaitForSingleObjectWPM(manual, 0, 0, 0, 0, self, 0, 0), 0u);
    EXPECT_EQ(CPtrMisc::WaitForSingleObjectWPM(automatic, 0, 0, 0, 0, self, 0, 0), 0u);
    EXPECT_EQ(CPtrMisc::WaitForSingleObjectWPM(automatic, 0, 0, 0, 0, self, 0, 0), TOLVARIC_WAIT_TIMEOUT);
    ASSERT_TRUE(Unsignal(manual));
    EXPECT_EQ(CPtrMisc::WaitForSingleObjectWPM(manual, 0, USER, USER, 0, self, 0, 0), TOLVARIC_WAIT_TIMEOUT);

    ASSERT_TRUE(Close(manual));
    ASSERT_TRUE(Close(automatic));
    // A closed handle and a null one must give the failure code, not a timeout, both with a
    // message range and with 0 and 0.
    for (void* bad : {manual, static_cast<void*>(nullptr)}) {
        EXPECT_EQ(CPtrMisc::WaitForSingleObjectWPM(bad, 1000, USER, USER, 0, self, 0, 0), TOLVARIC_WAIT_FAILED);
        EXPECT_EQ(CPtrMisc::WaitForSingleObjectWPM(bad, 1000, 0, 0, 0, self, 0, 0), TOLVARIC_WAIT_FAILED);
    }
}

TEST_F(MessageWaitTest, ThreadWorkerMessageIsPumpedAndItsHandlerEndsAnEndlessWait) {
    void* event = NewEvent(false, false);
    // Nothing else signals the event, so the endless wait returns only if USER is dispatched
    // during it. The function refers to a local of this test; teardown does not call it.
    queue.onDispatch = [&](unsigned int number) {
        if (number == USER) Signal(event);
    };
    std::thread worker([this] { EXPECT_TRUE(queue.Post(USER)); });
    EXPECT_EQ(CPtrMisc::WaitForSingleObjectWPM(event, TOLVARIC_INFINITE, USER, USER, 0, queue.ThreadId(), 0, 0),
              TOLVARIC_WAIT_OBJECT_0);
    worker.join();
    EXPECT_EQ(queue.DispatchedNumbers(), Numbers{USER});
    Close(event);
}

TEST_F(MessageWaitTest, ThreadWorkerSignalEndsPumpingAndPlainWaits) {
    void* event = NewEvent(false, false);
    // The first id is the caller's and gives a pumping wait, the second a plain one. The automatic
    // event is reset by the first wait, so the second round starts unsignalled; a signal that
    // comes before its wait is kept.
    for (unsigned long threadId : {queue.ThreadId(), queue.ThreadId() + 1}) {
        std::thread worker([event] { EXPECT_TRUE(Signal(event)); });
        EXPECT_EQ(CPtrMisc::WaitForSingleObjectWPM(event, TOLVARIC_INFINITE, 1, 0xFFFF, 1, threadId, 1, 0),
                  TOLVARIC_WAIT_OBJECT_0);
        worker.join();
    }
    Close(event);
}

#if !defined(_WIN32)
TEST_F(MessageWaitTest, ThreadQueuesBelongToTheirThreadAndEndWithIt) {
    unsigned long workerId = 0;
    Numbers workerGot;
    void* ready = NewEvent(true, false);
    void* posted = NewEvent(true, false);
    std::thread worker([&] {
        workerId = tolvaric::CurrentThreadId();
        tolvaric::SetMessageHandler(
            [](void* context, unsigned int message, std::uintptr_t, std::intptr_t) {
                static_cast<Numbers*>(context)->push_back(message);
            },
            &workerGot);
        Signal(ready);
        // The worker's message stays queued during this wait, since 0 and 0 without discard takes
        // nothing; ProcessMessage then delivers it on the worker, whose queue it is.
        CPtrMisc::WaitForSingleObjectWPM(posted, TOLVARIC_INFINITE, 0, 0, 0, 0, 0, 0);
        CPtrMisc::ProcessMessage(1, 0xFFFF, 0, 1, 0);
    });
    // Only after this wait may workerId be read: the worker stores it and sets its handler before
    // it signals.
    CPtrMisc::WaitForSingleObjectWPM(ready, TOLVARIC_INFINITE, 0, 0, 0, 0, 0, 0);
    EXPECT_NE(workerId, queue.ThreadId());
    EXPECT_TRUE(tolvaric::PostMessageToThread(workerId, USER + 7, 0, 0));
    Signal(posted);
    worker.join();
    EXPECT_EQ(workerGot, Numbers{USER + 7});
    EXPECT_EQ(queue.Drain(), Numbers{});
    // The worker's queue went with it.
    EXPECT_FALSE(tolvaric::PostMessageToThread(workerId, USER, 0, 0));
    Close(ready);
    Close(posted);
}

TEST_F(MessageWaitTest, PostingFailsForUnknownThreadsAndFullQueues) {
    EXPECT_FALSE(tolvaric::PostMessageToThread(0, USER, 0, 0));
    // Adding 2^32 leaves the low 32 bits alone, so id 7 becomes 4294967303, and an id cut to 32
    // bits would wrongly match. With a 32-bit long the sum would be the real id again, hence the
    // condition.
    if (sizeof(unsigned long) > 4) {
        EXPECT_FALSE(tolvaric::PostMessageToThread(
            static_cast<unsigned long>(queue.ThreadId() + (1ull << 32)), USER, 0, 0));
    }
    // The queue takes 10000 messages and refuses the next. The limit of 20000 ends the loop even
    // if no post is ever refused.
    int accepted = 0;
    while (accepted < 20000 && queue.Post(USER)) ++accepted;
    EXPECT_EQ(accepted, 10000);
    EXPECT_EQ(queue.Drain().size(), 10000u);
    EXPECT_TRUE(queue.Post(USER));
}

TEST_F(MessageWaitTest, EventCallsOnAClosedHandleFail) {
    // The event is created set, so the failures below come from its being closed and not from its
    // state.
    void* event = NewEvent(true, true);
    ASSERT_TRUE(Close(event));
    EXPECT_FALSE(Signal(event));
    EXPECT_FALSE(Unsignal(event));
    EXPECT_FALSE(Close(event));
    void* next = NewEvent(true, false);
    EXPECT_NE(next, event);  // handles are not reused
    Close(next);
}
#endif

}  // namespace
