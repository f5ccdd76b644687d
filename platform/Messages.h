// Internal: the calling thread's message queue, sleeping, waiting on a
// handle, the millisecond tick and the thread's id, as the message-pumping
// waits use them. Windows passes each call to the system; elsewhere the
// library's own queue and events stand in (tolvaric/PtrMessageQueue.h).
#ifndef TOLVARIC_PLATFORM_MESSAGES_H
#define TOLVARIC_PLATFORM_MESSAGES_H

#include <cstdint>

namespace tolvaric {
namespace platform {

// A message as the queue handed it over, kept whole so that dispatching
// delivers exactly what was taken.
struct Message {
    void* window = nullptr;
    unsigned int number = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::uint32_t time = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Removes the calling thread's next message numbered first..last inclusive,
// without blocking. False when there is none or the call failed. Callers
// never pass 0 and 0: the system reads that as "every message".
bool TakeMessage(unsigned int first, unsigned int last, Message& message);
void TranslateTaken(const Message& message);
void DispatchTaken(const Message& message);

void SleepFor(std::uint32_t milliseconds);  // TOLVARIC_INFINITE: for ever
// TOLVARIC_WAIT_OBJECT_0 when signalled, TOLVARIC_WAIT_TIMEOUT when the time
// ran out, anything else (TOLVARIC_WAIT_FAILED for a bad handle) as the
// system says (tolvaric/PtrMessageQueue.h).
std::uint32_t WaitFor(void* handle, std::uint32_t milliseconds);

std::uint32_t TickCount();  // milliseconds, monotonic, wrapping at 32 bits
std::uint32_t CurrentThreadId();

}  // namespace platform
}  // namespace tolvaric

#endif
