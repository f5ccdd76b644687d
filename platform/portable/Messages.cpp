// The library's own stand-in for a thread message queue and event objects:
// one FIFO queue per thread, found by thread id, and events behind opaque
// handles. This is the platform's state, as the kernel's would be; the
// waits themselves keep none.
#include "platform/Messages.h"

#include "tolvaric/PtrMessageQueue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace tolvaric {
namespace platform {

namespace {

constexpr std::size_t kQueueLimit = 10000;  // as a system queue's posting limit

struct Event {
    bool manualReset;
    bool set;
};

struct Shared {
    std::mutex lock;
    std::condition_variable eventSet;  // one for all events: waiters check their own
    std::unordered_map<std::uint32_t, std::deque<Message>> queues;
    std::unordered_map<std::uintptr_t, Event> events;
    std::uint32_t nextThread = 1;
    std::uintptr_t nextEvent = 1;
};

// Never destroyed: threads may still end, and unregister, after exit has
// destroyed ordinary statics.
Shared& State() {
    static Shared* state = new Shared;
    return *state;
}

// The calling thread's queue lives exactly as long as the thread.
struct ThreadQueue {
    std::uint32_t id;
    MessageHandler handler = nullptr;
    void* context = nullptr;

    ThreadQueue() {
        Shared& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        id = s.nextThread++;
        if (s.nextThread == 0) s.nextThread = 1;
        s.queues[id];
    }
    ~ThreadQueue() {
        Shared& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        s.queues.erase(id);
    }
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;
};

ThreadQueue& Mine() {
    thread_local ThreadQueue queue;
    return queue;
}

std::uintptr_t EventKey(void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

bool TakeMessage(unsigned int first, unsigned int last, Message& message) {
    const std::uint32_t id = Mine().id;
    Shared& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto mine = s.queues.find(id);
    if (mine == s.queues.end()) return false;
    std::deque<Message>& queue = mine->second;
    const auto found = std::find_if(queue.begin(), queue.end(), [&](const Message& m) {
        return m.number >= first && m.number <= last;
    });
    if (found == queue.end()) return false;
    message = *found;
    queue.erase(found);
    return true;
}

// No keyboard reaches this queue, so there is nothing to translate.
void TranslateTaken(const Message&) {}

void DispatchTaken(const Message& message) {
    const ThreadQueue& mine = Mine();
    // Called without the lock: a handler may post or wait in turn.
    if (mine.handler) mine.handler(mine.context, message.number, message.wParam, message.lParam);
}

void SleepFor(std::uint32_t milliseconds) {
    if (milliseconds == TOLVARIC_INFINITE) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint32_t WaitFor(void* handle, std::uint32_t milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    Shared& s = State();
    std::unique_lock<std::mutex> guard(s.lock);
    for (;;) {
        // Looked up again after every wake: the handle may have been closed.
        const auto found = s.events.find(EventKey(handle));
        if (found == s.events.end()) return static_cast<std::uint32_t>(TOLVARIC_WAIT_FAILED);
        if (found->second.set) {
            if (!found->second.manualReset) found->second.set = false;
            return static_cast<std::uint32_t>(TOLVARIC_WAIT_OBJECT_0);
        }
        if (milliseconds == TOLVARIC_INFINITE) {
            s.eventSet.wait(guard);
        } else if (s.eventSet.wait_until(guard, deadline) == std::cv_status::timeout) {
            const auto again = s.events.find(EventKey(handle));
            if (again == s.events.end()) return static_cast<std::uint32_t>(TOLVARIC_WAIT_FAILED);
            if (!again->second.set) return static_cast<std::uint32_t>(TOLVARIC_WAIT_TIMEOUT);
        }
    }
}

std::uint32_t TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Truncation is the wrap at 32 bits.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::uint32_t CurrentThreadId() { return Mine().id; }

}  // namespace platform

unsigned long CurrentThreadId() { return platform::CurrentThreadId(); }

int PostMessageToThread(unsigned long threadId, unsigned int message, std::uintptr_t wParam,
                        std::intptr_t lParam) {
    if (threadId > 0xFFFFFFFFul) return 0;  // no thread has such an id
    platform::Message m;
    m.number = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = platform::TickCount();
    platform::Shared& s = platform::State();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto found = s.queues.find(static_cast<std::uint32_t>(threadId));
    if (found == s.queues.end() || found->second.size() >= platform::kQueueLimit) return 0;
    found->second.push_back(m);
    return 1;
}

void SetMessageHandler(MessageHandler handler, void* context) {
    platform::ThreadQueue& mine = platform::Mine();
    mine.handler = handler;
    mine.context = context;
}

void* CreateWaitEvent(int manualReset, int initiallySet) {
    platform::Shared& s = platform::State();
    std::lock_guard<std::mutex> guard(s.lock);
    const std::uintptr_t key = s.nextEvent++;
    s.events[key] = platform::Event{manualReset != 0, initiallySet != 0};
    return reinterpret_cast<void*>(key);
}

int SetWaitEvent(void* event) {
    platform::Shared& s = platform::State();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto found = s.events.find(platform::EventKey(event));
    if (found == s.events.end()) return 0;
    found->second.set = true;
    s.eventSet.notify_all();
    return 1;
}

int ResetWaitEvent(void* event) {
    platform::Shared& s = platform::State();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto found = s.events.find(platform::EventKey(event));
    if (found == s.events.end()) return 0;
    found->second.set = false;
    return 1;
}

int CloseWaitEvent(void* event) {
    platform::Shared& s = platform::State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.events.erase(platform::EventKey(event)) == 0) return 0;
    s.eventSet.notify_all();  // waiters on it fail rather than sleep on
    return 1;
}

}  // namespace tolvaric
