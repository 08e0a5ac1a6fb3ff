#include "cpu_dispatch.h"

// A build for SSE2 is an x86 build: the CPU can be asked about the rest.
#if ISING_COMPILING_FOR_SSE2
#define ISING_X86_SIMD 1
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace ising {

namespace {

#if defined(ISING_X86_SIMD)

struct CpuidRegisters {
    unsigned eax, ebx, ecx, edx;
};

CpuidRegisters cpuid(unsigned leaf, unsigned subleaf)
{
    CpuidRegisters r{0, 0, 0, 0};
#if defined(_MSC_VER)
    int out[4];
    __cpuidex(out, static_cast<int>(leaf), static_cast<int>(subleaf));
    r = {static_cast<unsigned>(out[0]), static_cast<unsigned>(out[1]),
         static_cast<unsigned>(out[2]), static_cast<unsigned>(out[3])};
#else
    if (leaf > static_cast<unsigned>(__get_cpuid_max(0, nullptr)))
        return r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#endif
    return r;
}

// The register state the operating system saves on a context switch (XCR0).
unsigned long long savedRegisterState()
{
#if defined(_MSC_VER)
    return _xgetbv(0);
#else
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<unsigned long long>(hi) << 32) | lo;
#endif
}

// AVX2 together with FMA, which every AVX2 processor also has.
bool cpuRunsAvx2()
{
    const CpuidRegisters basic = cpuid(1, 0);
    const bool fma = (basic.ecx >> 12) & 1u;
    const bool osSavesState = (basic.ecx >> 27) & 1u;  // OSXSAVE
    const bool avx = (basic.ecx >> 28) & 1u;
    if (!fma || !osSavesState || !avx)
        return false;
    const unsigned long long xmmAndYmm = 0x6;  // SSE and AVX state enabled by the OS
    if ((savedRegisterState() & xmmAndYmm) != xmmAndYmm)
        return false;
    return (cpuid(7, 0).ebx >> 5) & 1u;  // AVX2
}

#endif

}  // namespace

const char* simdTargetName(SimdTarget target)
{
    switch (target) {
    case SimdTarget::portable: return "portable";
    case SimdTarget::sse2: return "sse2";
    case SimdTarget::avx2: return "avx2";
    }
    return "unknown";
}

bool cpuRunsSimdTarget(SimdTarget target)
{
    switch (target) {
    case SimdTarget::portable: return true;
#if defined(ISING_X86_SIMD)
    case SimdTarget::sse2: return true;  // the baseline of every x86-64 and of this 32-bit build
    case SimdTarget::avx2: return cpuRunsAvx2();
#else
    case SimdTarget::sse2:
    case SimdTarget::avx2: return false;
#endif
    }
    return false;
}

SimdTarget widestSimdTarget()
{
    if (cpuRunsSimdTarget(SimdTarget::avx2))
        return SimdTarget::avx2;
    if (cpuRunsSimdTarget(SimdTarget::sse2))
        return SimdTarget::sse2;
    return SimdTarget::portable;
}

}  // namespace ising
