// The object itself and loading: split, validation, and replacing all three
// members or none.
#include "tolvaric/PtrTransBitmap.h"

#include <cstdint>
#include <utility>

#include "base/BmpLayout.h"
#include "base/LittleEndian.h"
#include "bitmap/FileRead.h"
#include "bitmap/LoadRules.h"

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
    // A failed read returns here, before any member is touched, so the bitmap loaded earlier stays
    // in place.
    if (result != OPOS_SUCCESS) return result;
    // The length goes along explicitly because image bytes may contain zeros, which would end a
    // plain C string early.
    return SetBitmap(data.GetString(), data.GetLength(), extended);
}

long CPtrTransBitmap::ReadFile(const char* fileName, CString& data, long& extended) {
    extended = 0;
    return bmp::FileReadCode(platform::ReadWholeFile(fileName, data), extended);
}

// Works on local strings and moves them into the members only once every check has passed.
// Whichever rule refuses the image, the caller gets the same code pair; diagnostics::CheckLoad
// runs the same rules and keeps the reason.
long CPtrTransBitmap::SetBitmap(const char* data, long length, long& extended) {
    extended = 0;
    CString fileHeader, info, bitData;
    long result = SeparateData(data, length, fileHeader, info, bitData);
    // The split has to succeed first: after a refusal these strings are still empty, and the
    // checks read fixed offsets without testing the size.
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
    if (load::CheckSplit(data, length).refusal != load::Refusal::None) return OPOS_E_EXTENDED;
    // The checks hold 14 < bfOffBits < length.
    const int offBits = static_cast<int>(le::ReadU32(reinterpret_cast<const unsigned char*>(data) + bmp::kOffOffBits));
    fileHeader = CString(data, bmp::kFileHeaderSize);
    // With bfOffBits 62 and length 1000, the parts are 14, 48 and 938 bytes.
    info = CString(data + bmp::kFileHeaderSize, offBits - bmp::kFileHeaderSize);
    // The cast cannot overflow, since CheckSplit refuses lengths above INT32_MAX - 1.
    bitData = CString(data + offBits, static_cast<int>(length - offBits));
    return OPOS_SUCCESS;
}

long CPtrTransBitmap::CheckFileHeader(const char* fileHeader, long length) {
    return load::CheckFileHeader(fileHeader, length).refusal == load::Refusal::None ? OPOS_SUCCESS : OPOS_E_EXTENDED;
}

// Takes no length, so it relies on CheckSplit having shown that the header size given in the block
// fits inside it.
long CPtrTransBitmap::CheckInfo(const char* info) {
    return load::CheckInfo(info).refusal == load::Refusal::None ? OPOS_SUCCESS : OPOS_E_EXTENDED;
}
