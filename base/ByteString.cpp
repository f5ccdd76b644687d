/*
 * Implements a byte string that may contain NUL bytes, and a growable array of such strings. A
 * string either points at one shared empty byte with capacity 0 or owns a malloc block, so the
 * capacity, not the pointer, tells whether there is something to free. The array holds raw storage
 * in which only the first m_nSize slots are live objects. When it grows, the strings hand over
 * their pointers and their bytes stay where they are. Failed allocations and lengths out of range
 * both surface as std::bad_alloc.
 */
#include "tolvaric/ByteString.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Every string's buffer holds one byte more than its capacity, for the NUL.
char* Allocate(int capacity) {
    void* p = std::malloc(static_cast<size_t>(capacity) + 1);
    if (!p) throw std::bad_alloc();
    return static_cast<char*>(p);
}

// The limit is INT_MAX - 1, so that a length plus its terminating NUL still fits an int. Callers
// add in long long first, so a sum that is too large arrives here intact instead of wrapped.
int CheckedLength(long long n) {
    if (n < 0 || n > INT_MAX - 1) throw std::bad_alloc();
    return static_cast<int>(n);
}

}  // namespace

// Stands in for storage in strings of capacity 0, which keeps m_pData readable as an empty C
// string. It must be neither written through nor freed.
char* CString::EmptyBuffer() noexcept {
    static char empty[1] = {0};
    return empty;
}

// Copies exactly `length` bytes, NULs included. Because it delegates to the default constructor,
// Reserve starts from a valid empty string.
CString::CString(const char* data, int length) : CString() {
    if (length <= 0) return;
    Reserve(length);
    std::memcpy(m_pData, data, static_cast<size_t>(length));
    m_nLength = length;
    m_pData[length] = 0;
}

CString::CString(char ch, int count) : CString() {
    if (count <= 0) return;
    CheckedLength(count);
    if (ch == 0) {
        // calloc hands out fresh pages already zeroed: large blank bands cost nothing to clear.
        void* p = std::calloc(static_cast<size_t>(count) + 1, 1);
        if (!p) throw std::bad_alloc();
        m_pData = static_cast<char*>(p);
        m_nCapacity = count;
    } else {
        Reserve(count);
        std::memset(m_pData, ch, static_cast<size_t>(count));
        m_pData[count] = 0;
    }
    m_nLength = count;
}

// A null text gives an empty string. Going through Append means that even a short text gets a
// capacity of at least 16.
CString::CString(const char* text) : CString() {
    if (text) Append(text, CheckedLength(static_cast<long long>(std::strlen(text))));
}

CString::CString(const CString& other) : CString(other.m_pData, other.m_nLength) {}

CString::CString(CString&& other) noexcept
    : m_pData(other.m_pData), m_nLength(other.m_nLength), m_nCapacity(other.m_nCapacity) {
    other.m_pData = EmptyBuffer();
    other.m_nLength = 0;
    other.m_nCapacity = 0;
}

CString::~CString() {
    if (m_nCapacity) std::free(m_pData);
}

CString& CString::operator=(const CString& other) {
    if (this != &other) {
        if (other.m_nLength > m_nCapacity) {
            // The copy is made before the old block is let go, so a failed allocation leaves this
            // string as it was.
            CString copy(other);
            *this = std::move(copy);
        } else if (m_nCapacity) {
            // The block already held is reused. With capacity 0 the other string must be empty
            // too, and nothing may be written to the shared byte.
            std::memmove(m_pData, other.m_pData, static_cast<size_t>(other.m_nLength));
            m_nLength = other.m_nLength;
            m_pData[m_nLength] = 0;
        }
    }
    return *this;
}

CString& CString::operator=(CString&& other) noexcept {
    if (this != &other) {
        if (m_nCapacity) std::free(m_pData);
        m_pData = other.m_pData;
        m_nLength = other.m_nLength;
        m_nCapacity = other.m_nCapacity;
        other.m_pData = EmptyBuffer();
        other.m_nLength = 0;
        other.m_nCapacity = 0;
    }
    return *this;
}

CString& CString::operator=(const char* text) {
    // Copying first lets `text` point into this very string.
    CString copy(text);
    return *this = std::move(copy);
}

void CString::Empty() noexcept {
    if (m_nCapacity) std::free(m_pData);
    m_pData = EmptyBuffer();
    m_nLength = 0;
    m_nCapacity = 0;
}

