// Automation strings for callers of CPtrMisc::ConvertToBinary: a 32-bit
// byte count in front of 16-bit characters, the pointer at the characters,
// a 16-bit zero after them.
//
// In the Windows build these are the system's own strings (made and freed
// by the system allocator, interchangeable with SysAllocString* and
// SysFreeString). Elsewhere the library makes them itself, and converts them
// to narrow text one byte per character: 0x0000 to 0x00FF as that byte,
// every other character as "?".
#ifndef TOLVARIC_AUTOMATIONSTRING_H
#define TOLVARIC_AUTOMATIONSTRING_H

#include "tolvaric/Export.h"

namespace tolvaric {

// A new string of `count` characters copied from `chars` (zeros when
// `chars` is null); null when it cannot be made.
TOLVARIC_API unsigned short* AllocAutomationString(const unsigned short* chars, unsigned int count);

// A new string that records `byteCount` bytes copied from `bytes` (zeros
// when null), NUL bytes included; pass it to the byte form of
// ConvertToBinary as `reinterpret_cast<const char*>(string)`.
TOLVARIC_API unsigned short* AllocAutomationBytes(const char* bytes, unsigned int byteCount);

// The byte count that the string records; 0 for null.
TOLVARIC_API unsigned int AutomationStringByteLength(const unsigned short* text);

// Frees a string made by either function above; null is ignored.
TOLVARIC_API void FreeAutomationString(unsigned short* text);

}  // namespace tolvaric

#endif
