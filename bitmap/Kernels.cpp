// The kernel tables, one per instruction-set level. The scalar table does
// nothing itself: its kernels leave every row to the fillers' own code,
// which is the reference the vector kernels are tested against.
#include "bitmap/Kernels.h"

#include "base/KernelLevels.h"
#include "platform/Cpu.h"

namespace tolvaric {
namespace conv {
namespace kernels {

namespace {

// The 0 is the count of leading pixels done in each row: PixelRows turns it into a start at output
// byte 0, so the filler's Rest makes the whole row from its tables.
size_t NoPixels(const DotMasks&, const unsigned char*, size_t, size_t, unsigned char*, size_t, size_t) { return 0; }
size_t NoBytes(const unsigned char*, size_t, size_t, unsigned char*, size_t, size_t, unsigned char, unsigned char) {
    return 0;
}
size_t NoColumns(const DotMasks&, const unsigned char* const*, unsigned char*, size_t, size_t) { return 0; }
size_t NoBitColumns(const unsigned char* const*, unsigned char, unsigned char*, size_t, size_t) { return 0; }
size_t NoBand(const DotMasks&, const unsigned char* const*, size_t, unsigned char*, size_t) { return 0; }
size_t NoBitBand(const unsigned char* const*, unsigned char, size_t, unsigned char*, size_t) { return 0; }
size_t NoBitBands(const unsigned char*, std::ptrdiff_t, size_t, size_t, unsigned char, unsigned char*, size_t, size_t) {
    return 0;
}

struct Tables {
    Table byLevel[kKernelLevels];
    Tables() {
        // Entries go by position, so their order must follow Table's members; three of the stubs
        // fill two slots each.
        const Table none{NoPixels, NoPixels, NoBytes, NoColumns, NoColumns, NoBitColumns, NoBand, NoBand, NoBitBand, NoBitBands};
        FillKernelLevels(byLevel, none, none, {
#if defined(TOLVARIC_X86_KERNELS)
            AddSse2, AddSsse3, AddAvx2, AddAvx512
#endif
        });
    }
};

}  // namespace

const Table& ForLevel(int level) {
    // The static lives until the program ends, so the raster fillers can hold a reference to a
    // table as a member.
    static const Tables tables;
    return tables.byLevel[KernelLevelIndex(level)];
}

const Table& Active() { return ForLevel(static_cast<int>(platform::UsedVectorLevel())); }

// Splits a pixel value into its top bit (half), the next three bits (high) and the low four. Value
// 179 is 128 + 16 * 3 + 3, so its flag becomes bit 3 of eight[1][3].
void MakeDotMasks(const unsigned char printed[256], DotMasks& masks) {
    for (int half = 0; half < 2; ++half)
        for (int low = 0; low < 16; ++low) {
            unsigned bits = 0;
            for (int high = 0; high < 8; ++high) bits |= (printed[128 * half + 16 * high + low] != 0) << high;
            masks.eight[half][low] = static_cast<unsigned char>(bits);
        }
    // A 4-bit pixel has only 16 values, so the first 16 flags suffice, each widened to a full
    // byte.
    for (int v = 0; v < 16; ++v) masks.four[v] = printed[v] ? 0xFF : 0;
}

}  // namespace kernels
}  // namespace conv
}  // namespace tolvaric