// Only ever grows, and keeps the contents. If realloc fails, the old block is still owned and
// unchanged.
void CString::Reserve(int capacity) {
    if (capacity <= m_nCapacity) return;
    CheckedLength(capacity);
    // The shared empty byte did not come from malloc, so it cannot go to realloc; a first block is
    // allocated instead.
    if (m_nCapacity == 0) {
        m_pData = Allocate(capacity);
        m_pData[0] = 0;
    } else {
        void* p = std::realloc(m_pData, static_cast<size_t>(capacity) + 1);
        if (!p) throw std::bad_alloc();
        m_pData = static_cast<char*>(p);
    }
    m_nCapacity = capacity;
}

char* CString::GetBuffer(int minLength) {
    Reserve(minLength > m_nLength ? minLength : m_nLength);
    if (m_nCapacity == 0) Reserve(1);  // never hand out the shared empty buffer
    return m_pData;
}

// Bytes beyond the old length are not initialised; the caller has to fill them.
char* CString::GetBufferSetLength(int newLength) {
    if (newLength < 0) newLength = 0;
    char* p = GetBuffer(newLength);
    m_nLength = newLength;
    p[newLength] = 0;
    return p;
}

void CString::ReleaseBuffer(int newLength) {
    if (m_nCapacity == 0) return;
    if (newLength < 0) {
        // A negative length means the text ends at its first NUL. If the whole capacity holds
        // none, all of it counts, and the extra byte still has room for the terminator.
        const void* nul = std::memchr(m_pData, 0, static_cast<size_t>(m_nCapacity));
        newLength = nul ? static_cast<int>(static_cast<const char*>(nul) - m_pData) : m_nCapacity;
    }
    if (newLength > m_nCapacity) newLength = m_nCapacity;
    m_nLength = newLength;
    m_pData[newLength] = 0;
}

CString CString::Left(int count) const {
    if (count < 0) count = 0;
    if (count > m_nLength) count = m_nLength;
    return CString(m_pData, count);
}

CString CString::Mid(int first) const {
    if (first < 0) first = 0;
    if (first >= m_nLength) return CString();
    return CString(m_pData + first, m_nLength - first);
}

CString CString::Mid(int first, int count) const {
    if (first < 0) first = 0;
    if (first >= m_nLength || count <= 0) return CString();
    // Subtracting avoids the overflow that first + count could cause. With length 10, Mid(7, 5)
    // yields the last 3 bytes.
    if (count > m_nLength - first) count = m_nLength - first;
    return CString(m_pData + first, count);
}

CString CString::Right(int count) const {
    if (count < 0) count = 0;
    if (count > m_nLength) count = m_nLength;
    return CString(m_pData + (m_nLength - count), count);
}

// The result counts from the beginning of the string, not from `start`, and NUL bytes do not stop
// the search.
int CString::Find(char ch, int start) const noexcept {
    if (start < 0) start = 0;
    if (start >= m_nLength) return -1;
    const void* hit = std::memchr(m_pData + start, static_cast<unsigned char>(ch),
                                  static_cast<size_t>(m_nLength - start));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - m_pData) : -1;
}

CString& CString::Append(const char* data, int length) {
    if (length <= 0) return *this;
    const int newLength = CheckedLength(static_cast<long long>(m_nLength) + length);
    if (newLength > m_nCapacity) {
        // Growth by half again keeps appending amortised constant time.
        long long grown = static_cast<long long>(m_nCapacity) + m_nCapacity / 2;
        // A first append of 3 bytes reserves 16; a full string of 16 grows to 24.
        if (grown < 16) grown = 16;
        if (grown > INT_MAX - 1) grown = INT_MAX - 1;
        // `data` may lie inside this string, and Reserve may move the block, so its offset is kept
        // and the pointer rebuilt afterwards.
        const bool aliased = data >= m_pData && data < m_pData + m_nLength;
        const long long offset = aliased ? data - m_pData : 0;
        Reserve(newLength > grown ? newLength : static_cast<int>(grown));
        if (aliased) data = m_pData + offset;
    }
    std::memmove(m_pData + m_nLength, data, static_cast<size_t>(length));
    m_nLength = newLength;
    m_pData[m_nLength] = 0;
    return *this;
}

bool CString::Equals(const CString& other) const noexcept {
    return m_nLength == other.m_nLength &&
           std::memcmp(m_pData, other.m_pData, static_cast<size_t>(m_nLength)) == 0;
}

bool CString::EqualsText(const char* text) const noexcept {
    // Null compares equal to an empty string.
    if (!text) return m_nLength == 0;
    const size_t n = std::strlen(text);
    return n == static_cast<size_t>(m_nLength) && std::memcmp(m_pData, text, n) == 0;
}

