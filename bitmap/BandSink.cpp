#include "bitmap/BandSink.h"

#include <climits>
#include <cstring>
#include <new>
#include <utility>

#include "bitmap/BandShape.h"

namespace tolvaric {
namespace conv {

CString MakeBand(int64_t size) {
    if (size > INT_MAX - 1) throw std::bad_alloc();
    return CString('\0', static_cast<int>(size));
}

CString MakeUnclearedBand(int64_t size) {
    if (size > INT_MAX - 1) throw std::bad_alloc();
    CString band;
    if (size > 0) band.GetBufferSetLength(static_cast<int>(size));
    return band;
}

ArraySink::~ArraySink() {
    if (done_ < count_) bands_.SetSize(base_ + done_);  // a band failed: keep the finished ones only
}

void ArraySink::Begin(int64_t count, int64_t /*total*/, int64_t /*largest*/) {
    base_ = bands_.GetSize();
    done_ = 0;
    if (count > INT_MAX - base_) throw std::bad_alloc();
    count_ = static_cast<int>(count);
    bands_.SetSize(base_ + count_);
}

unsigned char* ArraySink::Next(int64_t size, bool cleared) {
    band_ = cleared ? MakeBand(size) : MakeUnclearedBand(size);
    return reinterpret_cast<unsigned char*>(band_.GetBuffer());
}

void ArraySink::Done() { bands_[base_ + done_++] = std::move(band_); }

void BandBuffer::Begin(int64_t count, int64_t total, int64_t largest) {
    count_ = 0;
    // The limits of the byte strings hold here too, so that a call fails
    // for the same pictures through either interface.
    if (count > INT_MAX || largest > INT_MAX - 1) throw std::bad_alloc();
    if (static_cast<uint64_t>(total) > PTRDIFF_MAX) throw std::bad_alloc();
    const auto bytes = static_cast<size_t>(total);
    if (bytes > capacity_) {
        // Made before the old one goes, so a failure keeps the old one.
        std::unique_ptr<unsigned char[]> grown(new unsigned char[bytes]);
        data_ = std::move(grown);
        capacity_ = bytes;
    }
    offsets_.resize(static_cast<size_t>(count) + 1);
    offsets_[0] = 0;
}

unsigned char* BandBuffer::Whole(int64_t count, int64_t size, int64_t last, bool cleared) {
    const int64_t total = SizeSum(SizeProduct(count - 1, size), last);
    Begin(count, total, size > last ? size : last);
    // Band i starts at i * size: one offset written a band.
    const auto step = static_cast<size_t>(size);
    size_t* offsets = offsets_.data();
    for (size_t i = 0, n = static_cast<size_t>(count); i < n; ++i) offsets[i] = i * step;
    offsets[count] = static_cast<size_t>(total);
    count_ = static_cast<size_t>(count);
    if (cleared && total > 0) std::memset(data_.get(), 0, static_cast<size_t>(total));
    return data_.get();
}

unsigned char* BandBuffer::Next(int64_t size, bool cleared) {
    pending_ = static_cast<size_t>(size);
    unsigned char* at = data_.get() + offsets_[count_];
    if (cleared && pending_ > 0) std::memset(at, 0, pending_);
    return at;
}

void BandBuffer::Done() {
    offsets_[count_ + 1] = offsets_[count_] + pending_;
    ++count_;
}

const unsigned char* BandBuffer::At(size_t index, size_t& length) const {
    length = offsets_[index + 1] - offsets_[index];
    // A band of no bytes still has an address, so that null means no band.
    static const unsigned char kNone = 0;
    return length > 0 ? data_.get() + offsets_[index] : &kNone;
}

}  // namespace conv
}  // namespace tolvaric
