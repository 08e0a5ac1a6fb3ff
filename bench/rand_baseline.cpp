/*
 * Estimates a model's moments from spins drawn with the global rand() stream, so repeatable runs
 * need std::srand first. One routine draws independent states from P1 and weights each by exp(E -
 * M) / q; the other starts Gibbs chains from P1 and adds each chain's final state unweighted. Both
 * overwrite spins as working space.
 */
#include "rand_baseline.h"

#include "gibbs_sampler.h"
#include "importance_sampler.h"
#include "shifted_sums.h"

#include <cmath>
#include <cstdlib>

namespace baseline {

namespace {

std::int32_t drawSpin(double p)
{
    const int r = std::rand();
    // The strict test makes p = 0 always give -1; p = 1 gives -1 only when rand() returns
    // RAND_MAX.
    return p * static_cast<double>(RAND_MAX) > static_cast<double>(r) ? 1 : -1;
}

}  // namespace

void importanceSampleRand(const ising::IsingModel& model, const double* P1, std::int32_t nsamples,
                          std::int32_t* spins, const ising::MomentSums& moments)
{
    const double M = ising::energyOffset(model);
    ising::ShiftedSums shifted(model.n);
    double T = 0.0;
    for (std::int32_t sample = 0; sample < nsamples; ++sample) {
        double q = 1.0;
        for (std::int32_t j = 0; j < model.n; ++j) {
            spins[j] = drawSpin(P1[j]);
            // With P1 = 0.25, drawing -1 multiplies q by 0.75.
            q = q * (spins[j] == 1 ? P1[j] : 1.0 - P1[j]);
        }
        const double E = ising::stateEnergy(model, spins);
        const double w = std::exp(E - M) / q;
        // Comes before this sample is added, so T covers only earlier samples.
        if (shifted.mustStart(w))
            shifted.start(moments, T);
        if (shifted.active())
            shifted.add(spins, (E - M) - ising::logProposal(P1, spins, model.n));
        ising::addMoments(moments, spins, w);
        T = T + w;
    }
    shifted.finish(moments, T);
}

void gibbsSampleRand(const ising::IsingModel& model, const double* P1, std::int32_t nsamples,
                     std::int32_t nsweeps, std::int32_t* spins, const ising::MomentSums& moments)
{
    for (std::int32_t chain = 0; chain < nsamples; ++chain) {
        for (std::int32_t j = 0; j < model.n; ++j)
            spins[j] = drawSpin(P1[j]);
        for (std::int32_t sweep = 0; sweep < nsweeps; ++sweep)
            for (std::int32_t k = 0; k < model.n; ++k) {
                const double h = ising::localField(model, spins, k);
                // Equals 1 / (1 + exp(-2h)), so h = 0 gives 0.5; later k in this sweep see the new
                // spin.
                spins[k] = drawSpin((std::tanh(h) + 1.0) * 0.5);
            }
        ising::addRawMoments(moments, spins);
    }
    const double chains = static_cast<double>(nsamples);
    ising::normaliseMoments(moments, 2.0 * chains, chains);
}

}  // namespace baseline
