// Placeholder until the band conversions land.
#include "tolvaric/PtrTransBitmap.h"

long CPtrTransBitmap::TransToColumn(CStringArray& bands, long, long, int, long) { bands.SetSize(0); return OPOS_E_ILLEGAL; }
long CPtrTransBitmap::TransToColumnMono(CStringArray&, long, long, int) { return OPOS_E_ILLEGAL; }
long CPtrTransBitmap::TransToColumnColor(CStringArray&, long, long, int, long) { return OPOS_E_ILLEGAL; }
long CPtrTransBitmap::TransToRaster(CStringArray& bands, long, long) { bands.SetSize(0); return OPOS_E_ILLEGAL; }
long CPtrTransBitmap::TransToRasterMono(CStringArray&, long) { return OPOS_E_ILLEGAL; }
long CPtrTransBitmap::TransToRasterColor(CStringArray&, long, long) { return OPOS_E_ILLEGAL; }
