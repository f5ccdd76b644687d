// The fast roads of scaling, taken from the SSE2 level on: exact doublings
// and halvings, which give the bytes of the general kernels (Kernels.cpp)
// in fewer steps. Halvings of colour pictures stay scalar: their lookups of
// 256 values a source pixel are faster so than by shuffles or gathers. In a
// file of their own, so that the general kernels' many values do not crowd
// their loops' registers.
#include "scale/Exact.h"

#include <cstring>
#include <vector>

#include "base/BmpLayout.h"
#include "base/LittleEndian.h"
#include "scale/Palette.h"
#include "scale/Pixels.h"

namespace tolvaric {
namespace resample {

namespace {

// An 8-bit image halved: target pixel x of row j is pixel(r0, r1, x) of
// picture rows 2j and 2j + 1. The fast roads below take it from
// sufficiently large 8-bit images only.
bool IsHalving(const Image& src, int32_t width, int32_t height) {
    return src.bitCount == 8 && src.width == int64_t{2} * width && src.height == int64_t{2} * height;
}

// row(r0, r1, target) for each target row j, from picture rows 2j and
// 2j + 1; the fill after the width is cleared.
template <typename Row>
void HalveRows(const Image& src, int32_t width, int32_t height, unsigned char* out, Row row) {
    const size_t stride = static_cast<size_t>(bmp::RowStride(width, 8));
    for (int32_t j = 0; j < height; ++j) {
        unsigned char* target = out + static_cast<size_t>(height - 1 - j) * stride;
        row(SourceRow(src, 2 * j), SourceRow(src, 2 * j + 1), target);
        std::memset(target + width, 0, stride - static_cast<size_t>(width));
    }
}

template <typename Pixel>
void Halve8(const Image& src, int32_t width, int32_t height, unsigned char* out, Pixel pixel) {
    HalveRows(src, width, height, out, [width, pixel](const unsigned char* r0, const unsigned char* r1, unsigned char* target) {
        // A local copy: the byte stores could alias what a reference reaches.
        const Pixel p = pixel;
        for (int32_t x = 0; x < width; ++x) target[x] = p(r0, r1, x);
    });
}

// Grey pictures (every colour red = green = blue, as greyscale files have,
// and black for the entries they lack): a target pixel then depends on the
// four greys alone. In the default mode the key of an AND of greys g is the
// AND of their keys, each (g >> 3) * 0x421, so it is the AND of the g >> 3;
// when smoothing each channel's key is (sum + 2) >> 5 of the same sum. Either
// way a 5-bit grey, and its target value one of 32. Where each value is its
// own grey, or its inverse, 255 - v = v ^ 0xFF (the default mode asks only
// that g >> 3 agree), nothing is looked up per source pixel; other grey
// palettes look up each value's grey (`k.halveGrey` first, where the level
// has it).
bool HalveGrey8(const Image& src, int32_t width, int32_t height, bool smooth, const kernels::Table& k,
                unsigned char* out) {
    if (!IsHalving(src, width, height)) return false;
    uint8_t map[256];
    bool own = true, inverse = true;
    for (uint32_t v = 0; v < 256; ++v) {
        const uint32_t c = src.palette[v] & 0xFFFFFF, g = c & 0xFF;
        if (c != g * 0x010101) return false;
        map[v] = static_cast<uint8_t>(smooth ? g : g >> 3);
        own = own && map[v] == (smooth ? v : v >> 3);
        inverse = inverse && map[v] == (smooth ? 255 - v : (255 - v) >> 3);
    }
    uint8_t grey[32];
    for (uint32_t g = 0; g < 32; ++g) grey[g] = FiveBitIndex()[g * 0x421];
    const bool direct = own || inverse;
    const uint8_t* m = direct ? nullptr : map;
    const auto flip = static_cast<unsigned char>(!own && inverse ? 0xFF : 0);
    const uint64_t flips = flip * 0x0101010101010101ull;
    HalveRows(src, width, height, out, [&](const unsigned char* r0, const unsigned char* r1, unsigned char* target) {
        const auto n = static_cast<size_t>(width);
        size_t x = k.halveGrey(m, flip, grey, smooth, r0, r1, target, n);
        const unsigned char *a = r0 + 2 * x, *c = r1 + 2 * x;
        // Without a lookup a source pixel, four target pixels at once from
        // two words: each pair's sum or AND lands in the pair's 16-bit lane.
        constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
        if (smooth && direct) {
            for (; x + 4 <= n; x += 4, a += 8, c += 8) {
                const uint64_t u = le::ReadU64(a) ^ flips, w = le::ReadU64(c) ^ flips;
                const uint64_t sums = (u & kLow) + (u >> 8 & kLow) + (w & kLow) + (w >> 8 & kLow);  // each below 1021
                const uint64_t keys = (sums + 0x0002000200020002ull) >> 5 & 0x001F001F001F001Full;
                for (int i = 0; i < 4; ++i) target[x + i] = grey[keys >> (16 * i) & 0x1F];
            }
            for (; x < n; ++x, a += 2, c += 2)
                target[x] = grey[((a[0] ^ flip) + (a[1] ^ flip) + (c[0] ^ flip) + (c[1] ^ flip) + 2) >> 5];
        } else if (smooth) {
            for (; x < n; ++x, a += 2, c += 2) target[x] = grey[(map[a[0]] + map[a[1]] + map[c[0]] + map[c[1]] + 2) >> 5];
        } else if (direct) {
            for (; x + 4 <= n; x += 4, a += 8, c += 8) {
                uint64_t v = (le::ReadU64(a) ^ flips) & (le::ReadU64(c) ^ flips);
                v &= v >> 8;
                for (int i = 0; i < 4; ++i) target[x + i] = grey[(v >> (16 * i) & 0xFF) >> 3];
            }
            for (; x < n; ++x, a += 2, c += 2)
                target[x] = grey[((a[0] ^ flip) & (a[1] ^ flip) & (c[0] ^ flip) & (c[1] ^ flip)) >> 3];
        } else {
            for (; x < n; ++x, a += 2, c += 2) target[x] = grey[map[a[0]] & map[a[1]] & map[c[0]] & map[c[1]]];
        }
    });
    return true;
}

// The default mode: each target pixel is the lookup of the AND of four
// keys. A table of the AND of every pair of source values halves the
// lookups (the two pixels of a pair are one little-endian word); made in
// about the time of 16 Ki pixels, so it pays from larger targets on.
bool HalveDefault8(const Image& src, int32_t width, int32_t height, unsigned char* out) {
    if (!IsHalving(src, width, height) || int64_t{width} * height < (int64_t{1} << 15)) return false;
    uint16_t keys[256];
    for (int v = 0; v < 256; ++v) keys[v] = static_cast<uint16_t>(FiveBitKey(src.palette[v]));
    std::vector<uint16_t> pairs(size_t{1} << 16);
    for (size_t b = 0; b < 256; ++b) {
        // The second pixel's keys ANDed with each first one: a loop the compiler vectorises.
        uint16_t* row = &pairs[b << 8];
        const uint16_t second = keys[b];
        for (size_t a = 0; a < 256; ++a) row[a] = static_cast<uint16_t>(keys[a] & second);
    }
    Halve8(src, width, height, out,
           [pair = pairs.data(), index = FiveBitIndex()](const unsigned char* r0, const unsigned char* r1, int32_t x) {
               return index[pair[le::ReadU16(r0 + 2 * x)] & pair[le::ReadU16(r1 + 2 * x)]];
           });
    return true;
}

// Smoothing: the four pixels' spread colours are summed, and the key of
// their average comes straight from the sum: a channel's average is
// (sum + 2) >> 2 and its key the top five bits of that, (sum + 2) >> 5, with
// no colour in between. (Ten-bit lanes in a 32-bit word would do as well,
// and measured slower.)
bool HalveSmooth8(const Image& src, int32_t width, int32_t height, unsigned char* out) {
    if (!IsHalving(src, width, height)) return false;
    uint64_t spread[256];
    for (int v = 0; v < 256; ++v) spread[v] = SpreadChannels(src.palette[v]);
    Halve8(src, width, height, out,
           [s = &spread[0], index = FiveBitIndex()](const unsigned char* r0, const unsigned char* r1, int32_t x) {
               const uint64_t sum = s[r0[2 * x]] + s[r0[2 * x + 1]] + s[r1[2 * x]] + s[r1[2 * x + 1]];
               // Lanes of 16 bits, blue at bit 0, green 16, red 32; none passes 1022.
               const uint64_t u = (sum + 0x0002000200020002ull) >> 5;
               return index[(u & 0x1F) | (u >> 11 & 0x3E0) | (u >> 22 & 0x7C00)];
           });
    return true;
}

// 1-bit halving, both modes: a target pixel depends only on how many of its
// four source pixels are 1 (k, 0 to 4), so each k has one target bit,
// found once. The rows go 64 pixels at a time in a 64-bit word: the count
// of each pixel pair lands on the pair's first bit, bit-sliced, and those
// bits are then packed four a byte, two bytes a target byte.
bool HalveBits(const Image& src, int32_t width, int32_t height, bool smooth, const kernels::Table& kt,
               unsigned char* out) {
    if (src.bitCount != 1 || src.width != int64_t{2} * width || src.height != int64_t{2} * height) return false;
    const uint32_t c0 = src.palette[0], c1 = src.palette[1];
    uint64_t ink[5];  // all ones where k ones give a target 1
    for (int k = 0; k <= 4; ++k) {
        uint32_t colour;
        if (smooth) {
            // The average of k copies of c1 and 4 - k of c0, rounded as the sums are.
            colour = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t sum = static_cast<uint32_t>(k) * (c1 >> shift & 0xFF) + (4u - k) * (c0 >> shift & 0xFF);
                colour |= ((sum + 2) >> 2) << shift;
            }
        } else {
            // The AND of the four colours.
            colour = k == 0 ? c0 : k == 4 ? c1 : c0 & c1;
        }
        ink[k] = MonoMatcher().Nearest(colour) ? ~uint64_t{0} : 0;
    }
    const size_t stride = static_cast<size_t>(bmp::RowStride(width, 1));
    const size_t sourceBytes = (static_cast<size_t>(src.width) + 7) / 8;
    const size_t targetBytes = (static_cast<size_t>(width) + 7) / 8;
    constexpr uint64_t kFirst = 0xAAAAAAAAAAAAAAAAull;  // bits 7, 5, 3, 1: a pair's first pixel
    std::memset(out, 0, stride * static_cast<size_t>(height));
    // The vector kernel does the same leading bytes of every row, an even
    // number, in one call; the words go on from there.
    size_t done = 0;
    if (height > 0) {
        const unsigned char* first = SourceRow(src, 0);
        const ptrdiff_t pair = SourceRow(src, 1) - first;
        done = kt.halveBits(ink, first, pair, 2 * pair, out + static_cast<size_t>(height - 1) * stride,
                            -static_cast<ptrdiff_t>(stride), static_cast<size_t>(height), sourceBytes);
    }
    if (done == sourceBytes && width % 8 == 0) return true;
    for (int32_t j = 0; j < height; ++j) {
        unsigned char* target = out + static_cast<size_t>(height - 1 - j) * stride;
        const unsigned char* r0 = SourceRow(src, 2 * j);
        const unsigned char* r1 = SourceRow(src, 2 * j + 1);
        for (size_t i = done; i < sourceBytes; i += 8) {
            // Little-endian words; bytes past the row read as 0.
            uint64_t a = 0, b = 0;
            if (i + 8 <= sourceBytes) {
                a = le::ReadU64(r0 + i);
                b = le::ReadU64(r1 + i);
            } else {
                std::memcpy(&a, r0 + i, sourceBytes - i);
                std::memcpy(&b, r1 + i, sourceBytes - i);
            }
            // The count k of each pair of pairs, bit-sliced on the pair's first bit.
            const uint64_t s1 = a ^ a << 1, k1 = a & a << 1, s2 = b ^ b << 1, k2 = b & b << 1;
            const uint64_t bit0 = s1 ^ s2, carry = s1 & s2;
            const uint64_t bit1 = k1 ^ k2 ^ carry, bit2 = (k1 & k2) | ((k1 ^ k2) & carry);
            uint64_t x = ((~bit2 & ~bit1 & ~bit0 & ink[0]) | (~bit2 & ~bit1 & bit0 & ink[1]) |
                          (~bit2 & bit1 & ~bit0 & ink[2]) | (~bit2 & bit1 & bit0 & ink[3]) | (bit2 & ink[4])) &
                         kFirst;
            // Bits 7, 5, 3, 1 of each byte to its bits 7 to 4; then the high
            // nibbles of bytes 2m and 2m + 1 make byte m.
            x = (x | x << 1) & 0xCCCCCCCCCCCCCCCCull;
            x = (x | x << 2) & 0xF0F0F0F0F0F0F0F0ull;
            x = (x | x >> 12) & 0x00FF00FF00FF00FFull;
            x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
            x = (x | x >> 16) & 0x00000000FFFFFFFFull;
            const size_t at = i / 2;
            if (at + 4 <= targetBytes) {
                le::WriteU32(target + at, static_cast<uint32_t>(x));
            } else {
                for (size_t k = at; k < targetBytes; ++k, x >>= 8) target[k] = static_cast<unsigned char>(x);
            }
        }
        if (width % 8) target[targetBytes - 1] = static_cast<unsigned char>(target[targetBytes - 1] & (0xFF00u >> (width % 8)));
    }
    return true;
}

}  // namespace

// A doubling gives every target pixel one source pixel, in both modes
// (smoothing averages it alone, with weight 1), so each source value has
// one target value: the indexed depths map them once, and each source row
// becomes two target rows of doubled pixels.
bool ExactDouble(const Image& src, int32_t width, int32_t height, int bitCount, const kernels::Table& k,
                 unsigned char* out) {
    if (bitCount != src.bitCount || bitCount > 8 || width != int64_t{2} * src.width ||
        height != int64_t{2} * src.height)
        return false;
    const size_t stride = static_cast<size_t>(bmp::RowStride(width, bitCount));
    const auto n = static_cast<size_t>(src.width);
    uint8_t map[256];
    uint8_t nibbles[16];  // 4 bits: each value's mapped nibble twice; 1 bit: each nibble's bits twice
    unsigned char keep = 0xFF, flip = 0;
    if (bitCount == 8) {
        const uint8_t* index = FiveBitIndex();
        for (int v = 0; v < 256; ++v) map[v] = index[FiveBitKey(src.palette[v])];
    } else if (bitCount == 4) {
        for (int v = 0; v < 16; ++v) nibbles[v] = static_cast<uint8_t>(VgaMatcher().Nearest(src.palette[v]) * 0x11);
    } else {
        const int ink0 = MonoMatcher().Nearest(src.palette[0]), ink1 = MonoMatcher().Nearest(src.palette[1]);
        keep = ink0 != ink1 ? 0xFF : 0;  // two targets alike: every pixel is that one
        flip = ink0 ? 0xFF : 0;
        for (int v = 0; v < 16; ++v) {
            unsigned twice = 0;
            for (int bit = 0; bit < 4; ++bit)
                if (v & (8 >> bit)) twice |= 0xC0u >> (2 * bit);
            nibbles[v] = static_cast<uint8_t>(twice);
        }
    }
    for (int32_t j = 0; j < height; ++j) {
        unsigned char* target = out + static_cast<size_t>(height - 1 - j) * stride;
        if (j & 1) {
            std::memcpy(target, target + stride, stride);  // the same source row again
            continue;
        }
        const unsigned char* row = SourceRow(src, j / 2);
        size_t written;  // target bytes holding pixels
        if (bitCount == 8) {
            for (size_t i = k.double8(map, row, target, n); i < n; ++i) target[2 * i] = target[2 * i + 1] = map[row[i]];
            written = 2 * n;
        } else if (bitCount == 4) {
            // Target byte p holds both copies of source pixel p.
            const size_t whole = n / 2;
            for (size_t i = k.doubleNibbles(nibbles, 0xFF, 0, row, target, whole); i < whole; ++i) {
                target[2 * i] = nibbles[row[i] >> 4];
                target[2 * i + 1] = nibbles[row[i] & 15];
            }
            if (n & 1) target[n - 1] = nibbles[row[n / 2] >> 4];
            written = n;
        } else {
            const size_t whole = n / 8;
            const auto twice = [&](size_t i) {
                const unsigned b = (row[i] & keep) ^ flip;
                target[2 * i] = nibbles[b >> 4];
                target[2 * i + 1] = nibbles[b & 15];
            };
            for (size_t i = k.doubleNibbles(nibbles, keep, flip, row, target, whole); i < whole; ++i) twice(i);
            written = 2 * whole;
            if (const size_t rest = n % 8) {
                // The doubled fill past the width stays blank.
                twice(whole);
                const unsigned bits = 2 * static_cast<unsigned>(rest);  // 2 to 14
                const unsigned mask = 0xFFFFu << (16 - bits);
                target[2 * whole] = static_cast<unsigned char>(target[2 * whole] & (mask >> 8));
                target[2 * whole + 1] = static_cast<unsigned char>(target[2 * whole + 1] & mask);
                written += 2;
            }
        }
        std::memset(target + written, 0, stride - written);
    }
    return true;
}

bool ExactHalve(const Image& source, int32_t width, int32_t height, int bitCount, bool smooth, const kernels::Table& k,
                unsigned char* out) {
    if (bitCount != source.bitCount) return false;
    if (bitCount == 1) return HalveBits(source, width, height, smooth, k, out);
    if (bitCount != 8) return false;
    if (HalveGrey8(source, width, height, smooth, k, out)) return true;
    return smooth ? HalveSmooth8(source, width, height, out) : HalveDefault8(source, width, height, out);
}

}  // namespace resample
}  // namespace tolvaric
