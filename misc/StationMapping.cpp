// Placeholder until station and map-mode mapping lands.
#include "tolvaric/PtrMisc.h"

long CPtrMisc::GetStationIndex(long) { return 0; }
long CPtrMisc::GetStation(long, long) { return -1; }
long CPtrMisc::DotToMap(long, long, long) { return 0; }
long CPtrMisc::MapToDot(long, long, long) { return 0; }
