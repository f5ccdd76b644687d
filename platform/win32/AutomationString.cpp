/*
 * Makes, measures and frees the system's length-prefixed strings, and converts 16-bit text to the
 * ANSI code page. What the two Alloc functions return goes back through FreeAutomationString.
 */
#include "platform/AutomationString.h"

#include <windows.h>
#include <oleauto.h>

#include <cstring>

namespace tolvaric {
namespace platform {

unsigned int AutomationStringByteLength(const void* text) {
    return SysStringByteLen(static_cast<BSTR>(const_cast<void*>(text)));
}

int NarrowFromWide(const unsigned short* chars, int count, char* out, int capacity) {
    // The system call reads a count of -1 as null-terminated text and a capacity of 0 as a request
    // for the needed size; neither gets through.
    if (count <= 0 || capacity <= 0) return 0;
    static_assert(sizeof(WCHAR) == sizeof(unsigned short), "16-bit characters");
    return WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWCH>(chars), count, out, capacity, nullptr,
                               nullptr);
}

// Without a source the system leaves the characters unset; ours are zeros.
unsigned short* AllocAutomationString(const unsigned short* chars, unsigned int count) {
    BSTR s = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(chars), count);
    // The count is in characters, so 3 clears 6 bytes; the terminator after them is already
    // written.
    if (s && !chars) std::memset(s, 0, static_cast<size_t>(count) * sizeof(OLECHAR));
    return reinterpret_cast<unsigned short*>(s);
}

unsigned short* AllocAutomationBytes(const char* bytes, unsigned int byteCount) {
    BSTR s = SysAllocStringByteLen(bytes, byteCount);
    if (s && !bytes) std::memset(s, 0, byteCount);
    return reinterpret_cast<unsigned short*>(s);
}

void FreeAutomationString(unsigned short* text) { SysFreeString(reinterpret_cast<BSTR>(text)); }

}  // namespace platform
}  // namespace tolvaric
