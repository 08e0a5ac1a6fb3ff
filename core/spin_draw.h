// Random spins from the C library's generator.  Every draw takes exactly
// one rand() value, whatever the probability, so the generator's state at
// the start of a call fixes every state the call draws.
#ifndef ISING_CORE_SPIN_DRAW_H
#define ISING_CORE_SPIN_DRAW_H

#include <cstdint>
#include <cstdlib>

namespace ising {

// +1 when p * randMax, in double, is strictly greater than the draw r:
// never for p <= 0 or NaN, always for p > 1, and for p = 1 all but
// r = randMax.
inline std::int32_t spinFromDraw(double p, int r, double randMax)
{
    return p * randMax > static_cast<double>(r) ? 1 : -1;
}

// One spin, +1 with probability p, from one rand() value.
inline std::int32_t drawSpin(double p)
{
    const int r = std::rand();
    return spinFromDraw(p, r, static_cast<double>(RAND_MAX));
}

// Whether a count that arrives as a double truncates to a signed 32-bit
// integer: false for NaN, +-Inf and everything at or beyond -2^31 - 1 and 2^31.
inline bool countIsInRange(double v) { return v > -2147483649.0 && v < 2147483648.0; }

// A count that arrives as a double, truncated toward zero.  A value out of
// range (see countIsInRange) gives 0: no repetitions.
inline std::int32_t countFromDouble(double v)
{
    if (!countIsInRange(v))
        return 0;
    return static_cast<std::int32_t>(v);
}

}  // namespace ising

#endif
