// Values that reach the corners of double arithmetic, drawn for the tests
// that hold every fast kernel to the plain code bit for bit: signed zeros
// and subnormals, magnitudes near 700 (exp near its overflow and underflow),
// NaN with payloads and infinities.  Each draw takes its values from the
// caller's generator, so a seed fixes every case.
#ifndef ISING_TESTS_SPECIAL_VALUES_H
#define ISING_TESTS_SPECIAL_VALUES_H

#include "double_bits.h"

#include <limits>
#include <random>
#include <vector>

namespace specialvalues {

using Rng = std::mt19937_64;

inline double unit(Rng& rng) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }

inline int oneOfSix(Rng& rng) { return std::uniform_int_distribution<int>(0, 5)(rng); }

// -0.0 tests the start of every sum; odd subnormals make a halving round.
inline double tinyOrSignedZero(Rng& rng)
{
    using doublebits::fromBits;
    const double tiny[] = {-0.0, 0.0, fromBits(1), -fromBits(3), fromBits(0x000fffffffffffffu),
                           -std::numeric_limits<double>::min()};
    return tiny[oneOfSix(rng)];
}

// +-(690 .. 710).
inline double nearSevenHundred(Rng& rng)
{
    const double sign = unit(rng) < 0.5 ? -1.0 : 1.0;
    return sign * (690.0 + 20.0 * unit(rng));
}

// With probability `rate` a quiet or signalling NaN with a payload, an
// infinity or -0.0; `x` otherwise.
inline double nanOrInfinityAtRate(double x, double rate, Rng& rng)
{
    using doublebits::fromBits;
    if (!(unit(rng) < rate))
        return x;
    const double odd[] = {fromBits(0x7ff8000000000123u), fromBits(0xfff0000000000001u),
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          fromBits(0x7ff4000000000abcu), -0.0};
    return odd[oneOfSix(rng)];
}

// Calls draw(x) on every element x of W, then of b: a case's values are
// drawn in that order.
template <class Draw>
void drawEachElement(std::vector<double>& W, std::vector<double>& b, Draw draw)
{
    for (double& w : W)
        draw(w);
    for (double& v : b)
        draw(v);
}

}  // namespace specialvalues

#endif
