// SimdPortable with the operations of the samplers' elementary functions
// (the interface of MathScalar), lane by lane in plain C++.
#ifndef ISING_CORE_SIMD_MATH_PORTABLE_H
#define ISING_CORE_SIMD_MATH_PORTABLE_H

#include "simd_math_scalar.h"
#include "simd_portable.h"

namespace ising {

// Runs MathScalar's operation on each of four lanes, so that a lane gets the bits of the
// one-double code. Operations of one or two operands go through the private helper, the
// one-operand ones passing their vector twice and ignoring the second copy; select has three
// operands and so its own loop.
struct MathPortable : SimdPortable {
    ISING_SIMD_INLINE static V less(V a, V b) { return each(a, b, &MathScalar::less); }
    ISING_SIMD_INLINE static V isNan(V a) { return each(a, a, [](double x, double) { return MathScalar::isNan(x); }); }
    // A lane takes a if its mask has any bit set, so even -0.0 counts as true; masks from less and
    // isNan are all ones or +0.
    ISING_SIMD_INLINE static V select(V mask, V a, V b)
    {
        V r;
        for (int i = 0; i < 4; ++i)
            r.x[i] = MathScalar::select(mask.x[i], a.x[i], b.x[i]);
        return r;
    }
    ISING_SIMD_INLINE static V bitAnd(V a, V b) { return each(a, b, &MathScalar::bitAnd); }
    ISING_SIMD_INLINE static V bitOr(V a, V b) { return each(a, b, &MathScalar::bitOr); }
    ISING_SIMD_INLINE static V bitAndNot(V a, V b) { return each(a, b, &MathScalar::bitAndNot); }
    ISING_SIMD_INLINE static V shiftLeft52(V a)
    {
        return each(a, a, [](double x, double) { return MathScalar::shiftLeft52(x); });
    }
    ISING_SIMD_INLINE static V shiftRight52(V a)
    {
        return each(a, a, [](double x, double) { return MathScalar::shiftRight52(x); });
    }

private:
    template <class F>
    ISING_SIMD_INLINE static V each(V a, V b, F f)
    {
        V r;
        for (int i = 0; i < 4; ++i)
            r.x[i] = f(a.x[i], b.x[i]);
        return r;
    }
};

}  // namespace ising

#endif
