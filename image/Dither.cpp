// Dots for one ink: threshold, ordered and error diffusion, written as set
// bits (palette index 1, black) straight into the rows of the BMP.
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/Kernels.h"
#include "image/Steps.h"

namespace tolvaric {
namespace image {
namespace {

inline void SetDot(std::uint8_t* row, std::uint32_t at) { row[at >> 3] |= static_cast<std::uint8_t>(0x80u >> (at & 7)); }

// Packs `width` dots into a row at bit `x0`: the middle a whole byte (eight
// comparisons) at a time, which the compiler turns into vector code.
template <class Black>
void PackRow(std::uint8_t* row, std::uint32_t x0, std::uint32_t width, Black black) {
    std::uint32_t x = 0;
    for (; x < width && ((x0 + x) & 7); ++x)
        if (black(x)) SetDot(row, x0 + x);
    std::uint8_t* out = row + ((x0 + x) >> 3);
    for (; x + 8 <= width; x += 8, ++out) {
        unsigned byte = 0;
        for (unsigned k = 0; k < 8; ++k) byte |= static_cast<unsigned>(black(x + k)) << (7 - k);
        *out = static_cast<std::uint8_t>(byte);
    }
    for (; x < width; ++x)
        if (black(x)) SetDot(row, x0 + x);
}

// Bayer matrices: entry (y, x) is the rank of that cell, 0 to n * n - 1.
const std::uint8_t kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
const std::uint8_t kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21}};

}  // namespace

// A grey level below the cell's threshold (rank + 1/2) x 256 / n^2 is black,
// so a level g gives black in the share 1 - g / 256 of the cells.
int OrderedThreshold(int size, std::uint32_t x, std::uint32_t y) {
    const int rank = size == 8 ? kBayer8[y & 7][x & 7] : kBayer4[y & 3][x & 3];
    const int cells = size * size;
    return ((2 * rank + 1) * 128 + cells - 1) / cells;  // rounded up: g < t exactly when g < the real threshold
}

