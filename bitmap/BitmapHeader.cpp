// Read access to the held image; every accessor stays inside the block it reads.
#include "tolvaric/PtrTransBitmap.h"

#include <cstring>

#include "base/BmpLayout.h"

using namespace tolvaric;

// Answers questions about the held image from its stored blocks. Dimensions and table sizes are
// read from the info block on each call, so no cached copy can go stale, while the header getters
// hand out pointers into the members themselves.
long CPtrTransBitmap::GetWidth() { return bmp::ReadInfo(m_strInfo).width; }

long CPtrTransBitmap::GetHeight() { return bmp::ReadInfo(m_strInfo).height; }

long CPtrTransBitmap::GetBitCount() { return bmp::ReadInfo(m_strInfo).bitCount; }

tagBITMAPFILEHEADER* CPtrTransBitmap::GetFileHeader() {
    if (m_strFileHeader.IsEmpty()) return nullptr;
    return reinterpret_cast<tagBITMAPFILEHEADER*>(m_strFileHeader.GetBuffer());
}

tagBITMAPINFO* CPtrTransBitmap::GetInfo() {
    if (m_strInfo.IsEmpty()) return nullptr;
    return reinterpret_cast<tagBITMAPINFO*>(m_strInfo.GetBuffer());
}

CString CPtrTransBitmap::GetBitData() { return m_strBitData; }

long CPtrTransBitmap::GetColorTable(char* destination) {
    const bmp::InfoView view = bmp::ReadInfo(m_strInfo);
    if (!view.held) return 0;
    const long size = view.tableEntries * view.entrySize;
    // A null destination copies nothing but still gets the size returned, so a caller can ask
    // first and then allocate: 256 entries of 4 bytes need 1024.
    if (destination && size > 0) std::memcpy(destination, m_strInfo.GetString() + view.tableOffset, size);
    return size;
}

long CPtrTransBitmap::GetRGBStructSize() { return bmp::ReadInfo(m_strInfo).entrySize; }
