// The samplers' exp, log and tanh, written once over a vector type with the
// interface of MathScalar (MathScalar itself for the plain code, or
// MathPortable, MathSse2, MathAvx2 in the kernels).  Only additions,
// subtractions, multiplications, divisions and exact bit operations, each
// in a fixed order, with every special case chosen by a mask rather than a
// branch: every lane of every vector type gives the plain code's bits, and
// no C library is asked, so the bits are the same on every platform.
//
// Everything has internal linkage: each translation unit compiles its own
// copy with its own instruction set.
//
// Within 2 ulp of the correctly rounded result (the accuracy test checks
// this against a high-precision reference); the special values, the
// overflow and the underflow edges are the C library's.
#ifndef ISING_CORE_SAMPLER_MATH_BODY_H
#define ISING_CORE_SAMPLER_MATH_BODY_H

#include "simd_unroll.h"

#include <limits>

namespace ising {
namespace {

template <class M>
struct SamplerMath {
    using V = typename M::V;

    static V c(double a) { return M::splat(a); }

    // p[0] + z (p[1] + z (p[2] + ...)), from the innermost term out.
    template <int count>
    static V horner(V z, const double (&p)[count])
    {
        V sum = c(p[count - 1]);
        ISING_UNROLL
        for (int i = count - 2; i >= 0; --i)
            sum = M::add(c(p[i]), M::mul(z, sum));
        return sum;
    }

    // k, a whole number of at most 2^51 in magnitude as a double, rounded
    // to the nearest (ties to even) by the addition of 1.5 2^52.
    static V roundToWhole(V a)
    {
        const V shifter = c(0x1.8p52);
        return M::sub(M::add(a, shifter), shifter);
    }

    // 2^k for a whole k with -1022 <= k <= 1023: k + 1023 in the exponent
    // field, from the low bits of k + 1023 + 1.5 2^52.
    static V powerOfTwo(V k) { return M::shiftLeft52(M::add(k, c(0x1.8p52 + 1023.0))); }

    static constexpr double ln2Hi = 0x1.62e42feep-1;  // 32 significant bits: k ln2Hi is exact
    static constexpr double ln2Lo = 0x1.a39ef35793c76p-33;

    // e^x for -746 <= x <= 710: x = k ln 2 + r, |r| <= ln 2 / 2, e^r from
    // the rational form r c / (2 - c), c = r - r^2 P(r^2) (P approximates
    // (r coth(r/2) - 2) / r^2), scaled by 2^k in two steps so that a
    // subnormal result is rounded once.
    static V expInRange(V x)
    {
        static constexpr double p[] = {0.1666666666666666, -0.0027777777777564486, 6.6137564716653574e-05,
                                       -1.653406009991112e-06, 4.1437694230358821e-08};
        const V k = roundToWhole(M::mul(x, c(0x1.71547652b82fep0)));
        const V hi = M::sub(x, M::mul(k, c(ln2Hi)));
        const V lo = M::mul(k, c(ln2Lo));
        const V r = M::sub(hi, lo);
        const V z = M::mul(r, r);
        const V cr = M::sub(r, M::mul(z, horner(z, p)));
        const V y = M::sub(c(1.0), M::sub(M::sub(lo, M::div(M::mul(r, cr), M::sub(c(2.0), cr))), hi));
        // floor(k / 2): k / 2 - 1/4 rounded to the nearest whole number.
        const V k1 = roundToWhole(M::sub(M::mul(k, c(0.5)), c(0.25)));
        const V k2 = M::sub(k, k1);
        return M::mul(M::mul(y, powerOfTwo(k1)), powerOfTwo(k2));
    }

    static V exp(V x)
    {
        constexpr double overflowAbove = 0x1.62e42fefa39efp9;  // the largest x whose e^x is finite
        constexpr double underflowBelow = -0x1.74910d52d3051p9;
        constexpr double infinity = std::numeric_limits<double>::infinity();
        const V inRange =
            M::select(M::less(x, c(-746.0)), c(-746.0), M::select(M::less(c(710.0), x), c(710.0), x));
        V e = expInRange(inRange);
        e = M::select(M::less(c(overflowAbove), x), c(infinity), e);
        e = M::select(M::less(x, c(underflowBelow)), c(0.0), e);
        return M::select(M::isNan(x), M::add(x, x), e);
    }

