// The model every exact benchmark times: a spin glass at moderate
// temperature, N(0, 1/n) couplings (asymmetric) and N(0, 1/n) biases, the
// same for every run at a given n.
#ifndef ISING_BENCH_BENCH_MODEL_H
#define ISING_BENCH_BENCH_MODEL_H

#include "random_model.h"

#include <cmath>
#include <cstdint>

namespace ising {
namespace bench {

using Model = RandomModel;

inline Model benchModel(std::int32_t n)
{
    return randomModel(n, 1.0 / std::sqrt(static_cast<double>(n)), static_cast<std::uint64_t>(n) * 977u + 1u);
}

}  // namespace bench
}  // namespace ising

#endif
