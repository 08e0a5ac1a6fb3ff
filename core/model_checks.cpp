/*
 * Each check stops at the first entry that fails it, so an empty model or vector passes, and a
 * model order below zero counts as empty.
 */
#include "model_checks.h"

#include <cmath>
#include <limits>

namespace ising {

namespace {

bool allFinite(const double* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Clamps before the cast, since n = -1 would become a huge size_t and send loops past the arrays.
std::size_t order(std::int32_t n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

}  // namespace

bool modelIsFinite(const IsingModel& model)
{
    const std::size_t n = order(model.n);
    return allFinite(model.W, n * n) && allFinite(model.b, n);
}

bool isSymmetricWithZeroDiagonal(const IsingModel& model)
{
    const std::size_t n = order(model.n);
    for (std::size_t j = 0; j < n; ++j) {
        if (!(model.W[j + j * n] == 0.0))
            return false;
        // Starting at j + 1 compares each pair once: for n = 3, (1,0), (2,0), (2,1).
        for (std::size_t k = j + 1; k < n; ++k)
            if (!(model.W[k + j * n] == model.W[j + k * n]))
                return false;
    }
    return true;
}

bool leavesUnitInterval(const double* P1, std::size_t count)
{
    // The negated range test catches NaN, which P1[j] < 0.0 || P1[j] > 1.0 would let through.
    for (std::size_t j = 0; j < count; ++j)
        if (!(P1[j] >= 0.0 && P1[j] <= 1.0))
            return true;
    return false;
}

void fillWithNaN(const MomentSums& moments)
{
    const std::size_t n = order(moments.n);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < n * n; ++i)
        moments.DW[i] = nan;
    for (std::size_t j = 0; j < n; ++j)
        moments.Db[j] = nan;
}

}  // namespace ising
