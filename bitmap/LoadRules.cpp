// The load's rules, in the order SetBitmap applies them, and the words for
// each refusal.
#include "bitmap/LoadRules.h"

#include <cstdint>

#include "base/BmpLayout.h"
#include "base/LittleEndian.h"

namespace tolvaric {
namespace load {

namespace {

LoadVerdict Refuse(Refusal refusal, uint64_t found = 0, uint64_t limit = 0) { return {refusal, found, limit}; }

}  // namespace

LoadVerdict CheckSplit(const char* data, long length) {
    // A negative length, a missing buffer or one too large for a byte string is no image.
    if (!data) return Refuse(Refusal::NoData);
    if (length <= bmp::kFileHeaderSize) return Refuse(Refusal::TooShort, length < 0 ? 0 : static_cast<uint64_t>(length));
    if (length > INT32_MAX - 1) return Refuse(Refusal::TooLong, static_cast<uint64_t>(length), INT32_MAX - 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);

    // bfOffBits is taken unsigned and compared in 64 bits, so that no value
    // can wrap into a split outside the image: 14 < bfOffBits < length.
    const int64_t offBits = le::ReadU32(bytes + bmp::kOffOffBits);
    if (offBits <= bmp::kFileHeaderSize) return Refuse(Refusal::OffBitsInFileHeader, static_cast<uint64_t>(offBits));
    if (offBits >= length)
        return Refuse(Refusal::NoBitData, static_cast<uint64_t>(offBits), static_cast<uint64_t>(length));

    const int64_t infoLength = offBits - bmp::kFileHeaderSize;
    // The header size and the fields read later must lie inside the block.
    if (infoLength < 4) return Refuse(Refusal::NoHeaderSize, static_cast<uint64_t>(infoLength));
    const uint32_t headerSize = le::ReadU32(bytes + bmp::kFileHeaderSize);
    if (headerSize != bmp::kCoreHeaderSize && headerSize < bmp::kMinInfoHeaderSize)
        return Refuse(Refusal::UnknownHeaderSize, headerSize);
    if (headerSize > static_cast<uint64_t>(infoLength))
        return Refuse(Refusal::HeaderPastBlock, headerSize, static_cast<uint64_t>(infoLength));
    return {};
}

LoadVerdict CheckFileHeader(const char* fileHeader, long length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(fileHeader);
    if (le::ReadU16(bytes + bmp::kOffType) != bmp::kTypeBM) return Refuse(Refusal::NotBM);
    // Compared in 64 bits: a length outside 0 .. 2^32 - 1 never matches.
    const uint32_t fileSize = le::ReadU32(bytes + bmp::kOffFileSize);
    if (static_cast<int64_t>(fileSize) != static_cast<int64_t>(length))
        return Refuse(Refusal::SizeMismatch, fileSize, length < 0 ? 0 : static_cast<uint64_t>(length));
    return {};
}

LoadVerdict CheckInfo(const char* info) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(info);
    const uint32_t headerSize = le::ReadU32(bytes);
    // Run-length and bit-field images are not taken.
    if (headerSize >= 20) {
        const uint32_t compression = le::ReadU32(bytes + bmp::kOffCompression);
        if (compression != 0) return Refuse(Refusal::Compressed, compression);
    }
    return {};
}

}  // namespace load

namespace diagnostics {

namespace {

// The words for each refusal; %1 stands for the verdict's `found`, %2 for its `limit`.
struct RefusalText {
    Refusal refusal;
    const char* text;
};

constexpr RefusalText kTexts[] = {
    {Refusal::None, ""},
    {Refusal::NotReadWhole, "the file gave fewer bytes than its length when read"},
    {Refusal::NoData, "no bytes were given"},
    {Refusal::TooShort, "the file holds %1 bytes, too few for a bitmap (more than 14 needed)"},
    {Refusal::TooLong, "the file holds %1 bytes, more than the %2 a bitmap may have"},
    {Refusal::OffBitsInFileHeader, "the bit-data offset %1 lies inside the 14-byte file header"},
    {Refusal::NoBitData, "the bit-data offset %1 is not below the file length %2: no bit data"},
    {Refusal::NoHeaderSize, "the info block between the file header and the bit data holds only %1 bytes"},
    {Refusal::UnknownHeaderSize, "the header size %1 is no known header form (12, or 16 and more)"},
    {Refusal::HeaderPastBlock, "the header claims %1 bytes but the info block holds %2"},
    {Refusal::NotBM, "the file does not start with \"BM\""},
    {Refusal::SizeMismatch, "the file header gives the size %1 but the file holds %2 bytes"},
    {Refusal::Compressed, "compressed bitmaps are not taken (compression %1)"},
};

}  // namespace

LoadVerdict CheckLoad(const char* data, long length) {
    LoadVerdict verdict = load::CheckSplit(data, length);
    if (verdict.refusal == Refusal::None) verdict = load::CheckFileHeader(data, length);
    if (verdict.refusal == Refusal::None) verdict = load::CheckInfo(data + bmp::kFileHeaderSize);
    return verdict;
}

std::string Describe(const LoadVerdict& verdict) {
    const char* text = "";
    for (const RefusalText& t : kTexts)
        if (t.refusal == verdict.refusal) text = t.text;
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
            out += std::to_string(p[1] == '1' ? verdict.found : verdict.limit);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace diagnostics
}  // namespace tolvaric
