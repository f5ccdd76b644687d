// The object itself and loading: split, validation, and replacing all three
// members or none.
#include "tolvaric/PtrTransBitmap.h"

#include <cstdint>
#include <utility>

#include "base/BmpLayout.h"
#include "platform/File.h"

using namespace tolvaric;

CPtrTransBitmap::CPtrTransBitmap() = default;

CPtrTransBitmap::CPtrTransBitmap(const CPtrTransBitmap& other)
    : m_strFileHeader(other.m_strFileHeader), m_strInfo(other.m_strInfo), m_strBitData(other.m_strBitData) {}

CPtrTransBitmap::~CPtrTransBitmap() = default;

CPtrTransBitmap& CPtrTransBitmap::operator=(const CPtrTransBitmap& other) {
    m_strFileHeader = other.m_strFileHeader;
    m_strInfo = other.m_strInfo;
    m_strBitData = other.m_strBitData;
    return *this;
}

long CPtrTransBitmap::SetBitmap(const char* fileName, long& extended) {
    extended = 0;
    CString data;
    const long result = ReadFile(fileName, data, extended);
    if (result != OPOS_SUCCESS) return result;
    return SetBitmap(data.GetString(), data.GetLength(), extended);
}

long CPtrTransBitmap::ReadFile(const char* fileName, CString& data, long& extended) {
    extended = 0;
    switch (platform::ReadWholeFile(fileName, data)) {
    case platform::FileReadResult::Ok:
        return OPOS_SUCCESS;
    case platform::FileReadResult::CannotOpen:
        return OPOS_E_NOEXIST;
    case platform::FileReadResult::ShortRead:
        break;
    }
    extended = OPOS_EPTR_BADFORMAT;
    return OPOS_E_EXTENDED;
}

long CPtrTransBitmap::SetBitmap(const char* data, long length, long& extended) {
    extended = 0;
    CString fileHeader, info, bitData;
    long result = SeparateData(data, length, fileHeader, info, bitData);
    if (result == OPOS_SUCCESS) result = CheckFileHeader(fileHeader.GetString(), length);
    if (result == OPOS_SUCCESS) result = CheckInfo(info.GetString());
    if (result != OPOS_SUCCESS) {
        extended = OPOS_EPTR_BADFORMAT;
        return OPOS_E_EXTENDED;
    }
    m_strFileHeader = std::move(fileHeader);
    m_strInfo = std::move(info);
    m_strBitData = std::move(bitData);
    return OPOS_SUCCESS;
}

long CPtrTransBitmap::SeparateData(const char* data, long length, CString& fileHeader, CString& info,
                                   CString& bitData) {
    // A negative length, a missing buffer or one too large for a byte string is no image.
    if (!data || length <= bmp::kFileHeaderSize || length > INT32_MAX - 1) return OPOS_E_EXTENDED;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);

    // bfOffBits is taken unsigned and compared in 64 bits, so that no value
    // can wrap into a split outside the image: 14 < bfOffBits < length.
    const int64_t offBits = le::ReadU32(bytes + bmp::kOffOffBits);
    if (offBits <= bmp::kFileHeaderSize || offBits >= length) return OPOS_E_EXTENDED;

    const int infoLength = static_cast<int>(offBits) - bmp::kFileHeaderSize;
    // The header size and the fields read later must lie inside the block.
    if (infoLength < 4) return OPOS_E_EXTENDED;
    const uint32_t headerSize = le::ReadU32(bytes + bmp::kFileHeaderSize);
    if (headerSize != bmp::kCoreHeaderSize && headerSize < bmp::kMinInfoHeaderSize) return OPOS_E_EXTENDED;
    if (headerSize > static_cast<uint32_t>(infoLength)) return OPOS_E_EXTENDED;

    fileHeader = CString(data, bmp::kFileHeaderSize);
    info = CString(data + bmp::kFileHeaderSize, infoLength);
    bitData = CString(data + offBits, static_cast<int>(length - offBits));
    return OPOS_SUCCESS;
}

long CPtrTransBitmap::CheckFileHeader(const char* fileHeader, long length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(fileHeader);
    if (le::ReadU16(bytes + bmp::kOffType) != bmp::kTypeBM) return OPOS_E_EXTENDED;
    // Compared in 64 bits: a length outside 0 .. 2^32 - 1 never matches.
    if (static_cast<int64_t>(le::ReadU32(bytes + bmp::kOffFileSize)) != static_cast<int64_t>(length))
        return OPOS_E_EXTENDED;
    return OPOS_SUCCESS;
}

long CPtrTransBitmap::CheckInfo(const char* info) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(info);
    const uint32_t headerSize = le::ReadU32(bytes);
    // Run-length and bit-field images are not taken.
    if (headerSize >= 20 && le::ReadU32(bytes + bmp::kOffCompression) != 0) return OPOS_E_EXTENDED;
    return OPOS_SUCCESS;
}
