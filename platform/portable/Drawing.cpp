// Without a system drawing layer, our own resampler draws the image.
#include "platform/Drawing.h"

#include "base/BmpLayout.h"
#include "platform/Cpu.h"
#include "scale/Resampler.h"

namespace tolvaric {
namespace platform {

bool DrawScaled(const DrawSource& source, const DrawTarget& target) {
    // The length must match exactly, and the 64-bit product keeps a tall target from wrapping
    // where size_t is 32 bits wide; a mismatch returns before the bits or the table are touched.
    if (target.length != bmp::RowStride(target.width, source.bitCount) * static_cast<uint64_t>(target.height))
        return false;
    resample::Image image;
    image.bits = source.bits;
    image.width = source.width;
    image.height = source.rows;
    image.topDown = source.topDown;
    image.bitCount = source.bitCount;
    image.palette = source.palette;
    resample::Stretch(image, target.width, target.height, source.bitCount, target.smooth, target.bits,
                      static_cast<int>(UsedVectorLevel()));
    // The table depends on the depth alone, not on source.palette, so the new bits must be kept
    // with this table.
    const uint32_t* table = resample::Table(source.bitCount);
    for (int i = 0; i < bmp::FullTableEntries(source.bitCount); ++i) target.table[i] = table[i];
    return true;
}

}  // namespace platform
}  // namespace tolvaric
