#include "platform/AutomationString.h"

#include <windows.h>
#include <oleauto.h>

namespace tolvaric {
namespace platform {

unsigned int AutomationStringByteLength(const void* text) {
    return SysStringByteLen(static_cast<BSTR>(const_cast<void*>(text)));
}

int NarrowFromWide(const unsigned short* chars, int count, char* out, int capacity) {
    if (count <= 0 || capacity <= 0) return 0;
    static_assert(sizeof(WCHAR) == sizeof(unsigned short), "16-bit characters");
    return WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWCH>(chars), count, out, capacity, nullptr,
                               nullptr);
}

unsigned short* AllocAutomationString(const unsigned short* chars, unsigned int count) {
    return reinterpret_cast<unsigned short*>(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(chars), count));
}

unsigned short* AllocAutomationBytes(const char* bytes, unsigned int byteCount) {
    return reinterpret_cast<unsigned short*>(SysAllocStringByteLen(bytes, byteCount));
}

void FreeAutomationString(unsigned short* text) { SysFreeString(reinterpret_cast<BSTR>(text)); }

}  // namespace platform
}  // namespace tolvaric
