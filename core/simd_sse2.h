// Four doubles as two SSE2 registers (the x86-64 baseline): same interface
// as SimdPortable.  Pairs of 128-bit halves rather than one 256-bit type,
// which at this baseline the compiler would keep on the stack.
#ifndef ISING_CORE_SIMD_SSE2_H
#define ISING_CORE_SIMD_SSE2_H

#include "simd_inline.h"

#include <emmintrin.h>

#include <cstdint>

namespace ising {

struct SimdSse2 {
    struct V {
        __m128d lo, hi;
    };
    static constexpr bool oneRegister = false;  // a V fills one hardware register
    static constexpr bool hasFma = false;  // no fma(): kernels multiply and add
    ISING_SIMD_INLINE static V splat(double a)
    {
        const __m128d x = _mm_set1_pd(a);
        return {x, x};
    }
    ISING_SIMD_INLINE static V load(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
    ISING_SIMD_INLINE static void store(double* p, V a)
    {
        _mm_storeu_pd(p, a.lo);
        _mm_storeu_pd(p + 2, a.hi);
    }
    ISING_SIMD_INLINE static V add(V a, V b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
    ISING_SIMD_INLINE static V sub(V a, V b) { return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)}; }
    ISING_SIMD_INLINE static V mul(V a, V b) { return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)}; }
    ISING_SIMD_INLINE static V div(V a, V b) { return {_mm_div_pd(a.lo, b.lo), _mm_div_pd(a.hi, b.hi)}; }
    // Four 64-bit integer lanes, for the generator (each holds a 32-bit
    // value between its operations).
    struct U {
        __m128i lo, hi;
    };
    ISING_SIMD_INLINE static U usplat(std::uint32_t a)
    {
        const __m128i x = _mm_set1_epi64x(static_cast<long long>(a));
        return {x, x};
    }
    ISING_SIMD_INLINE static U uload(const std::uint64_t* p)
    {
        return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2))};
    }
    ISING_SIMD_INLINE static void ustore(std::uint64_t* p, U a)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2), a.hi);
    }
    // The full products of the lanes' low 32 bits.
    ISING_SIMD_INLINE static U mul32(U a, U b) { return {_mm_mul_epu32(a.lo, b.lo), _mm_mul_epu32(a.hi, b.hi)}; }
    ISING_SIMD_INLINE static U high32(U a) { return {_mm_srli_epi64(a.lo, 32), _mm_srli_epi64(a.hi, 32)}; }
    ISING_SIMD_INLINE static U low32(U a)
    {
        const __m128i mask = _mm_set1_epi64x(0xffffffffLL);
        return {_mm_and_si128(a.lo, mask), _mm_and_si128(a.hi, mask)};
    }
    ISING_SIMD_INLINE static U uxor(U a, U b) { return {_mm_xor_si128(a.lo, b.lo), _mm_xor_si128(a.hi, b.hi)}; }
    template <int i>
    ISING_SIMD_INLINE static V lane(V a)
    {
        const __m128d half = i < 2 ? a.lo : a.hi;
        const __m128d x = (i % 2 == 0) ? _mm_unpacklo_pd(half, half) : _mm_unpackhi_pd(half, half);
        return {x, x};
    }
};

}  // namespace ising

#endif
