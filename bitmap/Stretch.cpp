// Scaling the held image: the drawing layer draws it at the new size and reads
// it back at the image's own bit depth, with the colour table it writes for
// that depth. The image keeps its header form (core or info, any length);
// the three members are replaced together once every step has worked.
#include "tolvaric/PtrTransBitmap.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "bitmap/BmpLayout.h"
#include "bitmap/Resampler.h"
#include "platform/Drawing.h"

using namespace tolvaric;

namespace {

// A scaled image must still load: SetBitmap takes up to this many bytes.
constexpr uint64_t kMaxImageBytes = INT32_MAX - 1;

// The 40-byte header of a format for the drawing layer, uncompressed.
void WriteFormatHeader(unsigned char* p, int32_t width, int32_t height, int bitCount) {
    bmp::WriteU32(p, platform::kFormatHeaderSize);
    bmp::WriteU32(p + bmp::kOffWidth, static_cast<uint32_t>(width));
    bmp::WriteU32(p + bmp::kOffHeight, static_cast<uint32_t>(height));
    bmp::WriteU16(p + 12, 1);  // planes
    bmp::WriteU16(p + bmp::kOffBitCount, static_cast<uint32_t>(bitCount));
}

}  // namespace

long CPtrTransBitmap::StretchData(long width, long height, int smooth) {
    const bmp::InfoView old = bmp::ReadInfo(m_strInfo);
    if (!old.held || m_strFileHeader.GetLength() != bmp::kFileHeaderSize) return OPOS_E_ILLEGAL;
    if (old.headerSize > static_cast<uint32_t>(m_strInfo.GetLength())) return OPOS_E_ILLEGAL;
    if (width == old.width && height == old.height && !smooth) return OPOS_SUCCESS;

    // Sizes a BMP header can hold; the core form has 16 bits for each.
    const long limit = old.core ? 0xFFFF : INT32_MAX;
    if (width <= 0 || height <= 0 || width > limit || height > limit) return OPOS_E_ILLEGAL;
    const int bitCount = static_cast<int>(old.bitCount);
    if (!resample::IsSupportedBitCount(bitCount)) return OPOS_E_ILLEGAL;
    // The drawing reads every row the header names, so the bit data must hold them.
    const int64_t oldRows = old.height < 0 ? -static_cast<int64_t>(old.height) : old.height;
    if (old.width <= 0 || oldRows == 0) return OPOS_E_ILLEGAL;
    if (resample::RowStride(old.width, bitCount) * static_cast<uint64_t>(oldRows) >
        static_cast<uint64_t>(m_strBitData.GetLength()))
        return OPOS_E_ILLEGAL;

    // No colour table above 8 bits, a full one at or below.
    const int entries = resample::TableEntries(bitCount);
    const uint64_t imageSize = resample::RowStride(width, bitCount) * static_cast<uint64_t>(height);
    const uint64_t infoLength = old.headerSize + static_cast<uint64_t>(old.entrySize) * static_cast<uint64_t>(entries);
    if (bmp::kFileHeaderSize + infoLength + imageSize > kMaxImageBytes) throw std::bad_alloc();

    // The source in the one format the drawing layer takes, whatever header
    // the image has: its own colours as far as the block holds them, black
    // for entries it lacks.
    const size_t formatLength = platform::kFormatHeaderSize + 4 * static_cast<size_t>(entries);
    std::vector<unsigned char> source(formatLength, 0);
    WriteFormatHeader(source.data(), static_cast<int32_t>(old.width), static_cast<int32_t>(old.height), bitCount);
    const auto* oldInfo = reinterpret_cast<const unsigned char*>(m_strInfo.GetString());
    for (long i = 0; i < entries && i < old.tableEntries; ++i)
        std::memcpy(&source[platform::kFormatHeaderSize + 4 * static_cast<size_t>(i)],
                    oldInfo + old.tableOffset + i * old.entrySize, 3);

    std::vector<unsigned char> format(formatLength, 0);
    WriteFormatHeader(format.data(), static_cast<int32_t>(width), static_cast<int32_t>(height), bitCount);

    CString bits;
    {
        platform::StretchCanvas canvas(width, height);
        canvas.Draw(source.data(), reinterpret_cast<const unsigned char*>(m_strBitData.GetString()), smooth != 0);
        if (!canvas.ReadFormat(format.data()) || bmp::ReadU32(format.data() + bmp::kOffSizeImage) != imageSize)
            return OPOS_E_ILLEGAL;
        char* out = bits.GetBufferSetLength(static_cast<int>(imageSize));
        if (!canvas.ReadBits(format.data(), reinterpret_cast<unsigned char*>(out), static_cast<size_t>(imageSize),
                             height))
            return OPOS_E_ILLEGAL;
    }

    // The new block: the old header with the new size written where this
    // header form keeps it (and only fields it holds), then the table that
    // was read with the bits.
    CString info;
    auto* p = reinterpret_cast<unsigned char*>(info.GetBufferSetLength(static_cast<int>(infoLength)));
    std::memset(p, 0, static_cast<size_t>(infoLength));
    std::memcpy(p, oldInfo, old.headerSize);
    if (old.core) {
        bmp::WriteU16(p + bmp::kOffCoreWidth, static_cast<uint32_t>(width));
        bmp::WriteU16(p + bmp::kOffCoreHeight, static_cast<uint32_t>(height));
    } else {
        bmp::WriteU32(p + bmp::kOffWidth, static_cast<uint32_t>(width));
        bmp::WriteU32(p + bmp::kOffHeight, static_cast<uint32_t>(height));
        if (old.headerSize >= bmp::kOffSizeImage + 4) bmp::WriteU32(p + bmp::kOffSizeImage, static_cast<uint32_t>(imageSize));
        if (old.headerSize >= bmp::kOffClrUsed + 4) bmp::WriteU32(p + bmp::kOffClrUsed, 0);
    }
    for (int i = 0; i < entries; ++i)
        std::memcpy(p + old.headerSize + static_cast<size_t>(i) * old.entrySize,
                    &format[platform::kFormatHeaderSize + 4 * static_cast<size_t>(i)], old.entrySize);

    // The bit data follows the new block, so the three members written out in
    // a row make a well-formed image again.
    CString fileHeader(m_strFileHeader.GetString(), bmp::kFileHeaderSize);
    auto* f = reinterpret_cast<unsigned char*>(fileHeader.GetBuffer());
    const uint32_t offBits = static_cast<uint32_t>(bmp::kFileHeaderSize + infoLength);
    bmp::WriteU32(f + bmp::kOffOffBits, offBits);
    bmp::WriteU32(f + bmp::kOffFileSize, offBits + static_cast<uint32_t>(imageSize));

    m_strInfo = std::move(info);
    m_strFileHeader = std::move(fileHeader);
    m_strBitData = std::move(bits);
    return OPOS_SUCCESS;
}
