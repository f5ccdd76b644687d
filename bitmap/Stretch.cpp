// Placeholder until scaling lands.
#include "tolvaric/PtrTransBitmap.h"

long CPtrTransBitmap::StretchData(long, long, int) { return OPOS_E_ILLEGAL; }
