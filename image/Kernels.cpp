// The kernel tables of the picture steps, one per instruction-set level.
// The scalar table does nothing itself: its kernels leave all the work to
// the steps' own code, which is the reference the vector kernels are
// tested against.
#include "image/Kernels.h"

#include "base/KernelLevels.h"
#include "platform/Cpu.h"

namespace tolvaric {
namespace image {
namespace kernels {

namespace {

std::size_t NoGrey(const unsigned char*, std::size_t, unsigned char*) { return 0; }
std::size_t NoOpaqueGrey(const unsigned char*, std::size_t, unsigned char*, bool&) { return 0; }
std::size_t NoDots(const unsigned char*, const unsigned char*, unsigned char*, std::size_t) { return 0; }
std::size_t NoOver(const unsigned char*, std::size_t, const unsigned char*, unsigned char*) { return 0; }
std::size_t NoHalve(const std::uint16_t*, const unsigned char*, const unsigned char*, const unsigned char*, unsigned char*,
                    std::size_t) {
    return 0;
}
std::size_t NoScratch(std::size_t, bool) { return 0; }
bool NoDiffuse(bool, const unsigned char*, std::size_t, std::size_t, Rows, void*) { return false; }
bool NoTwoInk(const Inks&, bool, const unsigned char*, std::size_t, std::size_t, Rows, void*) { return false; }
std::size_t NoFamily(const Family&, const unsigned char*, std::size_t, unsigned char*, unsigned char*) { return 0; }
std::size_t NoFamilyDots(const unsigned char*, const unsigned char*, const unsigned char*, unsigned char*, std::size_t) {
    return 0;
}
std::size_t NoFamilyScratch(std::size_t) { return 0; }
bool NoFamilyDiffuse(bool, const unsigned char*, const unsigned char*, std::size_t, std::size_t, Rows, void*) {
    return false;
}

#if defined(TOLVARIC_WASM_KERNELS)
// WebAssembly's level: the SSSE3 kernels, some replaced by wasm's own.
void AddSsse3AndWasm128(Table& table) {
    AddSsse3(table);
    AddWasm128(table);
}
#endif

struct Tables {
    kernels::Table byLevel[kKernelLevels];
    Tables() {
        const Table none{NoGrey, NoOpaqueGrey, NoDots, NoOver, NoHalve, NoScratch, NoDiffuse, NoTwoInk,
                           NoFamily,  NoFamilyDots, NoFamilyScratch, NoFamilyDiffuse};
        FillKernelLevels(byLevel, none, none, {
#if defined(TOLVARIC_WASM_KERNELS)
            AddSse2, AddSsse3AndWasm128, AddAvx2
#elif defined(TOLVARIC_X86_KERNELS)
            AddSse2, AddSsse3, AddAvx2
#endif
        });
    }
};

}  // namespace

const Table& ForLevel(int level) {
    static const Tables tables;
    return tables.byLevel[KernelLevelIndex(level)];
}

const Table& Active() { return ForLevel(static_cast<int>(platform::UsedVectorLevel())); }

}  // namespace kernels
}  // namespace image
}  // namespace tolvaric
