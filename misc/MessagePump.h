// Internal, not part of the exported interface: the logic of CPtrMisc's
// message-pumping waits, written once over a platform type so that tests can
// run it against a scripted queue and a clock they move themselves.
//
// The platform type provides:
//   typename Message, with an `unsigned int number`
//   bool Take(unsigned int first, unsigned int last, Message&)  removes the next
//       message numbered first..last of the calling thread; never given 0, 0
//   void Translate(const Message&), void Dispatch(const Message&)
//   void Sleep(std::uint32_t ms)
//   std::uint32_t Wait(void* handle, std::uint32_t ms)
//   std::uint32_t TickCount()        milliseconds, wrapping at 32 bits
//   std::uint32_t CurrentThreadId()
#ifndef TOLVARIC_MISC_MESSAGEPUMP_H
#define TOLVARIC_MISC_MESSAGEPUMP_H

#include <algorithm>
#include <cstdint>

#include "tolvaric/PtrMessageQueue.h"

namespace tolvaric {
namespace pump {

constexpr std::uint32_t kSliceMs = 20;

// Keyboard and mouse input, by number: the platform headers' *LAST values
// vary, these bounds do not.
constexpr unsigned int kInputFirstLow = 0x00A0;   // non-client mouse
constexpr unsigned int kInputFirstHigh = 0x0108;  // through the keyboard messages
constexpr unsigned int kInputSecondLow = 0x0200;  // client-area mouse
constexpr unsigned int kInputSecondHigh = 0x0209;

inline bool IsInput(unsigned int number) {
    return (number >= kInputFirstLow && number <= kInputFirstHigh) ||
           (number >= kInputSecondLow && number <= kInputSecondHigh);
}

// Times are 32-bit milliseconds. A longer time (possible where long has 64
// bits) means no end rather than its low bits.
inline std::uint32_t ClampTime(unsigned long time) {
    return static_cast<std::uint32_t>(std::min<unsigned long long>(time, TOLVARIC_INFINITE));
}

template <class Platform>
void ProcessMessage(Platform& platform, unsigned int firstMessage, unsigned int lastMessage,
                    int discard, int allMessages, int discard2) {
    const bool discarding = discard != 0 || discard2 != 0;
    typename Platform::Message message;

    // 0 and 0 take nothing here; the platform would read them as "all".
    if (firstMessage != 0 || lastMessage != 0) {
        bool taken = platform.Take(firstMessage, lastMessage, message);
        while (taken) {
            if (!(discarding && IsInput(message.number))) {
                platform.Translate(message);
                platform.Dispatch(message);
            }
            if (!allMessages) break;
            taken = platform.Take(firstMessage, lastMessage, message);
        }
    }

    if (!discarding) return;
    for (;;) {
        const bool removed = platform.Take(kInputFirstLow, kInputFirstHigh, message) ||
                             platform.Take(kInputSecondLow, kInputSecondHigh, message);
        if (!removed || !allMessages) return;
    }
}

// True when the call may pump: on the thread named, with something to take
// or to drop. Otherwise the waits are plain ones.
template <class Platform>
bool Pumps(Platform& platform, unsigned int firstMessage, unsigned int lastMessage, int discard,
           unsigned long threadId, int discard2) {
    if (threadId != static_cast<unsigned long>(platform.CurrentThreadId())) return false;
    return firstMessage != 0 || lastMessage != 0 || discard != 0 || discard2 != 0;
}

template <class Platform>
void SleepWPM(Platform& platform, unsigned long time, unsigned int firstMessage,
              unsigned int lastMessage, int discard, unsigned long threadId, int allMessages,
              int discard2) {
    const std::uint32_t total = ClampTime(time);
    if (!Pumps(platform, firstMessage, lastMessage, discard, threadId, discard2)) {
        platform.Sleep(total);
        return;
    }
    const std::uint32_t start = platform.TickCount();
    const std::uint32_t slice = std::min(kSliceMs, total);
    std::uint32_t elapsed;
    do {
        ProcessMessage(platform, firstMessage, lastMessage, discard, allMessages, discard2);
        platform.Sleep(slice);
        // Unsigned 32-bit difference: right across the counter's wrap.
        elapsed = static_cast<std::uint32_t>(platform.TickCount() - start);
    } while (elapsed <= total);
}

template <class Platform>
std::uint32_t WaitForSingleObjectWPM(Platform& platform, void* handle, unsigned long time,
                                     unsigned int firstMessage, unsigned int lastMessage,
                                     int discard, unsigned long threadId, int allMessages,
                                     int discard2) {
    const std::uint32_t total = ClampTime(time);
    if (!Pumps(platform, firstMessage, lastMessage, discard, threadId, discard2)) {
        return platform.Wait(handle, total);
    }
    const std::uint32_t start = platform.TickCount();
    const std::uint32_t slice = std::min(kSliceMs, total);
    std::uint32_t elapsed;
    do {
        ProcessMessage(platform, firstMessage, lastMessage, discard, allMessages, discard2);
        const std::uint32_t result = platform.Wait(handle, slice);
        if (result != TOLVARIC_WAIT_TIMEOUT) return result;
        elapsed = static_cast<std::uint32_t>(platform.TickCount() - start);
    } while (elapsed <= total);
    return static_cast<std::uint32_t>(TOLVARIC_WAIT_TIMEOUT);
}

}  // namespace pump
}  // namespace tolvaric

#endif
