// Builds BMP images byte by byte for tests, well-formed by default and
// malformed on request (every field can be overridden).
#ifndef TOLVARIC_TESTS_BMPBUILDER_H
#define TOLVARIC_TESTS_BMPBUILDER_H

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Collects header fields, a colour table and pixel rows through chained setters, then joins them
// into one string: a 14-byte file header, the info header with its colour table, the bits and the
// trailing bytes. The constructor fixes the geometry and allocates zeroed rows, which Pixel edits
// in place, so Bits, which replaces that buffer, has to come before Pixel. Sizes and offsets are
// worked out when Info or Build runs, from what is held then, unless an override was set.
struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};

class BmpBuilder {
public:
    // headerSize 12 makes the core form; 16 or more the info form.
    BmpBuilder(int32_t width, int32_t height, uint16_t bitCount, uint32_t headerSize = 40)
        : width_(width), height_(height), bitCount_(bitCount), headerSize_(headerSize) {
        // A negative height means rows stored top-down, so only its magnitude counts: 10 by -3 at
        // 4 bits gives 3 rows of 8 bytes, 24 in all.
        const int32_t rows = height < 0 ? -height : height;
        bits_.assign(static_cast<size_t>(Stride()) * static_cast<size_t>(rows), '\0');
    }

    // The stored row length: padded to 4 bytes, as BMP writers do.
    int Stride() const { return ((width_ * bitCount_ + 31) / 32) * 4; }

    // Leaves clrUsed_ alone, so the header does not follow the number of entries unless ClrUsed is
    // called too.
    BmpBuilder& Palette(std::vector<Rgb> entries) { palette_ = std::move(entries); return *this; }
    // The fourth byte of every 4-byte entry.
    BmpBuilder& PaletteReserved(uint8_t value) { reserved_ = value; return *this; }
    // The length is taken as given and may disagree with width and height.
    BmpBuilder& Bits(std::string bits) { bits_ = std::move(bits); return *this; }
    BmpBuilder& Compression(uint32_t value) { compression_ = value; return *this; }
    BmpBuilder& ClrUsed(uint32_t value) { clrUsed_ = value; return *this; }
    BmpBuilder& SizeImage(uint32_t value) { sizeImage_ = value; return *this; }
    BmpBuilder& OffBits(uint32_t value) { offBits_ = value; return *this; }
    BmpBuilder& PelsPerMeter(uint32_t value) { pelsPerMeter_ = value; return *this; }
    BmpBuilder& FileSize(uint32_t value) { fileSize_ = value; return *this; }
    BmpBuilder& Type(const std::string& twoBytes) { type_ = twoBytes; return *this; }
    BmpBuilder& Trailing(const std::string& bytes) { trailing_ = bytes; return *this; }

    // Sets the palette index (or bit) of pixel x of picture row y (0 = top),
    // in the stored rows of the default stride, bottom-up for a positive height.
    BmpBuilder& Pixel(int x, int y, unsigned value) {
        const int rows = height_ < 0 ? -height_ : height_;
        // With height 5, picture row 0 is stored row 4; with height -5 it is stored row 0.
        const int stored = height_ < 0 ? y : rows - 1 - y;
        const size_t row = static_cast<size_t>(stored) * static_cast<size_t>(Stride());
        // x and y must lie inside the picture, and bits_ must still cover the default rows.
        auto& byte = reinterpret_cast<unsigned char&>(bits_[row + static_cast<size_t>(x * bitCount_ / 8)]);
        // Depths other than 8, 4 and 1 match no branch and leave the bits unchanged.
        if (bitCount_ == 8) {
            byte = static_cast<unsigned char>(value);
        } else if (bitCount_ == 4) {
            const int shift = (x % 2 == 0) ? 4 : 0;
            byte = static_cast<unsigned char>((byte & ~(0xF << shift)) | ((value & 0xF) << shift));
        } else if (bitCount_ == 1) {
            // The leftmost pixel is the highest bit: x = 10 lands in byte 1, bit 5.
            const int bit = 7 - x % 8;
            byte = static_cast<unsigned char>((byte & ~(1 << bit)) | ((value & 1) << bit));
        }
        return *this;
    }

    // The header and colour table: the bytes from 14 up to bfOffBits.
    std::string Info() const {
        std::string info;
        if (headerSize_ == 12) {
            Put32(info, 12);
            Put16(info, static_cast<uint32_t>(width_));
            Put16(info, static_cast<uint32_t>(height_));
            Put16(info, 1);
            Put16(info, bitCount_);
        } else {
            // Ten 32-bit fields make 40 bytes; the fourth packs one plane below the bit count, so
            // 24 bits gives 0x00180001.
            const uint32_t fields[] = {headerSize_, static_cast<uint32_t>(width_), static_cast<uint32_t>(height_),
                                       1u | (static_cast<uint32_t>(bitCount_) << 16), compression_,
                                       sizeImage_ ? *sizeImage_ : static_cast<uint32_t>(bits_.size()),
                                       pelsPerMeter_, pelsPerMeter_, clrUsed_, 0};
            for (uint32_t f : fields) Put32(info, f);
            // Size 16 keeps just the first four fields.
            info.resize(headerSize_, '\0');  // shorter forms cut, longer forms zero-extend
        }
        // Entries are stored blue first, in three bytes after the core header and four otherwise.
        for (const Rgb& c : palette_) {
            info.push_back(static_cast<char>(c.b));
            info.push_back(static_cast<char>(c.g));
            info.push_back(static_cast<char>(c.r));
            if (headerSize_ != 12) info.push_back(static_cast<char>(reserved_));
        }
        return info;
    }

    const std::string& BitData() const { return bits_; }

    std::string Build() const {
        const std::string info = Info();
        // A 40-byte header with two colours gives 14 + 40 + 8 = 62. An override changes this field
        // only; the bits stay where they are.
        const uint32_t offBits = offBits_ ? *offBits_ : static_cast<uint32_t>(14 + info.size());
        std::string image;
        image += type_;
        const size_t total = 14 + info.size() + bits_.size() + trailing_.size();
        Put32(image, fileSize_ ? *fileSize_ : static_cast<uint32_t>(total));
        Put32(image, 0);
        Put32(image, offBits);
        image += info;
        image += bits_;
        image += trailing_;
        return image;
    }

private:
    // Low byte first; the casts drop higher bits, which lets Put32 pass its whole value.
    static void Put16(std::string& s, uint32_t v) {
        s.push_back(static_cast<char>(v));
        s.push_back(static_cast<char>(v >> 8));
    }
    static void Put32(std::string& s, uint32_t v) {
        Put16(s, v);
        Put16(s, v >> 16);
    }

    int32_t width_, height_;
    uint16_t bitCount_;
    uint32_t headerSize_;
    uint32_t compression_ = 0;
    uint32_t clrUsed_ = 0;
    uint32_t pelsPerMeter_ = 2835;  // 72 dots per inch
    // Empty means computed; an explicit 0 is still written as an override.
    std::optional<uint32_t> sizeImage_;
    std::optional<uint32_t> offBits_;
    std::optional<uint32_t> fileSize_;
    std::string type_ = "BM";
    std::string trailing_;
    uint8_t reserved_ = 0;
    std::vector<Rgb> palette_;
    std::string bits_;
};

}  // namespace testing_support

#endif
