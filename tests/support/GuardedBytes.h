// Bytes that end where a page the process may not touch begins, so that a
// read or write one byte past them faults at once, with or without a
// sanitizer: for kernels whose last block could reach past their input.
#ifndef TOLVARIC_TESTS_GUARDED_BYTES_H
#define TOLVARIC_TESTS_GUARDED_BYTES_H

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace testing_support {

class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<std::uint8_t>& bytes) : size_(bytes.size()) {
        const std::size_t page = PageSize();
        const std::size_t data = (size_ + page - 1) / page * page;
        total_ = data + page;
#if defined(_WIN32)
        base_ = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, total_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!base_) throw std::bad_alloc();
        DWORD old = 0;
        VirtualProtect(base_ + data, page, PAGE_NOACCESS, &old);
#else
        void* p = ::mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        base_ = static_cast<std::uint8_t*>(p);
        ::mprotect(base_ + data, page, PROT_NONE);
#endif
        begin_ = base_ + data - size_;
        if (size_) std::memcpy(begin_, bytes.data(), size_);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    ~GuardedBytes() {
#if defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        ::munmap(base_, total_);
#endif
    }
    const std::uint8_t* data() const { return begin_; }
    std::uint8_t* data() { return begin_; }
    std::size_t size() const { return size_; }

private:
    static std::size_t PageSize() {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
#else
        return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
#endif
    }
    std::size_t size_, total_ = 0;
    std::uint8_t* base_ = nullptr;
    std::uint8_t* begin_ = nullptr;
};

}  // namespace testing_support

#endif
