// Outside Windows: the library's own per-thread message queues and events,
// which the waits pump and accept.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "capi/Entry.h"
#include "tolvaric/PtrMessageQueue.h"

using tolvaric::capi::Guard;

// The C handler is the library's own handler type under C's names.
static_assert(std::is_same<tolvaric_message_handler, tolvaric::MessageHandler>::value,
              "size_t and ptrdiff_t are the pointer-sized integers here");

extern "C" {

TOLVARIC_ENTRY void TOLVARIC_CALL tolvaric_set_message_handler(tolvaric_message_handler handler, void* context) {
    Guard(0, [&] {
        tolvaric::SetMessageHandler(handler, context);
        return 0;
    });
}

TOLVARIC_ENTRY int TOLVARIC_CALL tolvaric_post_message(unsigned long thread_id, unsigned int message, size_t wparam,
                                                      ptrdiff_t lparam) {
    return Guard(0, [&] { return tolvaric::PostMessageToThread(thread_id, message, wparam, lparam); });
}

TOLVARIC_ENTRY void* TOLVARIC_CALL tolvaric_event_new(int manual_reset, int initially_set) {
    return Guard<void*>(nullptr, [&] { return tolvaric::CreateWaitEvent(manual_reset, initially_set); });
}

TOLVARIC_ENTRY int TOLVARIC_CALL tolvaric_event_set(void* event) {
    return Guard(0, [&] { return tolvaric::SetWaitEvent(event); });
}

TOLVARIC_ENTRY int TOLVARIC_CALL tolvaric_event_reset(void* event) {
    return Guard(0, [&] { return tolvaric::ResetWaitEvent(event); });
}

TOLVARIC_ENTRY int TOLVARIC_CALL tolvaric_event_free(void* event) {
    return Guard(0, [&] { return tolvaric::CloseWaitEvent(event); });
}

}  // extern "C"
