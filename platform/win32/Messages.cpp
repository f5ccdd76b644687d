/*
 * Moves messages between the thread's Windows queue and the Message struct, and wraps the system's
 * waits, tick count and thread id. TakeMessage removes and copies one; TranslateTaken and
 * DispatchTaken rebuild an MSG from that copy.
 */
#include "platform/Messages.h"

#include <windows.h>

namespace tolvaric {
namespace platform {

namespace {

MSG ToSystem(const Message& m) {
    MSG msg{};
    msg.hwnd = static_cast<HWND>(m.window);
    msg.message = m.number;
    msg.wParam = static_cast<WPARAM>(m.wParam);
    msg.lParam = static_cast<LPARAM>(m.lParam);
    msg.time = m.time;
    msg.pt.x = m.x;
    msg.pt.y = m.y;
    return msg;
}

}  // namespace

// Returns at once, with message unchanged, when nothing matches; first and last both 0 let every
// number through.
bool TakeMessage(unsigned int first, unsigned int last, Message& message) {
    MSG msg;
    // No window: messages for any window of this thread and for the thread itself.
    if (!PeekMessageA(&msg, nullptr, first, last, PM_REMOVE)) return false;
    message.window = msg.hwnd;
    message.number = msg.message;
    message.wParam = static_cast<std::uintptr_t>(msg.wParam);
    message.lParam = static_cast<std::intptr_t>(msg.lParam);
    message.time = msg.time;
    message.x = msg.pt.x;
    message.y = msg.pt.y;
    return true;
}

void TranslateTaken(const Message& message) {
    const MSG msg = ToSystem(message);
    // A character message made from a key press is posted to the queue, so a later TakeMessage
    // collects it.
    TranslateMessage(&msg);
}

void DispatchTaken(const Message& message) {
    const MSG msg = ToSystem(message);
    DispatchMessageA(&msg);
}

void SleepFor(std::uint32_t milliseconds) { Sleep(milliseconds); }

std::uint32_t WaitFor(void* handle, std::uint32_t milliseconds) {
    return WaitForSingleObject(static_cast<HANDLE>(handle), milliseconds);
}

// Wraps to 0 after about 49.7 days; unsigned subtraction still gives the elapsed time, as 5 -
// 0xFFFFFFFB = 10.
std::uint32_t TickCount() { return GetTickCount(); }
std::uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

}  // namespace platform
}  // namespace tolvaric
