// Grey levels, tone tables and Otsu's threshold.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/Kernels.h"
#include "image/Steps.h"

namespace tolvaric {
namespace image {

void Grey(const std::uint8_t* rgb, std::size_t pixels, std::uint8_t* grey) {
    // The active kernel may do only the first pixels and returns how many; the loop below finishes
    // the rest, from none to all of them.
    const std::size_t done = kernels::Active().grey(rgb, pixels, grey);
    rgb += 3 * done;
    // The BT.601 weights in 16-bit fixed point, rounded: the same numbers as
    // the usual imaging libraries' "L" conversion, so thresholds agree exactly.
    for (std::size_t i = done; i < pixels; ++i, rgb += 3)
        grey[i] = static_cast<std::uint8_t>((rgb[0] * 19595u + rgb[1] * 38470u + rgb[2] * 7471u + 32768u) >> 16);
}

bool OpaqueGrey(const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* grey) {
    bool opaque = true;
    const std::size_t done = kernels::Active().opaqueGrey(rgba, pixels, grey, opaque);
    // Each pixel is ANDed in, so the top byte stays FF only if every alpha seen here is 255. When
    // the kernel took all the pixels it stays all ones, and the kernel's own answer decides.
    std::uint32_t all = 0xFFFFFFFFu;
    // Whole words a pixel, which the compiler vectorises.
    for (std::size_t x = done; x < pixels; ++x) {
        std::uint32_t p;
        std::memcpy(&p, rgba + 4 * x, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        // Red must be the low byte and alpha the high one for the shifts below.
        p = __builtin_bswap32(p);
#endif
        all &= p;
        grey[x] = static_cast<std::uint8_t>(
            ((p & 0xFF) * 19595u + ((p >> 8) & 0xFF) * 38470u + ((p >> 16) & 0xFF) * 7471u + 32768u) >> 16);
    }
    return opaque && (all >> 24) == 0xFF;
}

bool ToneTable(double brightness, double contrast, double gamma, std::uint8_t table[256]) {
    bool identity = true;
    for (int i = 0; i < 256; ++i) {
        double v = i + brightness;
        v = (v - 127.5) * contrast + 127.5;
        // Clamped before the power, since a negative base with a fractional exponent gives NaN.
        // With gamma 2, level 64 becomes 255 x sqrt(64 / 255) = 127.7, stored as 128.
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        if (gamma != 1) v = 255 * std::pow(v / 255, 1 / gamma);
        const long level = std::lround(v);
        table[i] = static_cast<std::uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level);
        // Judged on the rounded entries, not the arguments: a brightness of 0.3 alone moves no
        // level, so the table still counts as the identity.
        identity = identity && table[i] == i;
    }
    return !identity;
}

void ApplyTable(const std::uint8_t table[256], std::uint8_t* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) values[i] = table[values[i]];
}

double FewTonesShare(const std::uint8_t* grey, std::size_t count) {
    std::uint64_t histogram[256] = {};
    for (std::size_t i = 0; i < count; ++i) ++histogram[grey[i]];
    return FewTonesShareOf(histogram, count);
}

double FewTonesShareOf(const std::uint64_t counts[256], std::uint64_t count) {
    // No pixels count as few tones, which also avoids dividing zero by zero.
    if (count == 0) return 1;
    // A copy, because the rounds below zero the levels they have counted.
    std::uint64_t histogram[256];
    for (int i = 0; i < 256; ++i) histogram[i] = counts[i];
    // Greedily: the most frequent level left and its 13-level window, taken
    // out so that no pixel counts twice, four times.
    std::uint64_t near = 0;
    for (int round = 0; round < kFewTonesLevels; ++round) {
        int peak = 0;
        for (int i = 1; i < 256; ++i)
            if (histogram[i] > histogram[peak]) peak = i;
        // Every level is already taken, as after two rounds for pure black and white, whose share
        // is then 1.
        if (histogram[peak] == 0) break;
        for (int i = peak - kFewTonesReach; i <= peak + kFewTonesReach; ++i)
            if (i >= 0 && i < 256) {
                near += histogram[i];
                histogram[i] = 0;
            }
    }
    return static_cast<double>(near) / static_cast<double>(count);
}

int OtsuLevel(const Plane& grey) {
    std::uint64_t histogram[256] = {};
    const std::uint8_t* v = grey.Levels();
    const std::size_t count = grey.Count();
    for (std::size_t i = 0; i < count; ++i) ++histogram[v[i]];
    return OtsuLevelOf(histogram, count);
}

int OtsuLevelOf(const std::uint64_t histogram[256], std::uint64_t count) {
    const double total = static_cast<double>(count);
    double sumAll = 0;
    for (int i = 0; i < 256; ++i) sumAll += i * static_cast<double>(histogram[i]);
    // The split that maximises the variance between the two classes
    // [0, t] and [t + 1, 255].
    double below = 0, sumBelow = 0, best = -1;
    // Kept when no split has pixels on both sides: an empty picture or one of a single level.
    int level = 127;
    for (int t = 0; t < 255; ++t) {
        below += static_cast<double>(histogram[t]);
        sumBelow += t * static_cast<double>(histogram[t]);
        const double above = total - below;
        if (below == 0 || above == 0) continue;
        const double meanBelow = sumBelow / below, meanAbove = (sumAll - sumBelow) / above;
        // Left undivided by the squared total, which is the same for every split and so cannot
        // change which is largest.
        const double between = below * above * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        // Strictly greater, so the lowest of equal splits wins: ten pixels at 50 and ten at 200
        // score 2,250,000 for every t from 50 to 199, and the level is 50.
        if (between > best) {
            best = between;
            level = t;
        }
    }
    return level;
}

}  // namespace image
}  // namespace tolvaric
