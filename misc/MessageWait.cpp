// CPtrMisc's message-pumping waits, bound to the platform's queue and clock.
#include "misc/MessagePump.h"
#include "platform/Messages.h"
#include "tolvaric/PtrMisc.h"

namespace {

// Stateless: each call goes straight to the platform.
struct SystemPlatform {
    using Message = tolvaric::platform::Message;
    // Takes the message off the queue, so input the pump then drops is gone for good.
    bool Take(unsigned int first, unsigned int last, Message& message) {
        return tolvaric::platform::TakeMessage(first, last, message);
    }
    void Translate(const Message& message) { tolvaric::platform::TranslateTaken(message); }
    void Dispatch(const Message& message) { tolvaric::platform::DispatchTaken(message); }
    void Sleep(std::uint32_t ms) { tolvaric::platform::SleepFor(ms); }
    // Any result but TOLVARIC_WAIT_TIMEOUT ends a pumped wait and goes to the caller.
    std::uint32_t Wait(void* handle, std::uint32_t ms) { return tolvaric::platform::WaitFor(handle, ms); }
    // The pump subtracts in 32 bits, so from 0xFFFFFFF0 to 0x10 counts as 32 ms.
    std::uint32_t TickCount() { return tolvaric::platform::TickCount(); }
    std::uint32_t CurrentThreadId() { return tolvaric::platform::CurrentThreadId(); }
};

}  // namespace

// When it pumps, a time of 50 goes in 20 ms sleeps, each after a round of messages, and ends near
// 60, once more than 50 has elapsed.
void CPtrMisc::SleepWPM(unsigned long time, unsigned int firstMessage, unsigned int lastMessage,
                        int discard, unsigned long threadId, int allMessages, int discard2) {
    SystemPlatform platform;
    tolvaric::pump::SleepWPM(platform, time, firstMessage, lastMessage, discard, threadId, allMessages,
                             discard2);
}

// When it pumps, messages are handled before each look at the handle, so one round runs even if
// the handle is already signalled.
unsigned long CPtrMisc::WaitForSingleObjectWPM(void* handle, unsigned long time,
                                               unsigned int firstMessage, unsigned int lastMessage,
                                               int discard, unsigned long threadId, int allMessages,
                                               int discard2) {
    SystemPlatform platform;
    return tolvaric::pump::WaitForSingleObjectWPM(platform, handle, time, firstMessage, lastMessage,
                                                  discard, threadId, allMessages, discard2);
}

// Checks no thread id, unlike the waits. With allMessages zero it takes at most one message from
// the range, then at most one input message if discarding.
void CPtrMisc::ProcessMessage(unsigned int firstMessage, unsigned int lastMessage, int discard,
                              int allMessages, int discard2) {
    SystemPlatform platform;
    tolvaric::pump::ProcessMessage(platform, firstMessage, lastMessage, discard, allMessages, discard2);
}
