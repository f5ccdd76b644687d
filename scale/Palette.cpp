// The colour tables of scaled images and their nearest-colour matchers, each
// built once, on first use.
#include "scale/Palette.h"

namespace tolvaric {
namespace resample {

namespace {

// Holds the fixed colour tables for 1, 4 and 8 bits and finds a colour's nearest entry in them.
// CellMatcher sorts out in advance which entries can win in each colour cell; the 1- and 4-bit
// paths ask it directly, while for 8 bits it only fills a table of answers, one for each 5-bit
// key. Function-local statics build the larger tables on first call and keep them, so the returned
// pointers and references stay valid between calls.
constexpr uint32_t kMonoTable[2] = {0x000000, 0xFFFFFF};
constexpr uint32_t kVgaTable[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                    0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                    0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr uint32_t kSystemLow[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                     0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
constexpr uint32_t kSystemHigh[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                      0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

struct EightBitTable {
    uint32_t colours[256];
    EightBitTable() {
        // Index bits bbgggrrr; the first and last ten entries hold the system colours.
        for (uint32_t i = 0; i < 256; ++i)
            colours[i] = ((i & 7) * 0x20) << 16 | ((i >> 3 & 7) * 0x20) << 8 | (i >> 6 & 3) * 0x40;
        // Must follow the cube fill, since it overwrites both ends: entry 255 would otherwise stay
        // 0xE0E0C0 instead of white.
        for (int i = 0; i < 10; ++i) {
            colours[i] = kSystemLow[i];
            colours[246 + i] = kSystemHigh[i];
        }
    }
};

const uint32_t* SystemTable() {
    static const EightBitTable table;
    return table.colours;
}

struct FiveBitLookup {
    uint8_t index[32768];
    FiveBitLookup() {
        const CellMatcher matcher(SystemTable(), 256);
        for (uint32_t key = 0; key < 32768; ++key) {
            // Key 0x7C00, full red alone, becomes 0xFC0404.
            const uint32_t centre = ((key >> 10) * 8 + 4) << 16 | ((key >> 5 & 31) * 8 + 4) << 8 | ((key & 31) * 8 + 4);
            index[key] = static_cast<uint8_t>(matcher.Nearest(centre));
        }
    }
};

}  // namespace

// Keeps the table pointer without copying, so the table must outlive the matcher. The 4097th slot
// of first_ closes the last cell's candidate list.
CellMatcher::CellMatcher(const uint32_t* table, int entries) : table_(table), first_(4097) {
    std::vector<uint32_t> lowest(static_cast<size_t>(entries));
    for (uint32_t cell = 0; cell < 4096; ++cell) {
        const int lo[3] = {static_cast<int>(cell >> 8) * 16, static_cast<int>(cell >> 4 & 15) * 16,
                           static_cast<int>(cell & 15) * 16};
        // The smallest farthest distance: one entry lies at least this near to every colour of the
        // cell, so an entry whose nearest distance is larger can never win. In cell 0 of the mono
        // table black reaches at most 3 * 15 * 15 = 675 while white starts at 3 * 240 * 240 =
        // 172800, so only black is listed.
        uint32_t bestFar = UINT32_MAX;
        for (int e = 0; e < entries; ++e) {
            uint32_t nearSq = 0, farSq = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int v = Channel(table[e], 16 - 8 * ch);
                const int below = lo[ch] - v, above = v - (lo[ch] + 15);
                // Zero when the channel value lies inside the cell's range.
                const int gap = below > 0 ? below : above > 0 ? above : 0;
                const int far = v - lo[ch] > lo[ch] + 15 - v ? v - lo[ch] : lo[ch] + 15 - v;
                nearSq += static_cast<uint32_t>(gap * gap);
                farSq += static_cast<uint32_t>(far * far);
            }
            lowest[static_cast<size_t>(e)] = nearSq;
            if (farSq < bestFar) bestFar = farSq;
        }
        first_[cell] = static_cast<uint32_t>(candidates_.size());
        // Ascending order matters: Nearest replaces its best only on a strictly smaller distance,
        // so ties keep the lowest index. The entry that set bestFar passes this test itself, so no
        // list is empty.
        for (int e = 0; e < entries; ++e)
            if (lowest[static_cast<size_t>(e)] <= bestFar) candidates_.push_back(static_cast<uint8_t>(e));
    }
    first_[4096] = static_cast<uint32_t>(candidates_.size());
}

const CellMatcher& MonoMatcher() {
    static const CellMatcher matcher(kMonoTable, 2);
    return matcher;
}

const CellMatcher& VgaMatcher() {
    static const CellMatcher matcher(kVgaTable, 16);
    return matcher;
}

const uint8_t* FiveBitIndex() {
    static const FiveBitLookup lookup;
    return lookup.index;
}

const uint32_t* Table(int bitCount) {
    switch (bitCount) {
    case 1: return kMonoTable;
    case 4: return kVgaTable;
    case 8: return SystemTable();
    default: return nullptr;
    }
}

int NearestEntry(int bitCount, uint32_t colour) {
    switch (bitCount) {
    case 1: return MonoMatcher().Nearest(colour);
    case 4: return VgaMatcher().Nearest(colour);
    // Colours that differ only in the low three bits of a channel share a key and so an entry, as
    // 0x000000 and 0x070707 do.
    case 8: return FiveBitIndex()[FiveBitKey(colour)];
    default: return -1;
    }
}

}  // namespace resample
}  // namespace tolvaric
