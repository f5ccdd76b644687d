// Fitting: box resampling in linear light. Every target pixel is the
// average of the source area it covers, each source pixel weighted by the
// share of it that lies inside, so shrinking averages areas and enlarging
// by a whole factor repeats pixels exactly (no blur). Averaging happens on
// linear light values, or a fine black and white pattern would come out
// too dark.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "image/Kernels.h"
#include "image/Steps.h"

namespace tolvaric {
namespace image {
namespace {

constexpr std::uint32_t kOne = 1u << 16;  // weights are 16-bit fractions summing to this

struct Tables {
    std::uint16_t linear[256];     // sRGB level to linear light, 0 to 65535
    std::uint8_t level[65536];     // linear light back to the nearest sRGB level
    Tables() {
        auto toLinear = [](double s) { return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4); };
        auto toLevel = [](double l) { return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055; };
        for (int i = 0; i < 256; ++i) linear[i] = static_cast<std::uint16_t>(std::lround(toLinear(i / 255.0) * 65535));
        for (int v = 0; v < 65536; ++v) level[v] = static_cast<std::uint8_t>(std::lround(toLevel(v / 65535.0) * 255));
    }
};

const Tables& Light() {
    static const Tables tables;
    return tables;
}

// For each target index, the run of source indices it covers and their weights.
struct Axis {
    std::vector<std::uint32_t> first, count, start;  // first source index, how many, where in `weight`
    std::vector<std::uint32_t> weight;
};

Axis MakeAxis(std::uint32_t source, std::uint32_t target) {
    Axis a;
    a.first.resize(target);
    a.count.resize(target);
    a.start.resize(target);
    // In units of 1 / target of a source pixel: target i covers
    // [i * source, (i + 1) * source), source j covers [j * target, (j + 1) * target).
    const std::uint64_t s = source, t = target;
    for (std::uint32_t i = 0; i < target; ++i) {
        const std::uint64_t lo = i * s, hi = lo + s;
        const std::uint64_t j0 = lo / t, j1 = (hi - 1) / t;
        a.first[i] = static_cast<std::uint32_t>(j0);
        a.count[i] = static_cast<std::uint32_t>(j1 - j0 + 1);
        a.start[i] = static_cast<std::uint32_t>(a.weight.size());
        std::uint32_t sum = 0, largest = 0;
        std::size_t largestAt = a.weight.size();
        for (std::uint64_t j = j0; j <= j1; ++j) {
            const std::uint64_t from = lo > j * t ? lo : j * t;
            const std::uint64_t to = hi < (j + 1) * t ? hi : (j + 1) * t;
            const auto w = static_cast<std::uint32_t>((to - from) * kOne / s);
            if (w > largest) {
                largest = w;
                largestAt = a.weight.size();
            }
            a.weight.push_back(w);
            sum += w;
        }
        a.weight[largestAt] += kOne - sum;  // what the rounding down left over
    }
    return a;
}

// One source row, resampled across, in linear light.
void Across(const std::uint8_t* row, const Axis& axis, const Tables& light, std::uint16_t* out) {
    const std::size_t width = axis.first.size();
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* p = row + static_cast<std::size_t>(axis.first[x]) * 3;
        const std::uint32_t* w = &axis.weight[axis.start[x]];
        std::uint32_t r = 32768, g = 32768, b = 32768;
        for (std::uint32_t k = 0; k < axis.count[x]; ++k, p += 3) {
            r += w[k] * light.linear[p[0]];
            g += w[k] * light.linear[p[1]];
            b += w[k] * light.linear[p[2]];
        }
        out[3 * x] = static_cast<std::uint16_t>(r >> 16);
        out[3 * x + 1] = static_cast<std::uint16_t>(g >> 16);
        out[3 * x + 2] = static_cast<std::uint16_t>(b >> 16);
    }
}

// The average of two levels in linear light, rounded as the general path
// rounds it, for every pair (a | b << 8): one look-up in place of two and
// the sum.
struct PairAverages {
    std::uint16_t of[65536];
    explicit PairAverages(const Tables& light) {
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned b = 0; b < 256; ++b)
                of[a | b << 8] = static_cast<std::uint16_t>((light.linear[a] + light.linear[b] + 1u) >> 1);
    }
};

