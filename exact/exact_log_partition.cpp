#include "exact_log_partition.h"

#include "state_enumerator.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace ising {

namespace {

// Sums below this lose too many bits to subnormal weights (or are 0).
const double smallestTrustedSum = std::ldexp(1.0, -600);

struct PassResult {
    double S;        // sum of the weights exp(E - shift)
    double maxEnergy;
};

PassResult weighAllStates(const IsingModel& model, std::int32_t* spins, double shift,
                          double* table, const MomentSums* moments)
{
    StateEnumerator e{model.n, spins, 0};
    startEnumeration(e);
    double S = 0.0;
    double maxEnergy = -std::numeric_limits<double>::infinity();
    double* cursor = table;
    while (nextState(e)) {
        const double E = stateEnergy(model, spins);
        const double w = std::exp(E - shift);
        S = S + w;
        if (E > maxEnergy)
            maxEnergy = E;
        if (table)
            *cursor++ = w;
        else if (moments)
            addMoments(*moments, spins, w);
    }
    return {S, maxEnergy};
}

void clearMoments(const MomentSums& sums)
{
    const std::size_t n = static_cast<std::size_t>(sums.n);
    for (std::size_t i = 0; i < n * n; ++i)
        sums.DW[i] = 0.0;
    for (std::size_t j = 0; j < n; ++j)
        sums.Db[j] = 0.0;
}

}  // namespace

double exactLogPartition(const IsingModel& model, std::int32_t* spins,
                         double* table, const MomentSums* moments)
{
    if (model.n == 0) {
        // One state, the empty one, with E = 0.
        if (table)
            table[0] = 1.0;
        return 0.0;
    }

    double shift = energyOffset(model);
    PassResult pass = weighAllStates(model, spins, shift, table, moments);
    if (pass.S < smallestTrustedSum) {
        shift = pass.maxEnergy;
        if (moments && !table)
            clearMoments(*moments);
        pass = weighAllStates(model, spins, shift, table, moments);
    }
    const double S = pass.S;

    if (table) {
        const std::size_t count = std::size_t{1} << model.n;  // n <= 30 with a table
        for (std::size_t k = 0; k < count; ++k)
            table[k] = table[k] / S;
    } else if (moments) {
        normaliseMoments(*moments, S, S);
    }
    return shift + std::log(S);
}

}  // namespace ising
