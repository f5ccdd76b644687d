// Placeholder until comma lists land.
#include "tolvaric/PtrMisc.h"

long CPtrMisc::SepalateList(CString, long, long*) { return 2; }
