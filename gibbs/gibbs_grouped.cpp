// The Gibbs sampler in groups of chains, on one of the fast kernels.  A
// group's generator values are drawn first, chain after chain exactly as the
// plain sampler takes them; the kernel then runs the group's chains side by
// side; their final states are counted chain after chain.
#include "gibbs_kernels.h"
#include "gibbs_sampler.h"

#include <cstddef>
#include <cstdlib>

namespace ising {

namespace {

// Generator values one chain takes.
std::size_t drawsPerChain(std::int32_t n, std::int32_t nsweeps)
{
    const std::size_t sweeps = nsweeps > 0 ? static_cast<std::size_t>(nsweeps) : 0;
    return static_cast<std::size_t>(n) * (sweeps + 1);
}

}  // namespace

const GibbsKernel* gibbsKernelWithin(const GibbsKernelSet& set, std::int32_t n, std::int32_t nsweeps)
{
    const std::size_t perChain = drawsPerChain(n, nsweeps);
    for (const GibbsKernel& kernel : set.byWidth)
        if (kernel.lanes > 0 && perChain <= gibbsDrawBudgetBytes / sizeof(int) / static_cast<std::size_t>(kernel.lanes))
            return &kernel;
    return nullptr;
}

bool gibbsSampleGrouped(const GibbsKernel& kernel, const IsingModel& model, const double* P1,
                        std::int32_t nsamples, std::int32_t nsweeps, std::int32_t* spins,
                        const MomentSums& moments)
{
    const std::size_t n = static_cast<std::size_t>(model.n);
    const std::size_t lanes = static_cast<std::size_t>(kernel.lanes);
    const std::size_t perChain = drawsPerChain(model.n, nsweeps);
    int* draws = static_cast<int*>(std::malloc(lanes * perChain * sizeof(int)));
    double* laneSpins = static_cast<double*>(std::malloc((n * lanes + n) * sizeof(double)));
    if (!draws || !laneSpins) {
        std::free(draws);
        std::free(laneSpins);
        return false;
    }
    double* startThreshold = laneSpins + n * lanes;
    for (std::size_t j = 0; j < n; ++j)
        startThreshold[j] = P1[j] * static_cast<double>(RAND_MAX);

    for (std::int32_t first = 0; first < nsamples; first += kernel.lanes) {
        const std::int32_t active = nsamples - first < kernel.lanes ? nsamples - first : kernel.lanes;
        // Chain after chain, each chain's values in order: the plain order.
        for (std::size_t c = 0; c < lanes; ++c) {
            const bool padding = c >= static_cast<std::size_t>(active);
            for (std::size_t t = 0; t < perChain; ++t)
                draws[t * lanes + c] = padding ? 0 : std::rand();
        }
        kernel.runChains(model, startThreshold, draws, nsweeps, active, laneSpins);
        for (std::int32_t c = 0; c < active; ++c) {
            for (std::size_t l = 0; l < n; ++l)
                spins[l] = laneSpins[l * lanes + static_cast<std::size_t>(c)] > 0 ? 1 : -1;
            addRawMoments(moments, spins);
        }
    }
    std::free(draws);
    std::free(laneSpins);

    const double chains = static_cast<double>(nsamples);
    normaliseMoments(moments, 2.0 * chains, chains);
    return true;
}

}  // namespace ising