CStringArray::CStringArray(const CStringArray& other) : CStringArray() {
    Reserve(other.m_nSize);
    for (int i = 0; i < other.m_nSize; ++i) {
        new (&m_pData[i]) CString(other.m_pData[i]);
        // The size advances with each element built, so if a later copy throws, the destructor
        // destroys just those that exist.
        m_nSize = i + 1;
    }
}

CStringArray::CStringArray(CStringArray&& other) noexcept
    : m_pData(other.m_pData), m_nSize(other.m_nSize), m_nMaxSize(other.m_nMaxSize) {
    other.m_pData = nullptr;
    other.m_nSize = 0;
    other.m_nMaxSize = 0;
}

CStringArray::~CStringArray() {
    RemoveAll();
    ::operator delete(m_pData);
}

CStringArray& CStringArray::operator=(const CStringArray& other) {
    if (this != &other) {
        CStringArray copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CStringArray& CStringArray::operator=(CStringArray&& other) noexcept {
    if (this != &other) {
        RemoveAll();
        ::operator delete(m_pData);
        m_pData = other.m_pData;
        m_nSize = other.m_nSize;
        m_nMaxSize = other.m_nMaxSize;
        other.m_pData = nullptr;
        other.m_nSize = 0;
        other.m_nMaxSize = 0;
    }
    return *this;
}

void CStringArray::Reserve(int capacity) {
    if (capacity <= m_nMaxSize) return;
    if (static_cast<size_t>(capacity) > static_cast<size_t>(-1) / sizeof(CString)) throw std::bad_alloc();
    CString* fresh = static_cast<CString*>(::operator new(static_cast<size_t>(capacity) * sizeof(CString)));
    for (int i = 0; i < m_nSize; ++i) {
        // Moving a CString cannot throw, so once the new storage is obtained the transfer runs to
        // its end.
        new (&fresh[i]) CString(std::move(m_pData[i]));
        m_pData[i].~CString();
    }
    ::operator delete(m_pData);
    m_pData = fresh;
    m_nMaxSize = capacity;
}

void CStringArray::Grow(int size) {
    if (size <= m_nMaxSize) return;
    // Doubling keeps appending amortised constant time; a single large
    // SetSize gets exactly what it asks for.
    long long grown = static_cast<long long>(m_nMaxSize) * 2;
    if (grown < 8) grown = 8;
    if (grown > INT_MAX) grown = INT_MAX;
    // From a maximum of 8, a size of 9 reserves 16, while a size of 100 reserves exactly 100.
    Reserve(size > grown ? size : static_cast<int>(grown));
}

void CStringArray::SetSize(int newSize) {
    if (newSize < 0) newSize = 0;
    if (newSize < m_nSize) {
        // Shrinking destroys the tail but keeps the storage for later growth.
        for (int i = newSize; i < m_nSize; ++i) m_pData[i].~CString();
        m_nSize = newSize;
        return;
    }
    Grow(newSize);
    for (int i = m_nSize; i < newSize; ++i) new (&m_pData[i]) CString();
    m_nSize = newSize;
}

void CStringArray::SetAtGrow(int index, const CString& value) {
    if (index < 0) return;
    if (index < m_nSize) {
        m_pData[index] = value;
        return;
    }
    CString copy(value);  // `value` may be an element that growing moves
    SetAtGrow(index, std::move(copy));
}

void CStringArray::SetAtGrow(int index, CString&& value) {
    if (index < 0) return;
    if (index < m_nSize) {
        m_pData[index] = std::move(value);
        return;
    }
    // index + 1 would overflow int.
    if (index == INT_MAX) throw std::bad_alloc();
    CString local(std::move(value));  // `value` may be an element that growing relocates
    // Slots between the old end and `index` become empty strings.
    SetSize(index + 1);
    m_pData[index] = std::move(local);
}

int CStringArray::Add(const CString& value) {
    SetAtGrow(m_nSize, value);
    return m_nSize - 1;
}

int CStringArray::Add(CString&& value) {
    SetAtGrow(m_nSize, std::move(value));
    return m_nSize - 1;
}

// Keeps the storage, so refilling the array needs no new allocation for its slots; the destructor
// and move assignment free it themselves.
void CStringArray::RemoveAll() noexcept {
    for (int i = 0; i < m_nSize; ++i) m_pData[i].~CString();
    m_nSize = 0;
}
