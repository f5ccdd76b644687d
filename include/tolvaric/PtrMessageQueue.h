// Wait results and times for CPtrMisc::SleepWPM and WaitForSingleObjectWPM,
// and, outside Windows, the library's own per-thread message queue and
// event objects that those waits pump and accept.
//
// On Windows only the constants are declared: callers there post with the
// system's own calls and pass the system's handles.
#ifndef TOLVARIC_PTRMESSAGEQUEUE_H
#define TOLVARIC_PTRMESSAGEQUEUE_H

#include <cstdint>

#include "tolvaric/Export.h"

// The same values as the system's wait constants, under names that cannot
// collide with its macros. The C header has them as macros of the same
// values; included first, it gives them.
#ifndef TOLVARIC_WAIT_TIMEOUT
constexpr unsigned long TOLVARIC_WAIT_OBJECT_0 = 0;
constexpr unsigned long TOLVARIC_WAIT_TIMEOUT = 258;
constexpr unsigned long TOLVARIC_WAIT_FAILED = 0xFFFFFFFFul;
constexpr unsigned long TOLVARIC_INFINITE = 0xFFFFFFFFul;
#endif

#if !TOLVARIC_WIN32
namespace tolvaric {

// Called on the thread that owns the queue, for each message that a wait or
// CPtrMisc::ProcessMessage dispatches there.
using MessageHandler = void (*)(void* context, unsigned int message, std::uintptr_t wParam,
                                std::intptr_t lParam);

// The calling thread's id, the one to pass to the waits as their thread id.
// A thread has a queue from its first call to any function here or to a
// pumping wait until it ends; ids are never 0 and are not reused.
TOLVARIC_API unsigned long CurrentThreadId();

// Appends a message to the queue of the thread `threadId`; safe from any
// thread. Returns 0 when that thread has no queue (never had one, or has
// ended) or when its queue already holds 10000 messages; non-zero otherwise.
TOLVARIC_API int PostMessageToThread(unsigned long threadId, unsigned int message,
                                     std::uintptr_t wParam, std::intptr_t lParam);

// Sets the calling thread's handler (null: dispatched messages are dropped).
TOLVARIC_API void SetMessageHandler(MessageHandler handler, void* context);

// An event object for WaitForSingleObjectWPM. A manual-reset event stays set
// until reset; an automatic-reset one is reset by the wait that it ends.
// Waiting on a closed or unknown handle gives TOLVARIC_WAIT_FAILED.
TOLVARIC_API void* CreateWaitEvent(int manualReset, int initiallySet);
// Each returns 0 when the handle is not an open event, non-zero otherwise.
TOLVARIC_API int SetWaitEvent(void* event);
TOLVARIC_API int ResetWaitEvent(void* event);
TOLVARIC_API int CloseWaitEvent(void* event);

}  // namespace tolvaric
#endif

#endif
