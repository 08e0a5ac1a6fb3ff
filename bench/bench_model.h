// The model every exact benchmark times: a spin glass at moderate
// temperature, N(0, 1/n) couplings (asymmetric) and N(0, 1/n) biases, the
// same for every run at a given n.
#ifndef ISING_BENCH_BENCH_MODEL_H
#define ISING_BENCH_BENCH_MODEL_H

#include "ising_model.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace ising {
namespace bench {

struct Model {
    std::int32_t n;
    std::vector<double> W, b;
    IsingModel view() const { return {n, W.data(), b.data()}; }
};

inline Model benchModel(std::int32_t n)
{
    std::mt19937_64 rng(static_cast<std::uint64_t>(n) * 977u + 1u);
    std::normal_distribution<double> normal(0.0, 1.0 / std::sqrt(static_cast<double>(n)));
    Model m{n, std::vector<double>(static_cast<std::size_t>(n) * static_cast<std::size_t>(n)),
            std::vector<double>(static_cast<std::size_t>(n))};
    for (double& w : m.W)
        w = normal(rng);
    for (double& v : m.b)
        v = normal(rng);
    return m;
}

}  // namespace bench
}  // namespace ising

#endif