namespace {

// Eight grey levels compared at once in a 64-bit word (SWAR): every other
// byte in a 16-bit lane, plus 256 - its threshold, carries into bit 8 of
// the lane exactly when the level is at or above the threshold; one
// multiplication then gathers the four carry bits of a word side by side
// (the products land on distinct bits, so nothing carries between them),
// and a table turns the even and odd pixels' bits into a byte of dots.
// About four times fewer operations than a comparison a pixel.
constexpr std::uint64_t kLaneLow = 0x00FF00FF00FF00FFull;
constexpr std::uint64_t kCarries = 0x0100010001000100ull;
constexpr std::uint64_t kGather = 1ull | 1ull << 15 | 1ull << 30 | 1ull << 45;

struct DotTable {
    std::uint8_t byte[256];  // index: even pixels' "white" bits, then the odd ones' in the high nibble
    DotTable() {
        for (int i = 0; i < 256; ++i) {
            unsigned dots = 0;
            for (int p = 0; p < 8; ++p) {
                const bool white = (i >> ((p & 1) * 4 + p / 2)) & 1;
                if (!white) dots |= 0x80u >> p;
            }
            byte[i] = static_cast<std::uint8_t>(dots);
        }
    }
};

const DotTable& Dots() {
    static const DotTable table;
    return table;
}

bool LittleEndian() {
    const std::uint16_t probe = 1;
    std::uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// `addEven` and `addOdd` hold 256 - threshold for pixels 0, 2, 4, 6 and
// 1, 3, 5, 7 of the group, one a lane.
inline std::uint8_t Below8(const std::uint8_t* g, std::uint64_t addEven, std::uint64_t addOdd, const DotTable& t) {
    std::uint64_t w;
    std::memcpy(&w, g, 8);
    const std::uint64_t even = ((w & kLaneLow) + addEven) & kCarries;
    const std::uint64_t odd = (((w >> 8) & kLaneLow) + addOdd) & kCarries;
    const unsigned e = static_cast<unsigned>((even * kGather) >> 53) & 15;
    const unsigned o = static_cast<unsigned>((odd * kGather) >> 53) & 15;
    return t.byte[e | o << 4];
}

// A row of dots from whole groups of eight, placed at any bit of the row;
// the last width % 8 pixels by `black`.
template <class Black>
void GroupRow(const std::uint8_t* g, std::uint32_t width, std::uint64_t addEven, std::uint64_t addOdd,
              std::uint8_t* row, std::uint32_t x0, Black black) {
    const DotTable& t = Dots();
    std::uint8_t* out = row + (x0 >> 3);
    const unsigned s = x0 & 7;
    std::uint32_t x = 0;
    for (; x + 8 <= width; x += 8, ++out) {
        const unsigned byte = Below8(g + x, addEven, addOdd, t);
        if (s == 0) {
            *out = static_cast<std::uint8_t>(byte);
        } else {
            out[0] = static_cast<std::uint8_t>(out[0] | byte >> s);
            out[1] = static_cast<std::uint8_t>(out[1] | byte << (8 - s));
        }
    }
    for (; x < width; ++x)
        if (black(x)) SetDot(row, x0 + x);
}

std::uint64_t Lanes(const int thresholds[4]) {
    std::uint64_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint64_t>(256 - thresholds[k]) << (16 * k);
    return v;
}

}  // namespace

namespace {

// Where the kernel starts in each row: the first whole byte.
std::uint32_t KernelHead(std::uint32_t x0) { return (8 - (x0 & 7)) & 7; }

// One row of dots by the kernel where it can: the pixels before the first
// whole byte of the row and after its last whole kernel block by `black`;
// limits[i] is the greatest black level of pixel KernelHead(x0) + i (the
// pattern repeats every 32 pixels). False, with nothing written, when the
// kernel does none of it.
template <class Black>
bool KernelRow(const kernels::Table& k, const std::uint8_t* g, std::uint32_t width, std::uint8_t* row, std::uint32_t x0,
               const std::uint8_t limits[32], Black black) {
    const std::uint32_t head = KernelHead(x0);
    if (head >= width) return false;
    const auto done = static_cast<std::uint32_t>(k.dots(g + head, limits, row + (x0 + head) / 8, width - head));
    if (done == 0) return false;
    for (std::uint32_t x = 0; x < head; ++x)
        if (black(x)) SetDot(row, x0 + x);
    for (std::uint32_t x = head + done; x < width; ++x)
        if (black(x)) SetDot(row, x0 + x);
    return true;
}

}  // namespace

void Threshold(const Plane& grey, int level, const DotRows& out) {
    const int each[4] = {level, level, level, level};
    const std::uint64_t add = Lanes(each);
    const bool groups = LittleEndian();
    const kernels::Table& k = kernels::Active();
    // Nothing is below level 0; the kernel compares with level - 1.
    std::uint8_t limits[32];
    std::memset(limits, level - 1, sizeof limits);
    for (std::uint32_t y = 0; y < grey.height; ++y) {
        const std::uint8_t* g = grey.Levels() + static_cast<std::size_t>(y) * grey.width;
        auto black = [g, level](std::uint32_t x) { return g[x] < level; };
        if (level >= 1 && level <= 256 && KernelRow(k, g, grey.width, out.Row(y), out.x0, limits, black)) continue;
        if (groups) GroupRow(g, grey.width, add, add, out.Row(y), out.x0, black);
        else PackRow(out.Row(y), out.x0, grey.width, black);
    }
}

void Ordered(const Plane& grey, int size, const DotRows& out, std::uint32_t y0) {
    const bool groups = LittleEndian();
    const kernels::Table& k = kernels::Active();
    // The kernel's limits for each row of the matrix, made once: the
    // thresholds lie between 1 and 255.
    std::uint8_t limits[8][32];
    const std::uint32_t head = KernelHead(out.x0);
    for (int y = 0; y < size; ++y)
        for (std::uint32_t i = 0; i < 32; ++i)
            limits[y][i] = static_cast<std::uint8_t>(OrderedThreshold(size, head + i, static_cast<std::uint32_t>(y)) - 1);
    for (std::uint32_t y = 0; y < grey.height; ++y) {
        const std::uint8_t* g = grey.Levels() + static_cast<std::size_t>(y) * grey.width;
        const std::uint32_t my = y0 + y;  // the matrix row
        auto black = [g, size, my](std::uint32_t x) { return g[x] < OrderedThreshold(size, x, my); };
        if (KernelRow(k, g, grey.width, out.Row(y), out.x0, limits[my % static_cast<std::uint32_t>(size)], black)) continue;
        // A group of eight starts at a multiple of eight, so one pair of
        // lane words serves the whole row.
        int even[4], odd[4];
        for (int i = 0; i < 4; ++i) {
            even[i] = OrderedThreshold(size, static_cast<std::uint32_t>(2 * i), my);
            odd[i] = OrderedThreshold(size, static_cast<std::uint32_t>(2 * i + 1), my);
        }
        if (groups) GroupRow(g, grey.width, Lanes(even), Lanes(odd), out.Row(y), out.x0, black);
        else PackRow(out.Row(y), out.x0, grey.width, black);
    }
}

// Error diffusion. The error that goes to the next pixel of the row, and
// the sums that build up under the pixels just passed, stay in registers:
// each cell of the next row is written once, when no later pixel adds to
// it, which halves the memory traffic of the inner loop.
namespace {

// The kind is a template argument: a test of it in the inner loop costs
// as much as the arithmetic.
template <bool atkinson>
void Diffused(const Plane& grey, bool serpentine, std::uint32_t y0, DiffusionState& state, const DotRows& out) {
    // Errors in 1/16 (Floyd-Steinberg) or 1/8 (Atkinson) of a level, with
    // two cells of margin on each side so that no neighbour needs a test.
    const int shift = atkinson ? 3 : 4;
    const std::int32_t half = 1 << (shift - 1);
    const std::size_t cells = static_cast<std::size_t>(grey.width) + 4;
    std::vector<std::int32_t>* rows = state.rows;
    if (rows[0].size() != cells)
        for (int r = 0; r < 3; ++r) rows[r].assign(cells, 0);
    const auto width = static_cast<std::ptrdiff_t>(grey.width);
    // A byte a dot first, packed after the row: a dot set in place would be
    // a branch that no predictor guesses, on a byte just written.
    std::vector<std::uint8_t>& dots = state.dots;
    dots.resize(grey.width);
    for (std::uint32_t y = 0; y < grey.height; ++y) {
        const std::int32_t* e0 = rows[0].data() + 2;
        std::int32_t* e1 = rows[1].data() + 2;
        std::int32_t* e2 = rows[2].data() + 2;
        const std::uint8_t* g = grey.Levels() + static_cast<std::size_t>(y) * grey.width;
        std::uint8_t* row = out.Row(y);
        const bool back = serpentine && ((y0 + y) & 1);
        const std::ptrdiff_t d = back ? -1 : 1;
        std::ptrdiff_t x = back ? width - 1 : 0;
        // Floyd-Steinberg: 7 to the next pixel; 3, 5, 1 below the previous,
        // this and the next. Atkinson: 1 each to the next two, the three
        // below, and the one two rows below.
        std::int32_t next = 0, afterNext = 0, belowPrevious = 0, below = 0;
        for (std::ptrdiff_t i = 0; i < width; ++i, x += d) {
            const std::int32_t v = g[x] + ((e0[x] + next + half) >> shift);
            const std::int32_t black = v < 128;
            dots[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(black);
            const std::int32_t e = v - 255 + 255 * black;
            if (atkinson) {
                next = afterNext + e;
                afterNext = e;
                e1[x - d] += belowPrevious + e;
                belowPrevious = below + e;
                below = e;
                e2[x] = e;
            } else {
                next = 7 * e;
                e1[x - d] = belowPrevious + 3 * e;
                belowPrevious = below + 5 * e;
                below = e;
            }
        }
        const std::uint8_t* dot = dots.data();
        PackRow(row, out.x0, grey.width, [dot](std::uint32_t i) { return dot[i] != 0; });
        // The last two cells under the row; Atkinson's row below had
        // errors from two rows up already, so it adds.
        if (atkinson) {
            e1[x - d] += belowPrevious;
            e1[x] += below;
        } else {
            e1[x - d] = belowPrevious;
            e1[x] = below;
        }
        // The next row's errors move up; the freed row starts clean.
        std::swap(rows[0], rows[1]);
        std::swap(rows[1], rows[2]);
        if (atkinson) {
            // Only its margins: every other cell is written before it is read.
            std::int32_t* r = rows[2].data();
            r[0] = r[1] = r[cells - 1] = r[cells - 2] = 0;
        }
    }
}

}  // namespace

void Diffuse(const Plane& grey, Dither kind, bool serpentine, const DotRows& out) {
    DiffusionState state;
    state.kernelStrips = true;  // one strip, the last: the kernels may take it
    DiffuseRows(grey, kind, serpentine, 0, state, out);
}

void DiffuseRows(const Plane& grey, Dither kind, bool serpentine, std::uint32_t y0, DiffusionState& state,
                 const DotRows& out) {
    // The kernels keep the errors between their own strips of rows in the
    // scratch, so strips of whole multiples of their height go on where the
    // last one stopped; the first strip decides the road for all.
    if (y0 == 0 && state.scratch.empty() && state.rows[0].empty()) {
        const kernels::Table& k = kernels::Active();
        const std::size_t bytes = serpentine || !state.kernelStrips ? 0 : k.scratch(grey.width, false);
        if (bytes) state.scratch.assign(bytes, 0);
    }
    if (!state.scratch.empty()) {
        if (kernels::Active().diffuse(kind == Dither::Atkinson, grey.Levels(), grey.width, grey.height,
                              {out.base, out.stride, out.x0}, state.scratch.data()))
            return;
        state.scratch.clear();  // no kernel after all: only a first strip gets here
    }
    if (kind == Dither::Atkinson) Diffused<true>(grey, serpentine, y0, state, out);
    else Diffused<false>(grey, serpentine, y0, state, out);
}

}  // namespace image
}  // namespace tolvaric
