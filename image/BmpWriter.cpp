// The prepared picture's file: a 40-byte info header, the palette and
// bottom-up rows padded to four bytes, the form every BMP reader takes.
#include <cmath>
#include <cstdint>
#include <new>

#include "base/BmpLayout.h"
#include "image/Steps.h"

namespace tolvaric {
namespace image {

void MakeBmp(std::uint32_t width, std::uint32_t height, int bitCount, const std::vector<Rgb>& palette, long dpi,
             BmpFrame& frame) {
    constexpr std::uint32_t kHeader = 40;
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
    const std::uint64_t offBits = bmp::kFileHeaderSize + kHeader + 4 * palette.size();
    const std::uint64_t bits = stride * height;
    // The core holds an image in byte strings of at most 2^31 - 2 bytes.
    if (offBits + bits > static_cast<std::uint64_t>(INT32_MAX - 1)) throw std::bad_alloc();
    frame.file.assign(static_cast<std::size_t>(offBits + bits), 0);
    std::uint8_t* f = frame.file.data();
    f[0] = 'B';
    f[1] = 'M';
    le::WriteU32(f + bmp::kOffFileSize, static_cast<std::uint32_t>(offBits + bits));
    le::WriteU32(f + bmp::kOffOffBits, static_cast<std::uint32_t>(offBits));
    std::uint8_t* h = f + bmp::kFileHeaderSize;
    le::WriteU32(h, kHeader);
    le::WriteU32(h + bmp::kOffWidth, width);
    le::WriteU32(h + bmp::kOffHeight, height);
    le::WriteU16(h + 12, 1);  // planes
    le::WriteU16(h + bmp::kOffBitCount, static_cast<std::uint32_t>(bitCount));
    le::WriteU32(h + bmp::kOffSizeImage, static_cast<std::uint32_t>(bits));
    const auto perMetre = static_cast<std::uint32_t>(std::lround(static_cast<double>(dpi) / 0.0254));
    le::WriteU32(h + 24, perMetre);
    le::WriteU32(h + 28, perMetre);
    // The table holds exactly the entries used; a 1-bit table is full anyway.
    le::WriteU32(h + bmp::kOffClrUsed, static_cast<std::uint32_t>(palette.size()));
    std::uint8_t* entry = h + kHeader;
    for (const Rgb& c : palette) {
        entry[0] = c.b;
        entry[1] = c.g;
        entry[2] = c.r;
        entry += 4;
    }
    const auto s = static_cast<std::ptrdiff_t>(stride);
    frame.rows.base = f + offBits + static_cast<std::uint64_t>(height ? height - 1 : 0) * stride;
    frame.rows.stride = -s;
    frame.rows.x0 = 0;
}

}  // namespace image
}  // namespace tolvaric
