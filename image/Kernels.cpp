// The kernel tables of the picture steps, one per instruction-set level.
// The scalar table does nothing itself: its kernels leave all the work to
// the steps' own code, which is the reference the vector kernels are
// tested against.
#include "image/Kernels.h"

#include "platform/Cpu.h"

namespace tolvaric {
namespace image {

namespace {

using kernels::Inks;
using kernels::Rows;

std::size_t NoGrey(const unsigned char*, std::size_t, unsigned char*) { return 0; }
std::size_t NoDots(const unsigned char*, const unsigned char*, unsigned char*, std::size_t) { return 0; }
std::size_t NoOver(const unsigned char*, std::size_t, const unsigned char*, unsigned char*) { return 0; }
std::size_t NoHalve(const std::uint16_t*, const unsigned char*, const unsigned char*, const unsigned char*, unsigned char*,
                    std::size_t) {
    return 0;
}
std::size_t NoScratch(std::size_t, bool) { return 0; }
bool NoDiffuse(bool, const unsigned char*, std::size_t, std::size_t, Rows, void*) { return false; }
bool NoTwoInk(const Inks&, bool, const unsigned char*, std::size_t, std::size_t, Rows, void*) { return false; }

struct Tables {
    kernels::Table byLevel[platform::kVectorLevels];
    Tables() {
        kernels::Table t{NoGrey, NoDots, NoOver, NoHalve, NoScratch, NoDiffuse, NoTwoInk};
        byLevel[0] = t;
#if defined(TOLVARIC_X86_KERNELS)
        kernels::AddSse2(t);
        byLevel[1] = t;
        kernels::AddSsse3(t);
        byLevel[2] = t;
        kernels::AddAvx2(t);
        byLevel[3] = t;
#else
        byLevel[1] = byLevel[2] = byLevel[3] = t;
#endif
    }
};

}  // namespace

const kernels::Table& Kernels() {
    static const Tables tables;
    return tables.byLevel[static_cast<int>(platform::UsedVectorLevel())];
}

}  // namespace image
}  // namespace tolvaric
