// SimdAvx2 with the operations of the samplers' elementary functions (the
// interface of MathScalar).  Include only from units compiled for AVX2.
#ifndef ISING_CORE_SIMD_MATH_AVX2_H
#define ISING_CORE_SIMD_MATH_AVX2_H

#include "simd_avx2.h"

namespace ising {

struct MathAvx2 : SimdAvx2 {
    ISING_SIMD_INLINE static V less(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    ISING_SIMD_INLINE static V isNan(V a) { return _mm256_cmp_pd(a, a, _CMP_UNORD_Q); }
    ISING_SIMD_INLINE static V select(V mask, V a, V b) { return _mm256_blendv_pd(b, a, mask); }
    ISING_SIMD_INLINE static V bitAnd(V a, V b) { return _mm256_and_pd(a, b); }
    ISING_SIMD_INLINE static V bitOr(V a, V b) { return _mm256_or_pd(a, b); }
    ISING_SIMD_INLINE static V bitAndNot(V a, V b) { return _mm256_andnot_pd(a, b); }
    ISING_SIMD_INLINE static V shiftLeft52(V a)
    {
        return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(a), 52));
    }
    ISING_SIMD_INLINE static V shiftRight52(V a)
    {
        return _mm256_castsi256_pd(_mm256_srli_epi64(_mm256_castpd_si256(a), 52));
    }
};

}  // namespace ising

#endif
