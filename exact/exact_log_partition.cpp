#include "exact_log_partition.h"

#include "exact_kernels.h"
#include "state_enumerator.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>

namespace ising {

namespace {

// Sums below this lose too many bits to subnormal weights (or are 0).
const double smallestTrustedSum = std::ldexp(1.0, -600);

// One state at a time, as the model's arithmetic defines it.
ExactPass weighAllStatesPlain(const IsingModel& model, std::int32_t* spins, double shift,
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

// The passes of one call, on `kernel` with its scratch, or plain when kernel is null.
struct Passes {
    const ExactKernel* kernel;
    void* scratch;

    ExactPass weigh(const IsingModel& model, std::int32_t* spins, double shift, double* table,
                    const MomentSums* moments) const
    {
        if (kernel)
            return kernel->weighAllStates(model, spins, shift, table, moments, scratch);
        return weighAllStatesPlain(model, spins, shift, table, moments);
    }

    void divideTable(double* table, std::size_t count, double S) const
    {
        if (kernel) {
            kernel->divideTable(table, count, S);
            return;
        }
        for (std::size_t k = 0; k < count; ++k)
            table[k] = table[k] / S;
    }
};

double logPartition(const Passes& passes, const IsingModel& model, std::int32_t* spins,
                    double* table, const MomentSums* moments)
{
    double shift = energyOffset(model);
    ExactPass pass = passes.weigh(model, spins, shift, table, moments);
    if (pass.S < smallestTrustedSum) {
        shift = pass.maxEnergy;
        if (moments && !table)
            clearMoments(*moments);
        pass = passes.weigh(model, spins, shift, table, moments);
    }
    const double S = pass.S;

    if (table) {
        const std::size_t count = std::size_t{1} << model.n;  // n <= 30 with a table
        passes.divideTable(table, count, S);
    } else if (moments) {
        normaliseMoments(*moments, S, S);
    }
    return shift + std::log(S);
}

// The empty model has one state, the empty one, with E = 0.
double emptyModel(double* table)
{
    if (table)
        table[0] = 1.0;
    return 0.0;
}

}  // namespace

const ExactKernel* exactKernelFor(SimdTarget target)
{
    return kernelFor(target, &exactKernelPortable, &exactKernelSse2, &exactKernelAvx2);
}

double exactLogPartitionPlain(const IsingModel& model, std::int32_t* spins,
                              double* table, const MomentSums* moments)
{
    if (model.n == 0)
        return emptyModel(table);
    return logPartition({nullptr, nullptr}, model, spins, table, moments);
}

double exactLogPartitionOn(SimdTarget target, const IsingModel& model, std::int32_t* spins,
                           double* table, const MomentSums* moments)
{
    const ExactKernel* kernel = model.n >= exactKernelSmallestModel ? exactKernelFor(target) : nullptr;
    if (!kernel)
        return exactLogPartitionPlain(model, spins, table, moments);
    // The kernel's scratch is a request of its own: without it, the plain
    // pass gives the same result.
    void* scratch = std::malloc(exactKernelScratchBytes(model.n));
    if (!scratch)
        return exactLogPartitionPlain(model, spins, table, moments);
    const double logZ = logPartition({kernel, scratch}, model, spins, table, moments);
    std::free(scratch);
    return logZ;
}

double exactLogPartition(const IsingModel& model, std::int32_t* spins,
                         double* table, const MomentSums* moments)
{
    if (model.n < exactDispatchSmallestModel)
        return exactLogPartitionPlain(model, spins, table, moments);
    return exactLogPartitionOn(widestSimdTarget(), model, spins, table, moments);
}

}  // namespace ising
