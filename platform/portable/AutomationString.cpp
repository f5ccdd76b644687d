// Our own automation string, laid out as the Windows one: a 32-bit byte
// count, then the characters (where the pointer points), then a 16-bit zero.
//
// Narrow conversion: one byte per 16-bit character; characters 0x0000 to
// 0x00FF become that byte (so Latin-1 text keeps its bytes), every other
// character, each half of a surrogate pair included, becomes "?".
#include "platform/AutomationString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tolvaric {
namespace platform {

namespace {

constexpr size_t kPrefix = sizeof(std::uint32_t);
// Byte counts stay below what a signed 32-bit length can hold.
constexpr unsigned int kMaxBytes = 0x7FFFFFF0u;

unsigned short* Allocate(const void* source, unsigned int byteCount) {
    if (byteCount > kMaxBytes) return nullptr;
    // Two zero bytes after the data end the characters; one more keeps an
    // odd byte count ending on a whole zero character.
    const size_t total = kPrefix + byteCount + 3;
    auto* block = static_cast<unsigned char*>(std::malloc(total));
    if (!block) return nullptr;
    const std::uint32_t recorded = byteCount;
    std::memcpy(block, &recorded, kPrefix);
    if (source) {
        std::memcpy(block + kPrefix, source, byteCount);
    } else {
        std::memset(block + kPrefix, 0, byteCount);
    }
    std::memset(block + kPrefix + byteCount, 0, 3);
    return reinterpret_cast<unsigned short*>(block + kPrefix);
}

}  // namespace

unsigned int AutomationStringByteLength(const void* text) {
    if (!text) return 0;
    std::uint32_t recorded;
    std::memcpy(&recorded, static_cast<const unsigned char*>(text) - kPrefix, kPrefix);
    return recorded;
}

int NarrowFromWide(const unsigned short* chars, int count, char* out, int capacity) {
    if (!chars || count <= 0 || capacity < count) return 0;
    for (int i = 0; i < count; ++i) {
        const unsigned short c = chars[i];
        out[i] = c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return count;
}

unsigned short* AllocAutomationString(const unsigned short* chars, unsigned int count) {
    if (count > kMaxBytes / 2) return nullptr;
    return Allocate(chars, count * 2);
}

unsigned short* AllocAutomationBytes(const char* bytes, unsigned int byteCount) {
    return Allocate(bytes, byteCount);
}

void FreeAutomationString(unsigned short* text) {
    if (text) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

}  // namespace platform
}  // namespace tolvaric
