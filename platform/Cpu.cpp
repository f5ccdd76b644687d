// Asks the processor itself, through the compiler's built-ins, so that the
// answer is the same under every operating system of the same processor;
// those built-ins also check that the system saves the AVX registers. For
// AVX-512 the system's saved state is read here too (XGETBV), as a system
// (or an emulator) may leave the mask and upper registers out.
// Without them (another compiler or processor) the scalar code runs.
#include "platform/Cpu.h"

#include <atomic>

namespace tolvaric {
namespace platform {

namespace {

#if !defined(__EMSCRIPTEN__) && (defined(__GNUC__) || defined(__clang__)) && (defined(__i386__) || defined(__x86_64__))
// Whether the system saves the SSE, AVX, mask and both halves of the upper
// ZMM registers (XCR0 bits 1, 2, 5, 6 and 7).
bool SystemSavesZmm() {
    unsigned a = 1, b, c = 0, d;
    __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
    if (!(c & (1u << 27))) return false;  // no OSXSAVE: XGETBV would fault
    unsigned low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    (void)b, (void)d, (void)high;
    return (low & 0xE6u) == 0xE6u;
}
#endif

VectorLevel AskProcessor() {
#if defined(__EMSCRIPTEN__)
    // The toolchain calls itself x86, but the machine is WebAssembly: its
    // 128-bit vectors carry the SSSE3 kernels when the module was built
    // with them (an engine without them cannot load that module at all).
#if defined(__wasm_simd128__)
    return VectorLevel::kSsse3;
#else
    return VectorLevel::kScalar;
#endif
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__i386__) || defined(__x86_64__))
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("sse2")) return VectorLevel::kScalar;
    if (!__builtin_cpu_supports("ssse3")) return VectorLevel::kSse2;
    if (!__builtin_cpu_supports("avx2")) return VectorLevel::kSsse3;
    if (!__builtin_cpu_supports("avx512bw") || !__builtin_cpu_supports("avx512vl") ||
        !__builtin_cpu_supports("avx512vbmi") || !__builtin_cpu_supports("gfni") || !SystemSavesZmm())
        return VectorLevel::kAvx2;
    return VectorLevel::kAvx512;
#else
    return VectorLevel::kScalar;
#endif
}

// -1 until the first question; then the level in use.
std::atomic<int> g_used{-1};

}  // namespace

const char* VectorLevelName(VectorLevel level) {
    switch (level) {
    case VectorLevel::kSse2: return "sse2";
    case VectorLevel::kSsse3: return "ssse3";
    case VectorLevel::kAvx2: return "avx2";
    case VectorLevel::kAvx512: return "avx512";
    default: return "scalar";
    }
}

VectorLevel SupportedVectorLevel() {
    static const VectorLevel supported = AskProcessor();  // thread-safe first use
    return supported;
}

VectorLevel UsedVectorLevel() {
    int used = g_used.load(std::memory_order_acquire);
    if (used < 0) {
        int expected = -1;
        const int supported = static_cast<int>(SupportedVectorLevel());
        // A level forced meanwhile by another thread stays.
        used = g_used.compare_exchange_strong(expected, supported, std::memory_order_acq_rel) ? supported : expected;
    }
    return static_cast<VectorLevel>(used);
}

bool UseVectorLevel(VectorLevel level) {
    if (static_cast<int>(level) > static_cast<int>(SupportedVectorLevel()) || static_cast<int>(level) < 0)
        return false;
    g_used.store(static_cast<int>(level), std::memory_order_release);
    return true;
}

}  // namespace platform
}  // namespace tolvaric
