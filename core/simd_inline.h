// Kernels call the vector helpers in their innermost loops: they must
// inline, or the four-double struct of the portable type travels through
// memory at every operation.
#ifndef ISING_CORE_SIMD_INLINE_H
#define ISING_CORE_SIMD_INLINE_H

#if defined(_MSC_VER)
#define ISING_SIMD_INLINE __forceinline
#elif defined(__GNUC__)
#define ISING_SIMD_INLINE inline __attribute__((always_inline))
#else
#define ISING_SIMD_INLINE inline
#endif

#endif
