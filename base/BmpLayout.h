// Internal: facts of the BMP layout (field offsets, row stride, colour-table
// sizes) and the reading of a held info block, shared by loading, header
// access, scaling and the conversions. Not part of the exported interface.
#ifndef TOLVARIC_BASE_BMPLAYOUT_H
#define TOLVARIC_BASE_BMPLAYOUT_H

#include <cstdint>

#include "base/LittleEndian.h"
#include "tolvaric/ByteString.h"

namespace tolvaric {
namespace bmp {

constexpr int kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kMinInfoHeaderSize = 16;
constexpr uint16_t kTypeBM = 0x4D42;

// File-header offsets.
constexpr int kOffType = 0;
constexpr int kOffFileSize = 2;
constexpr int kOffOffBits = 10;

// Info-header offsets (the 40-byte layout; the core form differs).
constexpr int kOffWidth = 4;
constexpr int kOffHeight = 8;
constexpr int kOffBitCount = 14;
constexpr int kOffCompression = 16;
constexpr int kOffSizeImage = 20;
constexpr int kOffClrUsed = 32;
// Core-header offsets.
constexpr int kOffCoreWidth = 4;
constexpr int kOffCoreHeight = 6;
constexpr int kOffCoreBitCount = 10;

// The depths of uncompressed rows: 1, 4 and 8 bits index a colour table;
// 16 (5-5-5), 24 and 32 bits hold the colour.
inline bool IsRgbBitCount(long bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Bytes of one stored row as a writer lays it out: whole 32-bit words.
inline uint64_t RowStride(int64_t width, long bitCount) {
    return (static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) + 31) / 32 * 4;
}

// Entries of a full colour table for a depth: 1 << bitCount up to 8 bits,
// none above.
inline int FullTableEntries(long bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 ? 1 << bitCount : 0;
}

// A field of `size` bytes at `offset` of a buffer of `length` bytes; 0 when
// the field does not lie wholly inside it.
inline uint32_t FieldU32(const char* data, int length, int offset) {
    return offset >= 0 && offset <= length - 4
               ? le::ReadU32(reinterpret_cast<const unsigned char*>(data) + offset) : 0;
}
inline uint16_t FieldU16(const char* data, int length, int offset) {
    return offset >= 0 && offset <= length - 2
               ? le::ReadU16(reinterpret_cast<const unsigned char*>(data) + offset) : 0;
}

// What the header fields of an info block say, read without ever leaving
// the block (a field outside it reads as 0). An empty block gives `held`
// false and zeros.
struct InfoView {
    bool held = false;
    bool core = false;          // 12-byte core header
    uint32_t headerSize = 0;
    long width = 0;
    long height = 0;
    long bitCount = 0;
    int entrySize = 0;          // 3 after a core header, 4 otherwise
    long tableOffset = 0;       // where the colour table starts in the block
    long tableEntries = 0;      // entries present, never more than the block holds
};

inline InfoView ReadInfo(const CString& info) {
    InfoView v;
    const int len = info.GetLength();
    if (len == 0) return v;
    const char* p = info.GetString();
    v.held = true;
    v.headerSize = FieldU32(p, len, 0);
    v.core = v.headerSize == kCoreHeaderSize;
    uint64_t entries = 0;
    if (v.core) {
        v.width = FieldU16(p, len, kOffCoreWidth);
        v.height = FieldU16(p, len, kOffCoreHeight);
        v.bitCount = FieldU16(p, len, kOffCoreBitCount);
        v.entrySize = 3;
        if (v.bitCount <= 8) entries = uint64_t{1} << v.bitCount;
    } else {
        v.width = static_cast<int32_t>(FieldU32(p, len, kOffWidth));
        v.height = static_cast<int32_t>(FieldU32(p, len, kOffHeight));
        v.bitCount = FieldU16(p, len, kOffBitCount);
        v.entrySize = 4;
        const uint32_t clrUsed = v.headerSize >= 36 ? FieldU32(p, len, kOffClrUsed) : 0;
        if (clrUsed != 0) {
            entries = clrUsed;
        } else if (v.bitCount <= 8) {
            // Above 8 bits BMP has no table unless biClrUsed names one.
            entries = uint64_t{1} << v.bitCount;
        }
    }
    // Only whole entries that the block holds after its header count.
    const uint64_t available =
        v.headerSize < static_cast<uint64_t>(len) ? (static_cast<uint64_t>(len) - v.headerSize) / v.entrySize : 0;
    if (entries > available) entries = available;
    v.tableOffset = static_cast<long>(v.headerSize < static_cast<uint64_t>(len) ? v.headerSize : len);
    v.tableEntries = static_cast<long>(entries);
    return v;
}

}  // namespace bmp
}  // namespace tolvaric

#endif
