// Placeholder until BinaryConversion lands.
#include "tolvaric/PtrMisc.h"

void CPtrMisc::ConvertToASCII(long, const char*, long, CString& text) { text.Empty(); }
long CPtrMisc::ConvertToBinary(long, const char*, long, CString& data) { data.Empty(); return OPOS_SUCCESS; }
long CPtrMisc::ConvertToBinary(long, unsigned short**, CString& data) { data.Empty(); return OPOS_SUCCESS; }
long CPtrMisc::ConvertToBinary(long, const char*, CString& data) { data.Empty(); return OPOS_SUCCESS; }
