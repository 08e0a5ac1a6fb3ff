// SimdSse2 with the operations of the samplers' elementary functions (the
// interface of MathScalar).
#ifndef ISING_CORE_SIMD_MATH_SSE2_H
#define ISING_CORE_SIMD_MATH_SSE2_H

#include "simd_sse2.h"

namespace ising {

// Splits the four lanes over two registers, lo and hi, and applies the same SSE2 instruction to
// both. Comparisons yield full-width masks, which select and the bit operations consume as
// ordinary vectors.
struct MathSse2 : SimdSse2 {
    ISING_SIMD_INLINE static V less(V a, V b) { return {_mm_cmplt_pd(a.lo, b.lo), _mm_cmplt_pd(a.hi, b.hi)}; }
    ISING_SIMD_INLINE static V isNan(V a) { return {_mm_cmpunord_pd(a.lo, a.lo), _mm_cmpunord_pd(a.hi, a.hi)}; }
    // Merges bit by bit, a where the mask is set and b where it is clear, so a lane's mask must be
    // all ones or all zeros or the two values would mix.
    ISING_SIMD_INLINE static V select(V mask, V a, V b)
    {
        return {_mm_or_pd(_mm_and_pd(mask.lo, a.lo), _mm_andnot_pd(mask.lo, b.lo)),
                _mm_or_pd(_mm_and_pd(mask.hi, a.hi), _mm_andnot_pd(mask.hi, b.hi))};
    }
    ISING_SIMD_INLINE static V bitAnd(V a, V b) { return {_mm_and_pd(a.lo, b.lo), _mm_and_pd(a.hi, b.hi)}; }
    ISING_SIMD_INLINE static V bitOr(V a, V b) { return {_mm_or_pd(a.lo, b.lo), _mm_or_pd(a.hi, b.hi)}; }
    ISING_SIMD_INLINE static V bitAndNot(V a, V b) { return {_mm_andnot_pd(a.lo, b.lo), _mm_andnot_pd(a.hi, b.hi)}; }
    ISING_SIMD_INLINE static V shiftLeft52(V a) { return {shift<true>(a.lo), shift<true>(a.hi)}; }
    ISING_SIMD_INLINE static V shiftRight52(V a) { return {shift<false>(a.lo), shift<false>(a.hi)}; }

private:
    template <bool left>
    ISING_SIMD_INLINE static __m128d shift(__m128d a)
    {
        const __m128i u = _mm_castpd_si128(a);
        // The casts keep the bit pattern without converting the number: 1.0 shifted right gives
        // the integer 1023, and shifting that left gives 1.0 again.
        return _mm_castsi128_pd(left ? _mm_slli_epi64(u, 52) : _mm_srli_epi64(u, 52));
    }
};

}  // namespace ising

#endif
