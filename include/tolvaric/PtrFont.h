// CPtrFont: two font-setting records that several threads set and read as
// whole pairs.
#ifndef TOLVARIC_PTRFONT_H
#define TOLVARIC_PTRFONT_H

#include "tolvaric/Export.h"
#include "tolvaric/PtrLockStorage.h"

// Six values whose meaning belongs to the caller.
struct PTR_FONT {
    long lValue1;
    long lValue2;
    long lValue3;
    long lValue4;
    long lValue5;
    long lValue6;
};

class TOLVARIC_API CPtrFont {
public:
    CPtrFont();
    CPtrFont(PTR_FONT first, PTR_FONT second);
    CPtrFont(const CPtrFont& other);
    virtual ~CPtrFont();
    CPtrFont& operator=(const CPtrFont& other);

    virtual void SetInfo(PTR_FONT first, PTR_FONT second);
    virtual void GetInfo(PTR_FONT* first, PTR_FONT* second);

protected:
    PTR_FONT m_Font1;
    PTR_FONT m_Font2;
    mutable CPtrLockStorage m_csFont;  // each object's own lock, never copied; taken to read a const source
};

#endif
