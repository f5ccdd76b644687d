// Placeholder until the message-pumping waits land.
#include "tolvaric/PtrMisc.h"

void CPtrMisc::SleepWPM(unsigned long, unsigned int, unsigned int, int, unsigned long, int, int) {}
unsigned long CPtrMisc::WaitForSingleObjectWPM(void*, unsigned long, unsigned int, unsigned int, int,
                                               unsigned long, int, int) { return 258; }
void CPtrMisc::ProcessMessage(unsigned int, unsigned int, int, int, int) {}
