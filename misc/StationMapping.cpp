// Station codes and indices, and lengths between printer dots and the
// map-mode units.
//
// Values are 32-bit. A value or resolution beyond the 32-bit range (which
// a 64-bit `long` can hold) counts as the nearest 32-bit limit; products
// are worked out in 64 bits, and a result beyond the 32-bit range becomes
// the nearest limit.
#include "tolvaric/PtrMisc.h"

#include <cstdint>

#include "tolvaric/Diagnostics.h"

namespace {

constexpr std::int64_t kMin32 = INT32_MIN;
constexpr std::int64_t kMax32 = INT32_MAX;

std::int64_t Clamp32(std::int64_t v) { return v < kMin32 ? kMin32 : v > kMax32 ? kMax32 : v; }

}  // namespace

namespace tolvaric {
namespace diagnostics {

long UnitsPerInch(long mapMode) {
    switch (mapMode) {
    case PTR_MM_TWIPS: return 1440;
    case PTR_MM_ENGLISH: return 1000;
    case PTR_MM_METRIC: return 2540;
    default: return 0;
    }
}

}  // namespace diagnostics
}  // namespace tolvaric

using tolvaric::diagnostics::UnitsPerInch;

long CPtrMisc::GetStationIndex(long station) {
    switch (station) {
    case PTR_S_SLIP: return 1;
    case PTR_S_JOURNAL: return 2;
    default: return 0;  // the receipt, and every code that is no single station
    }
}

long CPtrMisc::GetStation(long index, long secondIndex) {
    if (secondIndex == -2) {
        switch (index) {
        case 0: return PTR_S_RECEIPT;
        case 1: return PTR_S_SLIP;
        case 2: return PTR_S_JOURNAL;
        default: return -1;
        }
    }
    if (index == 0 && secondIndex == 2) return PTR_TWO_RECEIPT_JOURNAL;
    if (index == 1 && secondIndex == 2) return PTR_TWO_SLIP_JOURNAL;
    if (index == 1 && secondIndex == 0) return PTR_TWO_SLIP_RECEIPT;
    return -1;
}

// A remainder adds one to the truncated quotient: for a positive length the
// result never stands for fewer dots than given (-1 dot at 203 dpi, -7.09
// twips, gives -7 + 1 = -6).
long CPtrMisc::DotToMap(long value, long mapMode, long dotsPerInch) {
    const std::int64_t v = Clamp32(value);
    if (mapMode == PTR_MM_DOTS) return static_cast<long>(v);
    const std::int64_t perInch = UnitsPerInch(mapMode);
    const std::int64_t resolution = Clamp32(dotsPerInch);
    // No resolution to divide by: nothing sensible to give but 0.
    if (perInch == 0 || resolution <= 0) return 0;
    const std::int64_t p = v * perInch;
    std::int64_t q = p / resolution;
    if (p % resolution != 0) ++q;
    return static_cast<long>(Clamp32(q));
}

// A length that is not zero never becomes zero dots.
long CPtrMisc::MapToDot(long value, long mapMode, long dotsPerInch) {
    const std::int64_t v = Clamp32(value);
    std::int64_t r = 0;
    if (mapMode == PTR_MM_DOTS) {
        r = v;
    } else if (const std::int64_t perInch = UnitsPerInch(mapMode)) {
        r = Clamp32(v * Clamp32(dotsPerInch) / perInch);
    }
    return r == 0 && v != 0 ? 1 : static_cast<long>(r);
}
