// Placeholder until the font holder lands.
#include "tolvaric/PtrFont.h"

CPtrFont::CPtrFont() : m_Font1{1, 1, 1, 0, 1, 1}, m_Font2{1, 1, 1, 0, 1, 1}, m_csFont{} {}
CPtrFont::CPtrFont(PTR_FONT first, PTR_FONT second) : m_Font1(first), m_Font2(second), m_csFont{} {}
CPtrFont::CPtrFont(const CPtrFont& other) : m_Font1(other.m_Font1), m_Font2(other.m_Font2), m_csFont{} {}
CPtrFont::~CPtrFont() = default;
CPtrFont& CPtrFont::operator=(const CPtrFont& other) { m_Font1 = other.m_Font1; m_Font2 = other.m_Font2; return *this; }
void CPtrFont::SetInfo(PTR_FONT first, PTR_FONT second) { m_Font1 = first; m_Font2 = second; }
void CPtrFont::GetInfo(PTR_FONT* first, PTR_FONT* second) { *first = m_Font1; *second = m_Font2; }
