// The C allocator of glibc, replaced by one that counts and hands on to
// glibc's own functions. Sizes are what the heap really gives
// (malloc_usable_size), so that a block counts the same when it is freed.
// Elsewhere nothing is counted and the benchmarks leave the counts out.
#include "Allocations.h"

#include <atomic>
#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<uint64_t> g_allocated{0};
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_start{0};
std::atomic<int64_t> g_peak{0};

void* Counted(void* p) {
    if (p) {
        const auto size = static_cast<int64_t>(malloc_usable_size(p));
        g_allocated.fetch_add(static_cast<uint64_t>(size), std::memory_order_relaxed);
        const int64_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
        int64_t peak = g_peak.load(std::memory_order_relaxed);
        while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
        }
    }
    return p;
}

void Uncounted(void* p) {
    if (p) g_live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* malloc(size_t size) { return Counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }
void* realloc(void* p, size_t size) {
    Uncounted(p);
    return Counted(__libc_realloc(p, size));
}
void free(void* p) {
    Uncounted(p);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }
int posix_memalign(void** out, size_t alignment, size_t size) {
    void* p = Counted(__libc_memalign(alignment, size));
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}

namespace bench_support {

void StartCounting() {
    g_allocated.store(0);
    g_start.store(g_live.load());
    g_peak.store(g_live.load());
}
uint64_t BytesAllocated() { return g_allocated.load(); }
uint64_t PeakAboveStart() { return static_cast<uint64_t>(g_peak.load() - g_start.load()); }
bool AllocationsCountable() { return true; }

}  // namespace bench_support

#else

namespace bench_support {
void StartCounting() {}
uint64_t BytesAllocated() { return 0; }
uint64_t PeakAboveStart() { return 0; }
bool AllocationsCountable() { return false; }
}  // namespace bench_support

#endif
