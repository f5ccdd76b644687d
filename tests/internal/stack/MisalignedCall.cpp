// Built with -mpreferred-stack-boundary=2 (this file keeps the stack only
// 4-byte aligned) and with frame pointers, so that the alloca moves the
// stack by exactly its size and the probe can read where a call starts.
#include "MisalignedCall.h"

namespace testing_support {

namespace {

// The stack address of the call to this function, modulo 16: the frame
// pointer sits below the return address and the saved frame pointer.
__attribute__((noinline)) uintptr_t CallSite(void*) {
    return (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) + 8) % 16;
}

}  // namespace

uintptr_t CallMisaligned(unsigned offset, void (*fn)(void*), void* arg) {
    volatile char* pad = static_cast<volatile char*>(__builtin_alloca(offset));
    pad[0] = 0;
    // Both calls pass one argument the same way, so they start at the same place.
    const uintptr_t at = CallSite(arg);
    fn(arg);
    return at;
}

}  // namespace testing_support
