// Four doubles in one AVX2 register: same interface as SimdPortable, plus
// the fused multiply-add that every AVX2 CPU has.  Include only from
// translation units compiled for AVX2 and FMA (-mavx2 -mfma), which run
// only after cpuRunsSimdTarget(SimdTarget::avx2) said yes.
#ifndef ISING_CORE_SIMD_AVX2_H
#define ISING_CORE_SIMD_AVX2_H

#include "cpu_dispatch.h"
#include "simd_inline.h"

#if !ISING_COMPILING_FOR_AVX2
#error "simd_avx2.h needs a translation unit compiled for AVX2 and FMA"
#endif

#include <immintrin.h>

namespace ising {

struct SimdAvx2 {
    using V = __m256d;
    static constexpr bool oneRegister = true;  // a V fills one hardware register
    static constexpr bool hasFma = true;
    ISING_SIMD_INLINE static V splat(double a) { return _mm256_set1_pd(a); }
    ISING_SIMD_INLINE static V load(const double* p) { return _mm256_loadu_pd(p); }
    ISING_SIMD_INLINE static void store(double* p, V a) { _mm256_storeu_pd(p, a); }
    ISING_SIMD_INLINE static V add(V a, V b) { return _mm256_add_pd(a, b); }
    ISING_SIMD_INLINE static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    ISING_SIMD_INLINE static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    ISING_SIMD_INLINE static V div(V a, V b) { return _mm256_div_pd(a, b); }
    // a*b + c rounded once.  Kernels use it only where a*b is exact (a is
    // +-1, or a halving that cannot round), so that it equals the plain
    // multiply and add.
    ISING_SIMD_INLINE static V fma(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
    template <int i>
    ISING_SIMD_INLINE static V lane(V a)
    {
        return _mm256_permute4x64_pd(a, i * 0x55);
    }
};

}  // namespace ising

#endif
