#include "tolvaric/PtrMisc.h"

// The class holds no data; an instance serves only to call the statics.
CPtrMisc::CPtrMisc() = default;
CPtrMisc::CPtrMisc(const CPtrMisc&) = default;
CPtrMisc::~CPtrMisc() = default;
CPtrMisc& CPtrMisc::operator=(const CPtrMisc&) = default;
