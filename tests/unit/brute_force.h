// An independent reference for small models: states from the binary digits
// of their index, energies as 1/2 s'Ws + b's, sums in long double.
#ifndef ISING_TESTS_BRUTE_FORCE_H
#define ISING_TESTS_BRUTE_FORCE_H

#include <cstdint>
#include <vector>

namespace bruteforce {

struct Model {
    int n;
    std::vector<double> W;  // column-major
    std::vector<double> b;
};

// State k: spin j is +1 where bit (n-1-j) of k is set.
std::vector<std::int32_t> stateOfIndex(std::uint64_t k, int n);

long double energy(const Model& m, const std::vector<std::int32_t>& s);

struct Exact {
    long double logZ;
    std::vector<long double> table;  // p(s) by state index
    std::vector<long double> DW;     // 1/2 E[s_j s_k], diagonal 0
    std::vector<long double> Db;     // E[s_j]
};
Exact solve(const Model& m);

// A model with N(0, scale^2) couplings (asymmetric, diagonal included) and
// biases, from a fixed seed.
Model randomModel(int n, double scale, unsigned seed);

}  // namespace bruteforce

#endif