const PairAverages& Pairs() {
    static const PairAverages pairs(Light());
    return pairs;
}

// Exactly half in both directions, the common fit of a picture made for
// twice the paper: each weight is one half, so the averages of two are
// formed straight, with the same rounding as the general path.
void HalveRow(const kernels::Table& k, const std::uint16_t* pair, const Tables& light, const std::uint8_t* a,
              const std::uint8_t* b, std::uint8_t* o, std::uint32_t width) {
    const auto done = static_cast<std::uint32_t>(k.halve(pair, light.level, a, b, o, width));
    a += 6 * static_cast<std::size_t>(done);
    b += 6 * static_cast<std::size_t>(done);
    o += 3 * static_cast<std::size_t>(done);
    for (std::uint32_t x = done; x < width; ++x, a += 6, b += 6, o += 3) {
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t top = pair[a[c] | a[c + 3] << 8];
            const std::uint32_t bottom = pair[b[c] | b[c + 3] << 8];
            o[c] = light.level[(top + bottom + 1u) >> 1];
        }
    }
}

void Halve(const RgbImage& in, const Tables& light, RgbImage& out) {
    const std::uint16_t* pair = Pairs().of;
    const kernels::Table& k = kernels::Active();
    const std::size_t stride = static_cast<std::size_t>(in.width) * 3;
    for (std::uint32_t y = 0; y < out.height; ++y) {
        const std::uint8_t* a = in.pixels.data() + 2 * static_cast<std::size_t>(y) * stride;
        HalveRow(k, pair, light, a, a + stride, out.pixels.data() + static_cast<std::size_t>(y) * out.width * 3,
                 out.width);
    }
}

}  // namespace

void Resample(const RgbImage& in, std::uint32_t width, std::uint32_t height, RgbImage& out) {
    if (in.width != 2 * width || in.height != 2 * height) return ResampleAreas(in, width, height, out);
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    Halve(in, Light(), out);
}

void ResampleAreas(const RgbImage& in, std::uint32_t width, std::uint32_t height, RgbImage& out) {
    const Tables& light = Light();
    const Axis across = MakeAxis(in.width, width);
    const Axis down = MakeAxis(in.height, height);
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height * 3);

    const std::size_t values = static_cast<std::size_t>(width) * 3;
    const std::size_t sourceStride = static_cast<std::size_t>(in.width) * 3;
    // Source rows resampled across, kept for the next target row: a row
    // on the border of two target rows (or, enlarging, under several) is
    // resampled once.
    std::vector<std::uint16_t> cache[2] = {std::vector<std::uint16_t>(values), std::vector<std::uint16_t>(values)};
    std::int64_t cached[2] = {-1, -1};
    std::vector<std::uint32_t> sum(values);
    auto rowOf = [&](std::uint32_t j) -> const std::uint16_t* {
        for (int c = 0; c < 2; ++c)
            if (cached[c] == j) return cache[c].data();
        // Replace the older one, which has the lower index.
        const int c = cached[0] < cached[1] ? 0 : 1;
        Across(in.pixels.data() + j * sourceStride, across, light, cache[c].data());
        cached[c] = j;
        return cache[c].data();
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t* w = &down.weight[down.start[y]];
        std::uint8_t* o = out.pixels.data() + y * values;
        if (down.count[y] == 1) {
            const std::uint16_t* row = rowOf(down.first[y]);
            for (std::size_t i = 0; i < values; ++i) o[i] = light.level[row[i]];
            continue;
        }
        for (std::size_t i = 0; i < values; ++i) sum[i] = 32768;
        for (std::uint32_t k = 0; k < down.count[y]; ++k) {
            const std::uint16_t* row = rowOf(down.first[y] + k);
            const std::uint32_t wk = w[k];
            for (std::size_t i = 0; i < values; ++i) sum[i] += wk * row[i];
        }
        for (std::size_t i = 0; i < values; ++i) o[i] = light.level[sum[i] >> 16];
    }
}

