/*
 * Scores spin states and accumulates their weighted moments in loops that walk each matrix in
 * storage order. Callers supply the weights, and the sums live in caller arrays, so normalising
 * comes once, after the last state is added.
 */
#include "ising_model.h"

#include <cmath>
#include <cstddef>

namespace ising {

double energyOffset(const IsingModel& model)
{
    // Widened so that i * n cannot overflow 32 bits on a 64-bit build: n = 50000 already gives
    // offsets near 2.5e9.
    const std::ptrdiff_t n = model.n;
    double M = 0.0;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double* column = model.W + i * n;
        double t = 0.0;
        for (std::ptrdiff_t j = 0; j < n; ++j)
            t = t + std::fabs(column[j]);
        M = M + (std::fabs(model.b[i]) + 0.5 * t);
    }
    return M;
}

double stateEnergy(const IsingModel& model, const std::int32_t* s)
{
    const std::ptrdiff_t n = model.n;
    double E = 0.0;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        const double* column = model.W + j * n;
        double h = 0.0;
        for (std::ptrdiff_t k = 0; k < n; ++k)
            h = h + static_cast<double>(s[k]) * column[k];
        // The half offsets counting each pair from both columns: W(1,2) = W(2,1) = 1, b = 0, s =
        // (1,1) gives 0.5 + 0.5 = 1.
        E = E + static_cast<double>(s[j]) * (0.5 * h + model.b[j]);
    }
    return E;
}

void addMoments(const MomentSums& sums, const std::int32_t* s, double w)
{
    const std::ptrdiff_t n = sums.n;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        double* column = sums.DW + j * n;
        for (std::ptrdiff_t k = 0; k < n; ++k) {
            // Needs complete states: a spin of 0 would put -1 on the diagonal.
            const std::int32_t d = s[j] * s[k] - (k == j ? 1 : 0);
            column[k] = column[k] + (static_cast<double>(d) * w) * 0.5;
        }
        sums.Db[j] = sums.Db[j] + static_cast<double>(s[j]) * w;
    }
}

void normaliseMoments(const MomentSums& sums, double dwDivisor, double dbDivisor)
{
    const std::ptrdiff_t n = sums.n;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        double* column = sums.DW + j * n;
        for (std::ptrdiff_t k = 0; k < n; ++k)
            column[k] = column[k] / dwDivisor;
        sums.Db[j] = sums.Db[j] / dbDivisor;
    }
}

}  // namespace ising
