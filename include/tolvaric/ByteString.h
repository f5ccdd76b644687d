// CString and CStringArray: counted byte strings (any byte, NUL included)
// and a growable array of them, with value semantics.
#ifndef TOLVARIC_BYTESTRING_H
#define TOLVARIC_BYTESTRING_H

#include <type_traits>

#include "tolvaric/Export.h"

class TOLVARIC_API CString {
public:
    CString() noexcept : m_pData(EmptyBuffer()), m_nLength(0), m_nCapacity(0) {}
    CString(const char* data, int length);   // exactly `length` bytes, zeros included
    CString(char ch, int count);             // `count` copies of `ch`
    CString(const char* text);               // NUL-terminated text; null gives ""
    CString(const CString& other);
    CString(CString&& other) noexcept;
    ~CString();

    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const char* text);

    int GetLength() const noexcept { return m_nLength; }
    bool IsEmpty() const noexcept { return m_nLength == 0; }
    void Empty() noexcept;

    // Element access; the index must lie in 0 .. GetLength() - 1.
    char GetAt(int index) const { return m_pData[index]; }
    // A template so that an index of any integer type (a `long` included)
    // picks this over indexing the `const char*` conversion.
    template <typename Index, typename = std::enable_if_t<std::is_integral<Index>::value>>
    char operator[](Index index) const { return m_pData[index]; }
    void SetAt(int index, char ch) { m_pData[index] = ch; }

    // The bytes, followed by a NUL that is not part of the string.
    operator const char*() const noexcept { return m_pData; }
    const char* GetString() const noexcept { return m_pData; }

    // Writable access: room for at least `minLength` bytes (and the current
    // ones); ReleaseBuffer sets the new length, which must fit that room.
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int newLength);
    void ReleaseBuffer(int newLength);

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;
    int Find(char ch, int start = 0) const noexcept;

    CString& Append(const char* data, int length);
    CString& operator+=(const CString& other) { return Append(other.m_pData, other.m_nLength); }
    CString& operator+=(char ch) { return Append(&ch, 1); }

    friend CString operator+(const CString& a, const CString& b) {
        CString sum(a);
        sum.Append(b.m_pData, b.m_nLength);
        return sum;
    }
    friend CString operator+(const CString& a, const char* b) { return a + CString(b); }
    friend CString operator+(const char* a, const CString& b) { return CString(a) + b; }
    friend CString operator+(const CString& a, char b) {
        CString sum(a);
        sum.Append(&b, 1);
        return sum;
    }

    friend bool operator==(const CString& a, const CString& b) noexcept { return a.Equals(b); }
    friend bool operator!=(const CString& a, const CString& b) noexcept { return !a.Equals(b); }
    // Against NUL-terminated text (null is ""); without these, `s == "text"`
    // would be ambiguous between this and comparing pointers.
    friend bool operator==(const CString& a, const char* b) noexcept { return a.EqualsText(b); }
    friend bool operator==(const char* a, const CString& b) noexcept { return b.EqualsText(a); }
    friend bool operator!=(const CString& a, const char* b) noexcept { return !a.EqualsText(b); }
    friend bool operator!=(const char* a, const CString& b) noexcept { return !b.EqualsText(a); }

private:
    static char* EmptyBuffer() noexcept;
    bool Equals(const CString& other) const noexcept;
    bool EqualsText(const char* text) const noexcept;
    void Reserve(int capacity);

    char* m_pData;       // never null; m_pData[m_nLength] is 0
    int m_nLength;
    int m_nCapacity;     // 0 while m_pData is the shared empty buffer
};

class TOLVARIC_API CStringArray {
public:
    CStringArray() noexcept : m_pData(nullptr), m_nSize(0), m_nMaxSize(0) {}
    CStringArray(const CStringArray& other);
    CStringArray(CStringArray&& other) noexcept;
    ~CStringArray();
    CStringArray& operator=(const CStringArray& other);
    CStringArray& operator=(CStringArray&& other) noexcept;

    int GetSize() const noexcept { return m_nSize; }
    int GetCount() const noexcept { return m_nSize; }
    int GetUpperBound() const noexcept { return m_nSize - 1; }
    bool IsEmpty() const noexcept { return m_nSize == 0; }

    // Element access; the index must lie in 0 .. GetSize() - 1.
    const CString& GetAt(int index) const { return m_pData[index]; }
    CString& ElementAt(int index) { return m_pData[index]; }
    const CString& operator[](int index) const { return m_pData[index]; }
    CString& operator[](int index) { return m_pData[index]; }
    void SetAt(int index, const CString& value) { m_pData[index] = value; }

    // Grows with empty strings or shrinks to `newSize` elements.
    void SetSize(int newSize);
    // Stores at `index`, growing the array with empty strings up to it.
    void SetAtGrow(int index, const CString& value);
    void SetAtGrow(int index, CString&& value);
    int Add(const CString& value);
    int Add(CString&& value);
    void RemoveAll() noexcept;

private:
    void Reserve(int capacity);
    void Grow(int size);

    CString* m_pData;
    int m_nSize;
    int m_nMaxSize;
};

#endif
