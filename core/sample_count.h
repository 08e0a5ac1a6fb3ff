// The samplers' counts (nsamples, nsweeps), which arrive as doubles.
#ifndef ISING_CORE_SAMPLE_COUNT_H
#define ISING_CORE_SAMPLE_COUNT_H

#include <cstdint>

namespace ising {

// A count truncated toward zero.  NaN, +-Inf and values whose truncation
// does not fit a signed 32-bit integer give 0: no repetitions.
inline std::int32_t countFromDouble(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return 0;
    return static_cast<std::int32_t>(v);
}

}  // namespace ising

#endif
