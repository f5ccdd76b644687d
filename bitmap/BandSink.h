// Internal: where the band builders put their bands. The classes collect
// them as byte strings in a CStringArray; the C interface keeps them all in
// one buffer that it reuses from one conversion to the next. Both get the
// same bytes from the same builders. Not part of the exported interface.
#ifndef TOLVARIC_BITMAP_BANDSINK_H
#define TOLVARIC_BITMAP_BANDSINK_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tolvaric/ByteString.h"

namespace tolvaric {
namespace conv {

// A builder calls Begin once, then Next and Done for each band in order;
// or, for bands that are rows in order, first Whole, and only when it
// gives no room the others.
class BandSink {
public:
    // Drops every band held; the public conversions start with it.
    virtual void Clear() = 0;
    // `count` bands follow, `total` bytes in all, none longer than `largest`.
    virtual void Begin(int64_t count, int64_t total, int64_t largest) = 0;
    // Room for the next band of `size` bytes: zeros when `cleared`, and
    // otherwise bytes that the builder writes every one of.
    virtual unsigned char* Next(int64_t size, bool cleared) = 0;
    // The band that the last Next gave room for is finished.
    virtual void Done() = 0;
    // Instead of Begin, Next and Done: room for all `count` (1 or more)
    // bands at once, one after another, each `size` bytes but the last,
    // which has `last`; zeros when `cleared`, and otherwise bytes that the
    // builder writes every one of. Begin's limits hold. Null when this sink
    // keeps its bands apart; the builder then goes band by band.
    virtual unsigned char* Whole(int64_t count, int64_t size, int64_t last, bool cleared) = 0;

protected:
    ~BandSink() = default;
};

// A band of `size` zero bytes. A size that cannot be a byte string fails as
// an allocation does, never as a shorter band.
CString MakeBand(int64_t size);
// The same without clearing, for a band whose every byte the caller writes.
CString MakeUnclearedBand(int64_t size);

// Appends bands to an array: sized once, each band a byte string made at
// its final length and moved in when done. If making a band fails, the
// array keeps only the finished ones.
class ArraySink final : public BandSink {
public:
    explicit ArraySink(CStringArray& bands) : bands_(bands) {}
    ~ArraySink();
    ArraySink(const ArraySink&) = delete;
    ArraySink& operator=(const ArraySink&) = delete;

    void Clear() override { bands_.SetSize(0); }
    void Begin(int64_t count, int64_t total, int64_t largest) override;
    unsigned char* Next(int64_t size, bool cleared) override;
    void Done() override;
    // Each band is a byte string of its own.
    unsigned char* Whole(int64_t, int64_t, int64_t, bool) override { return nullptr; }

private:
    CStringArray& bands_;
    CString band_;
    int base_ = 0;
    int done_ = 0;
    int count_ = 0;
};

// One conversion's bands in one buffer, with the offset of each. The
// buffer and the table only grow: converting pictures of the same size
// again allocates nothing. Every allocation happens in Begin, so a failure
// leaves no band and nothing half written.
class BandBuffer final : public BandSink {
public:
    BandBuffer() = default;
    BandBuffer(const BandBuffer&) = delete;
    BandBuffer& operator=(const BandBuffer&) = delete;

    void Clear() override { count_ = 0; }
    void Begin(int64_t count, int64_t total, int64_t largest) override;
    unsigned char* Next(int64_t size, bool cleared) override;
    void Done() override;
    unsigned char* Whole(int64_t count, int64_t size, int64_t last, bool cleared) override;

    size_t Count() const { return count_; }
    // Band `index` (below Count()) and its length.
    const unsigned char* At(size_t index, size_t& length) const;

private:
    std::unique_ptr<unsigned char[]> data_;
    size_t capacity_ = 0;
    std::vector<size_t> offsets_;  // band i is offsets_[i] up to offsets_[i + 1]
    size_t count_ = 0;
    size_t pending_ = 0;           // size of the band being written
};

}  // namespace conv
}  // namespace tolvaric

#endif