    // log x = k ln 2 + log m, m in [sqrt(2)/2, sqrt(2)): with f = m - 1 and
    // s = f / (2 + f), log m = f - f^2/2 + s (f^2/2 + R(s^2)), R(z) = z G(z)
    // and G approximating (log((1 + s) / (1 - s)) / s - 2) / s^2.
    static V log(V x)
    {
        static constexpr double g[] = {0.66666666666666696, 0.39999999999899444, 0.2857142862600327,
                                       0.22222211130259878, 0.18182889455674947, 0.15331710618210773,
                                       0.14616585424888623};
        constexpr double largest = std::numeric_limits<double>::max();
        constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
        constexpr double notANumber = -std::numeric_limits<double>::quiet_NaN();
        const V subnormal = M::less(x, c(0x1p-1022));
        const V scaled = M::select(subnormal, M::mul(x, c(0x1p54)), x);
        const V bias = M::select(subnormal, c(1023.0 + 54.0), c(1023.0));
        // The biased exponent as a double: its bits below those of 2^52.
        const V exponent = M::sub(M::bitOr(M::shiftRight52(scaled), c(0x1p52)), c(0x1p52));
        V m = M::bitOr(M::bitAnd(scaled, c(0x0.fffffffffffffp-1022)), c(1.0));
        const V high = M::less(c(0x1.6a09e667f3bcdp0), m);
        m = M::select(high, M::mul(m, c(0.5)), m);
        const V k = M::add(M::sub(exponent, bias), M::select(high, c(1.0), c(0.0)));
        const V f = M::sub(m, c(1.0));
        const V s = M::div(f, M::add(c(2.0), f));
        const V z = M::mul(s, s);
        const V R = M::mul(z, horner(z, g));
        const V hfsq = M::mul(M::mul(c(0.5), f), f);
        V r = M::sub(M::mul(k, c(ln2Hi)),
                     M::sub(M::sub(hfsq, M::add(M::mul(s, M::add(hfsq, R)), M::mul(k, c(ln2Lo)))), f));
        r = M::select(M::less(c(largest), x), x, r);
        r = M::select(M::less(x, c(0x1p-1074)), c(minusInfinity), r);
        r = M::select(M::less(x, c(0.0)), c(notANumber), r);
        return M::select(M::isNan(x), M::add(x, x), r);
    }

    // tanh x: x + x z Q(z), z = x^2, below 0.55 in magnitude (Q approximates
    // (tanh x - x) / x^3); from there on 1 - 2 / (e^(2|x|) + 1) with the
    // sign of x, which is 1 from 22 on; x itself below 2^-28.
    static V tanh(V x)
    {
        static constexpr double q[] = {-0.33333333333333331,   0.13333333333332714,   -0.053968253967434016,
                                       0.021869488493666944,   -0.0088632343978143555, 0.0035921103786890241,
                                       -0.0014556618301007161, 0.00058893605200740573, -0.0002346347410887237,
                                       8.5113136855776721e-05, -2.060276537636634e-05};
        const V sign = c(-0.0);
        const V a = M::bitAndNot(sign, x);
        const V z = M::mul(x, x);
        const V nearZero = M::add(x, M::mul(x, M::mul(z, horner(z, q))));
        const V twice = M::select(M::less(a, c(22.0)), M::add(a, a), c(44.0));
        const V away = M::sub(c(1.0), M::div(c(2.0), M::add(expInRange(twice), c(1.0))));
        V t = M::select(M::less(a, c(0.55)), nearZero, M::bitOr(away, M::bitAnd(sign, x)));
        t = M::select(M::less(a, c(0x1p-28)), x, t);
        return M::select(M::isNan(x), M::add(x, x), t);
    }
};

}  // namespace
}  // namespace ising

#endif
