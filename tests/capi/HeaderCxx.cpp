// The C header compiles as C++ with every warning an error, alone and
// together with the class headers, in either order.
#include <tolvaric/tolvaric.h>
#include <tolvaric/PtrMessageQueue.h>
#include <tolvaric/PtrTransBitmap.h>

long TolvaricHeaderCheckCxx();

long TolvaricHeaderCheckCxx() {
    return TOLVARIC_WAIT_TIMEOUT == 258 && OPOS_E_ILLEGAL == TOLVARIC_E_ILLEGAL ? 0 : 1;
}
