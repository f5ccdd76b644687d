// Internal: the colour tables that a scaled image of 1, 4 or 8 bits gets, and
// the matchers that find a colour's nearest entry in them.
#ifndef TOLVARIC_SCALE_PALETTE_H
#define TOLVARIC_SCALE_PALETTE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolvaric {
namespace resample {

// Colours are 0xXXRRGGBB: red, green, blue as in a COLORREF turned round, and
// XX the fourth byte of a 32-bit pixel (0 for every other depth).

// The colour table that goes with a scaled image of this depth: the one the
// Windows drawing layer writes (black and white; the 16 VGA colours; the 20
// system colours around an 8 x 8 x 4 colour cube). Null above 8 bits; the
// entry count is bmp::FullTableEntries.
const uint32_t* Table(int bitCount);

// The nearest entry of Table(bitCount) for a colour (1, 4 or 8 bits), as the
// scaled image gets it: exact for 1 and 4 bits; for 8 bits the colour is
// first reduced to 5 bits a channel, as the drawing layer does.
int NearestEntry(int bitCount, uint32_t colour);

inline int Channel(uint32_t colour, int shift) { return static_cast<int>(colour >> shift & 0xFF); }

inline uint32_t Distance(uint32_t a, uint32_t b) {
    const int dr = Channel(a, 16) - Channel(b, 16);
    const int dg = Channel(a, 8) - Channel(b, 8);
    const int db = Channel(a, 0) - Channel(b, 0);
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// Exact nearest entry (the lowest index among equals) without a search of the
// whole table: colours fall into 16 x 16 x 16 cells, and each cell lists only
// the entries that can be nearest to some colour inside it.
class CellMatcher {
public:
    CellMatcher(const uint32_t* table, int entries);

    int Nearest(uint32_t colour) const {
        const uint32_t cell = (colour >> 12 & 0xF00) | (colour >> 8 & 0xF0) | (colour >> 4 & 0xF);
        uint32_t k = first_[cell];
        const uint32_t end = first_[cell + 1];
        int best = candidates_[k];
        if (end - k == 1) return best;
        uint32_t bestDistance = Distance(colour, table_[best]);
        for (++k; k < end; ++k) {
            const uint32_t d = Distance(colour, table_[candidates_[k]]);
            if (d < bestDistance) {
                bestDistance = d;
                best = candidates_[k];
            }
        }
        return best;
    }

private:
    const uint32_t* table_;
    std::vector<uint32_t> first_;
    std::vector<uint8_t> candidates_;
};

const CellMatcher& MonoMatcher();  // for Table(1)
const CellMatcher& VgaMatcher();   // for Table(4)

// The 8-bit table is matched on 5 bits a channel (the centre of each step of
// 8), as the drawing layer does; so one lookup of 32768 entries is exact:
// FiveBitIndex()[FiveBitKey(colour)] is the nearest entry of Table(8).
const uint8_t* FiveBitIndex();

inline uint32_t FiveBitKey(uint32_t c) { return (c >> 9 & 0x7C00) | (c >> 6 & 0x3E0) | (c >> 3 & 0x1F); }

}  // namespace resample
}  // namespace tolvaric

#endif
