// Internal: what every C entry shares. Nothing crosses the boundary but
// codes: each entry catches every exception.
#ifndef TOLVARIC_CAPI_ENTRY_H
#define TOLVARIC_CAPI_ENTRY_H

#include "tolvaric/tolvaric.h"

class CPtrTransBitmap;

// The build defines TOLVARIC_ENTRY where callers may not keep the stack as
// the compiler assumes: code built by MSVC keeps it 4-byte aligned, g++ for
// 32-bit Windows takes 16 for granted at every function, so there each
// entry realigns it, for itself and for everything it calls.
#ifndef TOLVARIC_ENTRY
#define TOLVARIC_ENTRY
#endif

namespace tolvaric {
namespace capi {

// `body()`, or `failed` when it throws (exhausted memory, in practice).
template <class T, class Body>
T Guard(T failed, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failed;
    }
}

// The class object a bitmap handle is (capi/Bitmap.cpp).
CPtrTransBitmap& HeldImage(tolvaric_bitmap* bitmap);

// Where an optional out-parameter goes when the caller passes none.
inline long& Out(long* given, long& spare) { return given ? *given : spare; }

}  // namespace capi
}  // namespace tolvaric

#endif
