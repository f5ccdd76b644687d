// The exported automation-string functions, for callers of ConvertToBinary.
#include "tolvaric/AutomationString.h"

#include "platform/AutomationString.h"

namespace tolvaric {

unsigned short* AllocAutomationString(const unsigned short* chars, unsigned int count) {
    return platform::AllocAutomationString(chars, count);
}

// The size counts bytes here, where AllocAutomationString counts 16-bit characters.
unsigned short* AllocAutomationBytes(const char* bytes, unsigned int byteCount) {
    return platform::AllocAutomationBytes(bytes, byteCount);
}

// The length is in bytes, not characters: ConvertToBinary halves it before narrowing, so 6 means
// three 16-bit characters.
unsigned int AutomationStringByteLength(const unsigned short* text) {
    return platform::AutomationStringByteLength(text);
}

void FreeAutomationString(unsigned short* text) { platform::FreeAutomationString(text); }

}  // namespace tolvaric
