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

#include "base/BmpLayout.h"
#include "base/LittleEndian.h"
#include "platform/Drawing.h"

using namespace tolvaric;

namespace {

// A scaled image must still load: SetBitmap takes up to this many bytes.
constexpr uint64_t kMaxImageBytes = INT32_MAX - 1;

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
    if (!bmp::IsRgbBitCount(bitCount)) return OPOS_E_ILLEGAL;
    // The drawing reads every row the header names, so the bit data must hold them.
    const int64_t oldRows = old.height < 0 ? -static_cast<int64_t>(old.height) : old.height;
    if (old.width <= 0 || oldRows == 0) return OPOS_E_ILLEGAL;
    if (bmp::RowStride(old.width, bitCount) * static_cast<uint64_t>(oldRows) >
        static_cast<uint64_t>(m_strBitData.GetLength()))
        return OPOS_E_ILLEGAL;

    // No colour table above 8 bits, a full one at or below.
    const int entries = bmp::FullTableEntries(bitCount);
    const uint64_t imageSize = bmp::RowStride(width, bitCount) * static_cast<uint64_t>(height);
    const uint64_t infoLength = old.headerSize + static_cast<uint64_t>(old.entrySize) * static_cast<uint64_t>(entries);
    if (bmp::kFileHeaderSize + infoLength + imageSize > kMaxImageBytes) throw std::bad_alloc();

    // The source with its own colours as far as the block holds them, black
    // for entries it lacks, whatever header form the image has.
    const auto* oldInfo = reinterpret_cast<const unsigned char*>(m_strInfo.GetString());
    std::vector<uint32_t> palette(static_cast<size_t>(entries), 0);
    for (long i = 0; i < entries && i < old.tableEntries; ++i) {
        const unsigned char* e = oldInfo + old.tableOffset + i * old.entrySize;
        palette[static_cast<size_t>(i)] = e[0] | static_cast<uint32_t>(e[1]) << 8 | static_cast<uint32_t>(e[2]) << 16;
    }
    platform::DrawSource source;
    source.bits = reinterpret_cast<const unsigned char*>(m_strBitData.GetString());
    source.width = static_cast<int32_t>(old.width);
    source.rows = static_cast<int32_t>(oldRows);
    source.topDown = old.height < 0;
    source.bitCount = bitCount;
    source.palette = palette.data();

    CString bits;
    std::vector<uint32_t> table(static_cast<size_t>(entries), 0);
    platform::DrawTarget target;
    target.width = static_cast<int32_t>(width);
    target.height = static_cast<int32_t>(height);
    target.smooth = smooth != 0;
    target.bits = reinterpret_cast<unsigned char*>(bits.GetBufferSetLength(static_cast<int>(imageSize)));
    target.length = static_cast<size_t>(imageSize);
    target.table = table.data();
    if (!platform::DrawScaled(source, target)) return OPOS_E_ILLEGAL;

    // The new block: the old header with the new size written where this
    // header form keeps it (and only fields it holds), then the table that
    // was read with the bits.
    CString info;
    auto* p = reinterpret_cast<unsigned char*>(info.GetBufferSetLength(static_cast<int>(infoLength)));
    std::memset(p, 0, static_cast<size_t>(infoLength));
    std::memcpy(p, oldInfo, old.headerSize);
    if (old.core) {
        le::WriteU16(p + bmp::kOffCoreWidth, static_cast<uint32_t>(width));
        le::WriteU16(p + bmp::kOffCoreHeight, static_cast<uint32_t>(height));
    } else {
        le::WriteU32(p + bmp::kOffWidth, static_cast<uint32_t>(width));
        le::WriteU32(p + bmp::kOffHeight, static_cast<uint32_t>(height));
        if (old.headerSize >= bmp::kOffSizeImage + 4) le::WriteU32(p + bmp::kOffSizeImage, static_cast<uint32_t>(imageSize));
        if (old.headerSize >= bmp::kOffClrUsed + 4) le::WriteU32(p + bmp::kOffClrUsed, 0);
    }
    for (int i = 0; i < entries; ++i) {
        unsigned char entry[4];
        le::WriteU32(entry, table[static_cast<size_t>(i)]);
        std::memcpy(p + old.headerSize + static_cast<size_t>(i) * old.entrySize, entry, old.entrySize);
    }

    // The bit data follows the new block, so the three members written out in
    // a row make a well-formed image again.
    CString fileHeader(m_strFileHeader.GetString(), bmp::kFileHeaderSize);
    auto* f = reinterpret_cast<unsigned char*>(fileHeader.GetBuffer());
    const uint32_t offBits = static_cast<uint32_t>(bmp::kFileHeaderSize + infoLength);
    le::WriteU32(f + bmp::kOffOffBits, offBits);
    le::WriteU32(f + bmp::kOffFileSize, offBits + static_cast<uint32_t>(imageSize));

    m_strInfo = std::move(info);
    m_strFileHeader = std::move(fileHeader);
    m_strBitData = std::move(bits);
    return OPOS_SUCCESS;
}
