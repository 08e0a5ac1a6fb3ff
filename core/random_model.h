// Models drawn from one seed, for the tests and the benchmarks (no plug-in
// uses them): N(0, scale^2) couplings, asymmetric with a diagonal, in
// storage order, then N(0, scale^2) biases.
#ifndef ISING_CORE_RANDOM_MODEL_H
#define ISING_CORE_RANDOM_MODEL_H

#include "ising_model.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace ising {

struct RandomModel {
    std::int32_t n;
    std::vector<double> W, b;
    IsingModel view() const { return {n, W.data(), b.data()}; }
};

inline RandomModel randomModel(std::int32_t n, double scale, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> normal(0.0, scale);
    const std::size_t order = static_cast<std::size_t>(n);
    RandomModel m{n, std::vector<double>(order * order), std::vector<double>(order)};
    for (double& w : m.W)
        w = normal(rng);
    for (double& v : m.b)
        v = normal(rng);
    return m;
}

}  // namespace ising

#endif
