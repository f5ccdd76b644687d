// Internal: automation strings (a 32-bit byte count in front of 16-bit
// characters, the pointer at the characters) and their narrow conversion.
#ifndef TOLVARIC_PLATFORM_AUTOMATIONSTRING_H
#define TOLVARIC_PLATFORM_AUTOMATIONSTRING_H

namespace tolvaric {
namespace platform {

// The byte count recorded in front of the string; 0 for null.
unsigned int AutomationStringByteLength(const void* text);

// Converts `count` 16-bit characters to the system's narrow code page,
// writing at most `capacity` bytes. Returns the bytes written, 0 on failure
// (a count of 0 included).
int NarrowFromWide(const unsigned short* chars, int count, char* out, int capacity);

// A new string of `count` characters copied from `chars` (zeros when null);
// null when it cannot be made.
unsigned short* AllocAutomationString(const unsigned short* chars, unsigned int count);
// A new string that records `byteCount` bytes copied from `bytes` (zeros
// when null); null when it cannot be made.
unsigned short* AllocAutomationBytes(const char* bytes, unsigned int byteCount);
// Frees a string from either allocator; null is ignored.
void FreeAutomationString(unsigned short* text);

}  // namespace platform
}  // namespace tolvaric

#endif
