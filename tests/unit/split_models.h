// The models the split's tests run on: couplings of a kind at a scale
// (asymmetric, with a diagonal, as users may pass them), fields uniform
// in [-field, field], reproducibly for the seed.
#ifndef ISING_TESTS_UNIT_SPLIT_MODELS_H
#define ISING_TESTS_UNIT_SPLIT_MODELS_H

#include "ising_model.h"

#include <cstddef>
#include <random>
#include <vector>

namespace split_models {

struct Model {
    int n;
    std::vector<double> W, b;
    ising::IsingModel view() const { return {n, W.data(), b.data()}; }
};

enum class Kind { ferro, frustrated, random };

inline Model makeModel(int n, Kind kind, double scale, double field, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    const std::size_t size = static_cast<std::size_t>(n);
    Model m{n, std::vector<double>(size * size), std::vector<double>(size)};
    for (double& w : m.W)
        w = kind == Kind::random ? scale * normal(rng) : (kind == Kind::ferro ? scale : -scale) * (0.5 + unit(rng));
    for (double& v : m.b)
        v = field * (2.0 * unit(rng) - 1.0);
    return m;
}

}  // namespace split_models

#endif
