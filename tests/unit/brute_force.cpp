/*
 * Brute-force reference that visits all 2^n states: solve takes one pass to find the largest
 * energy and a second to turn energies into probabilities and moments. Both passes rebuild each
 * state from its index, so table order and moments follow the same bit convention.
 */
#include "brute_force.h"

#include "random_model.h"

#include <cmath>
#include <random>
#include <utility>

namespace bruteforce {

std::vector<std::int32_t> stateOfIndex(std::uint64_t k, int n)
{
    std::vector<std::int32_t> s(static_cast<std::size_t>(n));
    // With n = 3 and k = 4 (binary 100), j = 0 tests bit 2, giving +1, -1, -1.
    for (int j = 0; j < n; ++j)
        s[static_cast<std::size_t>(j)] = (k >> (n - 1 - j)) & 1u ? 1 : -1;
    return s;
}

long double energy(const Model& m, const std::vector<std::int32_t>& s)
{
    long double E = 0;
    // Both orders of each pair are summed, so an asymmetric W counts through the mean of its two
    // entries.
    for (int k = 0; k < m.n; ++k)
        for (int j = 0; j < m.n; ++j)
            E += 0.5L * m.W[static_cast<std::size_t>(k + j * m.n)] * s[static_cast<std::size_t>(k)] *
                 s[static_cast<std::size_t>(j)];
    for (int j = 0; j < m.n; ++j)
        E += m.b[static_cast<std::size_t>(j)] * s[static_cast<std::size_t>(j)];
    return E;
}

Exact solve(const Model& m)
{
    const std::size_t count = std::size_t{1} << m.n;
    const std::size_t n = static_cast<std::size_t>(m.n);
    std::vector<long double> E(count);
    long double top = -INFINITY;
    for (std::size_t k = 0; k < count; ++k) {
        E[k] = energy(m, stateOfIndex(k, m.n));
        top = std::fmax(top, E[k]);
    }
    Exact x{0, std::vector<long double>(count), std::vector<long double>(n * n),
            std::vector<long double>(n)};
    long double S = 0;
    for (std::size_t k = 0; k < count; ++k) {
        // Measured from top, the largest weight is exp(0) = 1, so large energies cannot overflow.
        x.table[k] = std::exp(E[k] - top);
        S += x.table[k];
    }
    x.logZ = top + std::log(S);
    for (std::size_t k = 0; k < count; ++k) {
        x.table[k] /= S;
        const std::vector<std::int32_t> s = stateOfIndex(k, m.n);
        for (std::size_t j = 0; j < n; ++j) {
            x.Db[j] += x.table[k] * s[j];
            for (std::size_t i = 0; i < n; ++i)
                if (i != j)
                    x.DW[i + j * n] += 0.5L * x.table[k] * s[i] * s[j];
        }
    }
    return x;
}

Model randomModel(int n, double scale, unsigned seed)
{
    ising::RandomModel m = ising::randomModel(n, scale, seed);
    return {n, std::move(m.W), std::move(m.b)};
}

}  // namespace bruteforce
