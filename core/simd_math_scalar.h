// One double as a one-lane vector, with the operations of the samplers'
// elementary functions (see sampler_math_body.h): the plain code's own
// arithmetic.  The four-lane types of simd_math_*.h define the same
// interface, so the plain code and every kernel run the same body.
#ifndef ISING_CORE_SIMD_MATH_SCALAR_H
#define ISING_CORE_SIMD_MATH_SCALAR_H

#include "simd_inline.h"

#include <cstdint>
#include <cstring>

namespace ising {

struct MathScalar {
    using V = double;
    ISING_SIMD_INLINE static V splat(double a) { return a; }
    ISING_SIMD_INLINE static V add(V a, V b) { return a + b; }
    ISING_SIMD_INLINE static V sub(V a, V b) { return a - b; }
    ISING_SIMD_INLINE static V mul(V a, V b) { return a * b; }
    ISING_SIMD_INLINE static V div(V a, V b) { return a / b; }
    // Comparisons give a mask: all bits set where true, +0 where false.
    ISING_SIMD_INLINE static V less(V a, V b) { return a < b ? fromBits(~std::uint64_t{0}) : 0.0; }
    ISING_SIMD_INLINE static V isNan(V a) { return a != a ? fromBits(~std::uint64_t{0}) : 0.0; }
    // mask ? a : b, lane by lane.
    ISING_SIMD_INLINE static V select(V mask, V a, V b) { return bits(mask) ? a : b; }
    ISING_SIMD_INLINE static V bitAnd(V a, V b) { return fromBits(bits(a) & bits(b)); }
    ISING_SIMD_INLINE static V bitOr(V a, V b) { return fromBits(bits(a) | bits(b)); }
    // ~a & b.
    ISING_SIMD_INLINE static V bitAndNot(V a, V b) { return fromBits(~bits(a) & bits(b)); }
    // The 64-bit pattern shifted left or right (logically) by 52 places.
    ISING_SIMD_INLINE static V shiftLeft52(V a) { return fromBits(bits(a) << 52); }
    ISING_SIMD_INLINE static V shiftRight52(V a) { return fromBits(bits(a) >> 52); }

private:
    ISING_SIMD_INLINE static std::uint64_t bits(double a)
    {
        std::uint64_t u;
        std::memcpy(&u, &a, sizeof u);
        return u;
    }
    ISING_SIMD_INLINE static double fromBits(std::uint64_t u)
    {
        double a;
        std::memcpy(&a, &u, sizeof a);
        return a;
    }
};

}  // namespace ising

#endif
