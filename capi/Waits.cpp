// The message-pumping waits of CPtrMisc, on both platforms.
#include "capi/Entry.h"
#include "platform/Messages.h"
#include "tolvaric/PtrMisc.h"

using tolvaric::capi::Guard;

extern "C" {

// Hands the waits and message pumping of CPtrMisc to C with their arguments unchanged. Each call
// runs inside Guard, so an exception ends in a fixed answer: 0 for the thread id,
// TOLVARIC_WAIT_FAILED for the wait on a handle, and a plain return for the two calls that give no
// value.
TOLVARIC_ENTRY unsigned long TOLVARIC_CALL tolvaric_thread_id(void) {
    return Guard(0ul, [] { return static_cast<unsigned long>(tolvaric::platform::CurrentThreadId()); });
}

TOLVARIC_ENTRY void TOLVARIC_CALL tolvaric_sleep_wpm(unsigned long time_ms, unsigned int first_message,
                                                    unsigned int last_message, int discard, unsigned long thread_id,
                                                    int all_messages, int discard2) {
    // Guard has to return something, so the lambda gives a 0 that nobody reads.
    Guard(0, [&] {
        CPtrMisc::SleepWPM(time_ms, first_message, last_message, discard, thread_id, all_messages, discard2);
        return 0;
    });
}

TOLVARIC_ENTRY unsigned long TOLVARIC_CALL tolvaric_wait_wpm(void* handle, unsigned long time_ms,
                                                            unsigned int first_message, unsigned int last_message,
                                                            int discard, unsigned long thread_id, int all_messages,
                                                            int discard2) {
    // Guard takes its return type from this first argument, and the result of the wait is
    // converted to that type.
    return Guard(TOLVARIC_WAIT_FAILED, [&] {
        return CPtrMisc::WaitForSingleObjectWPM(handle, time_ms, first_message, last_message, discard, thread_id,
                                                all_messages, discard2);
    });
}

TOLVARIC_ENTRY void TOLVARIC_CALL tolvaric_process_messages(unsigned int first_message, unsigned int last_message,
                                                           int discard, int all_messages, int discard2) {
    Guard(0, [&] {
        CPtrMisc::ProcessMessage(first_message, last_message, discard, all_messages, discard2);
        return 0;
    });
}

}  // extern "C"
