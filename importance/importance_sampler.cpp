#include "importance_sampler.h"

#include "importance_kernels.h"
#include "shifted_sums.h"

#include "spin_draw.h"

#include <cmath>

namespace ising {

namespace {

// log q of a drawn state, from the same factors as the plain product.
double logProposal(const double* P1, const std::int32_t* s, std::int32_t n)
{
    double logq = 0.0;
    for (std::int32_t j = 0; j < n; ++j)
        logq = logq + std::log(s[j] == 1 ? P1[j] : 1.0 - P1[j]);
    return logq;
}

}  // namespace

void importanceSamplePlain(const IsingModel& model, const double* P1, std::int32_t nsamples,
                           std::int32_t* spins, const MomentSums& moments)
{
    const double M = energyOffset(model);
    ShiftedSums shifted(model.n);
    double T = 0.0;
    for (std::int32_t sample = 0; sample < nsamples; ++sample) {
        double q = 1.0;
        for (std::int32_t j = 0; j < model.n; ++j) {
            spins[j] = drawSpin(P1[j]);
            q = q * (spins[j] == 1 ? P1[j] : 1.0 - P1[j]);
        }
        const double E = stateEnergy(model, spins);
        const double w = std::exp(E - M) / q;

        if (shifted.mustStart(w))
            shifted.start(moments, T);
        if (shifted.active())
            shifted.add(spins, (E - M) - logProposal(P1, spins, model.n));

        addMoments(moments, spins, w);
        T = T + w;
    }

    shifted.finish(moments, T);
}

const ImportanceKernel* importanceKernelFor(SimdTarget target)
{
    return kernelFor(target, &importanceKernelPortable, &importanceKernelSse2, &importanceKernelAvx2);
}

void importanceSampleOn(SimdTarget target, const IsingModel& model, const double* P1, std::int32_t nsamples,
                        std::int32_t* spins, const MomentSums& moments)
{
    const ImportanceKernel* kernel = importanceKernelFor(target);
    if (!kernel || !importanceSampleBatched(*kernel, model, P1, nsamples, moments))
        importanceSamplePlain(model, P1, nsamples, spins, moments);
}

void importanceSample(const IsingModel& model, const double* P1, std::int32_t nsamples,
                      std::int32_t* spins, const MomentSums& moments)
{
    const double work = static_cast<double>(nsamples) * model.n * model.n;
    if (work < importanceDispatchSmallestWork)
        importanceSamplePlain(model, P1, nsamples, spins, moments);
    else
        importanceSampleOn(widestSimdTarget(), model, P1, nsamples, spins, moments);
}

}  // namespace ising
