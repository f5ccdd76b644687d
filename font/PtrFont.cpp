#include "tolvaric/PtrFont.h"

#include "platform/Lock.h"

using tolvaric::platform::LockGuard;

namespace {

constexpr PTR_FONT kDefaultFont = {1, 1, 1, 0, 1, 1};

}  // namespace

// Nobody else can see the object yet, so the defaults go in without the lock.
CPtrFont::CPtrFont() : m_Font1(kDefaultFont), m_Font2(kDefaultFont), m_csFont{} {
    tolvaric::platform::CreateLock(m_csFont);
}

CPtrFont::CPtrFont(PTR_FONT first, PTR_FONT second) : m_Font1(kDefaultFont), m_Font2(kDefaultFont), m_csFont{} {
    tolvaric::platform::CreateLock(m_csFont);
    CPtrFont::SetInfo(first, second);
}

// The source's pair is read under the source's lock, so a copy made while
// another thread sets the source is never a mix of two pairs. GetInfo
// changes nothing but the (mutable) lock, so calling it on a const source
// is sound.
CPtrFont::CPtrFont(const CPtrFont& other) : m_Font1(kDefaultFont), m_Font2(kDefaultFont), m_csFont{} {
    tolvaric::platform::CreateLock(m_csFont);
    PTR_FONT first, second;
    const_cast<CPtrFont&>(other).CPtrFont::GetInfo(&first, &second);
    m_Font1 = first;
    m_Font2 = second;
}

CPtrFont::~CPtrFont() { tolvaric::platform::DestroyLock(m_csFont); }

// One lock at a time (the source's to read, then our own to write): two
// objects assigned to each other on two threads cannot deadlock, and
// assigning an object to itself needs no special case.
CPtrFont& CPtrFont::operator=(const CPtrFont& other) {
    PTR_FONT first, second;
    const_cast<CPtrFont&>(other).CPtrFont::GetInfo(&first, &second);
    CPtrFont::SetInfo(first, second);
    return *this;
}

void CPtrFont::SetInfo(PTR_FONT first, PTR_FONT second) {
    LockGuard hold(m_csFont);
    m_Font1 = first;
    m_Font2 = second;
}

void CPtrFont::GetInfo(PTR_FONT* first, PTR_FONT* second) {
    LockGuard hold(m_csFont);
    *first = m_Font1;
    *second = m_Font2;
}
