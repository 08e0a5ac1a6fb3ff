// The samplers' counts (nsamples, nsweeps), which arrive as doubles.
#ifndef ISING_CORE_SAMPLE_COUNT_H
#define ISING_CORE_SAMPLE_COUNT_H

#include <cstdint>

namespace ising {

// Whether a count that arrives as a double truncates to a signed 32-bit
// integer: false for NaN, +-Inf and everything at or beyond -2^31 - 1 and 2^31.
inline bool countIsInRange(double v) { return v > -2147483649.0 && v < 2147483648.0; }

// A count truncated toward zero.  A value out of range (see
// countIsInRange) gives 0: no repetitions.
inline std::int32_t countFromDouble(double v)
{
    if (!countIsInRange(v))
        return 0;
    return static_cast<std::int32_t>(v);
}

}  // namespace ising

#endif