// Halving keeps the first row of each pair; otherwise each source row is
// resampled across once and added into the sum of every target row it
// covers (a FIFO: both ends of the covered runs only move down), and a
// target row goes out when its last source row is in.
struct RowResampler::State {
    State(std::uint32_t w0, std::uint32_t h0, std::uint32_t w1, std::uint32_t h1)
        : inWidth(w0), inHeight(h0), width(w1), height(h1), halving(w0 == 2 * w1 && h0 == 2 * h1) {}
    std::uint32_t inWidth, inHeight, width, height;
    bool halving;
    std::uint32_t received = 0;  // source rows pushed
    std::vector<std::uint8_t> held, out;
    Axis across, down;
    std::vector<std::uint16_t> linear;
    std::uint32_t next = 0;  // the first target row not yet started
    std::deque<std::pair<std::uint32_t, std::vector<std::uint32_t>>> active;
    std::vector<std::vector<std::uint32_t>> spare;
};

RowResampler::RowResampler(std::uint32_t inWidth, std::uint32_t inHeight, std::uint32_t width, std::uint32_t height)
    : state_(new State(inWidth, inHeight, width, height)) {
    State& s = *state_;
    s.out.resize(static_cast<std::size_t>(width) * 3);
    if (s.halving) {
        s.held.resize(static_cast<std::size_t>(inWidth) * 3);
        return;
    }
    s.across = MakeAxis(inWidth, width);
    s.down = MakeAxis(inHeight, height);
    s.linear.resize(static_cast<std::size_t>(width) * 3);
}

RowResampler::~RowResampler() { delete state_; }

void RowResampler::Push(const std::uint8_t* rgb, Out& out) {
    State& s = *state_;
    const std::uint32_t j = s.received++;
    if (j >= s.inHeight) return;
    const Tables& light = Light();
    const std::size_t values = static_cast<std::size_t>(s.width) * 3;
    if (s.halving) {
        if (!(j & 1)) {
            std::copy(rgb, rgb + s.held.size(), s.held.begin());
            return;
        }
        HalveRow(kernels::Active(), Pairs().of, light, s.held.data(), rgb, s.out.data(), s.width);
        out.Row(s.out.data());
        return;
    }
    Across(rgb, s.across, light, s.linear.data());
    while (s.next < s.height && s.down.first[s.next] <= j) {
        std::vector<std::uint32_t> sum;
        if (!s.spare.empty()) {
            sum.swap(s.spare.back());
            s.spare.pop_back();
        }
        sum.assign(values, 32768);
        s.active.emplace_back(s.next++, std::move(sum));
    }
    for (auto& a : s.active) {
        const std::uint32_t y = a.first;
        const std::uint32_t k = j - s.down.first[y];
        if (k >= s.down.count[y]) continue;
        const std::uint32_t wk = s.down.weight[s.down.start[y] + k];
        std::uint32_t* sum = a.second.data();
        const std::uint16_t* row = s.linear.data();
        for (std::size_t i = 0; i < values; ++i) sum[i] += wk * row[i];
    }
    while (!s.active.empty()) {
        const std::uint32_t y = s.active.front().first;
        if (s.down.first[y] + s.down.count[y] - 1 != j) break;
        const std::uint32_t* sum = s.active.front().second.data();
        for (std::size_t i = 0; i < values; ++i) s.out[i] = light.level[sum[i] >> 16];
        s.spare.push_back(std::move(s.active.front().second));
        s.active.pop_front();
        out.Row(s.out.data());
    }
}

}  // namespace image
}  // namespace tolvaric
