// Without a system drawing layer the canvas is our own resampler: the source
// is kept until the target is read, and is scaled straight into the rows
// that are asked for.
#include "platform/Drawing.h"

#include <cstdint>
#include <vector>

#include "bitmap/BmpLayout.h"
#include "bitmap/Resampler.h"

namespace tolvaric {
namespace platform {

struct StretchCanvas::State {
    long width = 0;
    long height = 0;
    const unsigned char* sourceFormat = nullptr;
    const unsigned char* sourceBits = nullptr;
    bool smooth = false;
};

namespace {

int FormatBitCount(const unsigned char* format) { return bmp::ReadU16(format + bmp::kOffBitCount); }

}  // namespace

StretchCanvas::StretchCanvas(long width, long height) : state_(new State) {
    state_->width = width;
    state_->height = height;
}

StretchCanvas::~StretchCanvas() { delete state_; }

void StretchCanvas::Draw(const unsigned char* sourceFormat, const unsigned char* sourceBits, bool smooth) {
    state_->sourceFormat = sourceFormat;
    state_->sourceBits = sourceBits;
    state_->smooth = smooth;
}

bool StretchCanvas::ReadFormat(unsigned char* format) {
    const int bitCount = FormatBitCount(format);
    if (!resample::IsSupportedBitCount(bitCount)) return false;
    const uint64_t size = resample::RowStride(state_->width, bitCount) * static_cast<uint64_t>(state_->height);
    if (size > UINT32_MAX) return false;
    bmp::WriteU32(format + bmp::kOffSizeImage, static_cast<uint32_t>(size));
    const uint32_t* table = resample::Table(bitCount);
    unsigned char* entry = format + kFormatHeaderSize;
    for (int i = 0; i < resample::TableEntries(bitCount); ++i, entry += 4) bmp::WriteU32(entry, table[i] & 0xFFFFFF);
    return true;
}

bool StretchCanvas::ReadBits(unsigned char* format, unsigned char* bits, size_t length, long rows) {
    const State& s = *state_;
    const int bitCount = FormatBitCount(format);
    if (!s.sourceFormat || rows != s.height || !ReadFormat(format)) return false;
    if (bmp::ReadU32(format + bmp::kOffSizeImage) != length) return false;

    resample::Image source;
    const unsigned char* header = s.sourceFormat;
    source.bits = s.sourceBits;
    source.width = static_cast<int32_t>(bmp::ReadU32(header + bmp::kOffWidth));
    const int32_t height = static_cast<int32_t>(bmp::ReadU32(header + bmp::kOffHeight));
    source.topDown = height < 0;
    source.height = height < 0 ? -height : height;
    source.bitCount = FormatBitCount(header);
    if (!resample::IsSupportedBitCount(source.bitCount) || source.width <= 0 || source.height <= 0) return false;
    std::vector<uint32_t> palette;
    if (source.bitCount <= 8) {
        palette.resize(size_t{1} << source.bitCount);
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = bmp::ReadU32(header + kFormatHeaderSize + 4 * i) & 0xFFFFFF;
        source.palette = palette.data();
    }
    resample::Stretch(source, static_cast<int32_t>(s.width), static_cast<int32_t>(s.height), bitCount, s.smooth,
                      bits);
    return true;
}

}  // namespace platform
}  // namespace tolvaric
