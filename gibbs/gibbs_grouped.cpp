// The Gibbs sampler in groups of chains, on one of the fast kernels.  A
// group's generator values are drawn first, chain after chain exactly as the
// plain sampler takes them; the kernel then runs the group's chains side by
// side; their final states are counted together.
#include "gibbs_kernels.h"
#include "gibbs_sampler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace ising {

namespace {

// Set bits of m, without the compiler's popcount builtin (a runtime call
// where the instruction set lacks it).
std::int32_t bitCount(std::uint32_t m)
{
    m = m - ((m >> 1) & 0x55555555u);
    m = (m & 0x33333333u) + ((m >> 2) & 0x33333333u);
    m = (m + (m >> 4)) & 0x0f0f0f0fu;
    return static_cast<std::int32_t>((m * 0x01010101u) >> 24);
}

// Generator values one chain takes.
std::size_t drawsPerChain(std::int32_t n, std::int32_t nsweeps)
{
    const std::size_t sweeps = nsweeps > 0 ? static_cast<std::size_t>(nsweeps) : 0;
    return static_cast<std::size_t>(n) * (sweeps + 1);
}

// The count of the plain addRawMoments over the group's active chains, in
// one addition per element: d = s_j s_k - [j==k] summed over chains is
// active - 2 (chains where s_j != s_k) - [j==k] active.  The sums stay exact
// integers, so adding a group's count at once gives the very value that
// adding its chains one by one gives.
void addGroupCounts(const MomentSums& sums, const double* laneSpins, std::size_t lanes, std::int32_t active,
                    std::uint32_t* plusLanes)
{
    const std::size_t n = static_cast<std::size_t>(sums.n);
    const std::uint32_t chains = active >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << active) - 1u;
    for (std::size_t l = 0; l < n; ++l) {
        std::uint32_t plus = 0;
        for (std::size_t c = 0; c < lanes; ++c)
            plus |= static_cast<std::uint32_t>(laneSpins[l * lanes + c] > 0) << c;
        plusLanes[l] = plus & chains;
    }
    for (std::size_t j = 0; j < n; ++j) {
        double* column = sums.DW + j * n;
        for (std::size_t k = 0; k < n; ++k) {
            const std::int32_t differ = bitCount((plusLanes[j] ^ plusLanes[k]) & chains);
            const std::int32_t d = active - 2 * differ - (k == j ? active : 0);
            column[k] = column[k] + static_cast<double>(d);
        }
        sums.Db[j] = sums.Db[j] + static_cast<double>(2 * bitCount(plusLanes[j]) - active);
    }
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
                        std::int32_t nsamples, std::int32_t nsweeps,
                        const MomentSums& moments)
{
    const std::size_t n = static_cast<std::size_t>(model.n);
    const std::size_t lanes = static_cast<std::size_t>(kernel.lanes);
    const std::size_t perChain = drawsPerChain(model.n, nsweeps);
    int* draws = static_cast<int*>(std::malloc(lanes * perChain * sizeof(int)));
    double* laneSpins = static_cast<double*>(std::malloc((n * lanes + n) * sizeof(double)));
    std::uint32_t* plusLanes = static_cast<std::uint32_t*>(std::malloc((n + 1) * sizeof(std::uint32_t)));
    if (!draws || !laneSpins || !plusLanes) {
        std::free(draws);
        std::free(laneSpins);
        std::free(plusLanes);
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
        addGroupCounts(moments, laneSpins, lanes, active, plusLanes);
    }
    std::free(draws);
    std::free(laneSpins);
    std::free(plusLanes);

    const double chains = static_cast<double>(nsamples);
    normaliseMoments(moments, 2.0 * chains, chains);
    return true;
}

}  // namespace ising
