/*
 * Reads header fields straight from the image bytes and words the first rule that fails.
 * WhyRefused is a chain of early returns whose order matters twice: it decides which fault is
 * reported, and each length test proves that bytes read further down exist. U32 checks no bounds
 * itself and relies on that.
 */
#include "Diagnose.h"

#include <cstdint>

namespace tool {
namespace {

// Low byte first whatever the host's byte order: 36 00 00 00 gives 54. The casts precede the
// shifts because a high byte shifted by 24 could overflow a signed int.
uint32_t U32(const std::string& s, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

std::string N(uint64_t v) { return std::to_string(v); }

}  // namespace

// The rules in the order in which loading applies them.
std::string WhyRefused(const std::string& image) {
    const uint64_t length = image.size();
    if (length <= 14) return "the file holds " + N(length) + " bytes, too few for a bitmap (more than 14 needed)";
    const uint64_t offBits = U32(image, 10);
    if (offBits <= 14) return "the bit-data offset " + N(offBits) + " lies inside the 14-byte file header";
    if (offBits >= length)
        return "the bit-data offset " + N(offBits) + " is not below the file length " + N(length) + ": no bit data";
    const uint64_t block = offBits - 14;
    if (block < 4) return "the info block between the file header and the bit data holds only " + N(block) + " bytes";
    // A block of at least 4 means offBits is 18 or more and the file longer still, so bytes 14 to
    // 17 exist.
    const uint64_t headerSize = U32(image, 14);
    if (headerSize != 12 && headerSize < 16)
        return "the header size " + N(headerSize) + " is no known header form (12, or 16 and more)";
    if (headerSize > block)
        return "the header claims " + N(headerSize) + " bytes but the info block holds " + N(block);
    if (image[0] != 'B' || image[1] != 'M') return "the file does not start with \"BM\"";
    const uint64_t fileSize = U32(image, 2);
    if (fileSize != length)
        return "the file header gives the size " + N(fileSize) + " but the file holds " + N(length) + " bytes";
    // Shorter headers do not hold the whole compression field. From 20 bytes on, headerSize <=
    // block puts offBits at 34 or more, so bytes 30 to 33 exist.
    if (headerSize >= 20) {
        const uint64_t compression = U32(image, 30);
        if (compression != 0) return "compressed bitmaps are not taken (compression " + N(compression) + ")";
    }
    return {};
}

}  // namespace tool
