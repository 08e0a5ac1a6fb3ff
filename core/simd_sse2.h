// Four doubles as two SSE2 registers (the x86-64 baseline): same interface
// as SimdPortable.  Pairs of 128-bit halves rather than one 256-bit type,
// which at this baseline the compiler would keep on the stack.
#ifndef ISING_CORE_SIMD_SSE2_H
#define ISING_CORE_SIMD_SSE2_H

#include <emmintrin.h>

namespace ising {

struct SimdSse2 {
    struct V {
        __m128d lo, hi;
    };
    static constexpr bool hasFma = false;  // no fma(): kernels multiply and add
    static V splat(double a)
    {
        const __m128d x = _mm_set1_pd(a);
        return {x, x};
    }
    static V load(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
    static void store(double* p, V a)
    {
        _mm_storeu_pd(p, a.lo);
        _mm_storeu_pd(p + 2, a.hi);
    }
    static V add(V a, V b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
    static V sub(V a, V b) { return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)}; }
    static V mul(V a, V b) { return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)}; }
    static V div(V a, V b) { return {_mm_div_pd(a.lo, b.lo), _mm_div_pd(a.hi, b.hi)}; }
    template <int i>
    static V lane(V a)
    {
        const __m128d half = i < 2 ? a.lo : a.hi;
        const __m128d x = (i % 2 == 0) ? _mm_unpacklo_pd(half, half) : _mm_unpackhi_pd(half, half);
        return {x, x};
    }
};

}  // namespace ising

#endif
