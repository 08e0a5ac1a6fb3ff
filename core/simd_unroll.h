// Loops over the vectors of a lane group have a trip count fixed at compile
// time and must unroll completely, so that each vector stays in a register:
// at -O2 g++ keeps such a loop, and its accumulators in memory.
#ifndef ISING_CORE_SIMD_UNROLL_H
#define ISING_CORE_SIMD_UNROLL_H

#if defined(__clang__)
#define ISING_UNROLL _Pragma("unroll")
#elif defined(__GNUC__)
#define ISING_UNROLL _Pragma("GCC unroll 32")
#else
#define ISING_UNROLL
#endif

#endif
