/*
 * Runs independent Gibbs chains, adds each chain's final spins to integer-valued sums and divides
 * the sums once at the end. A call first estimates its work: small calls take the plain loop,
 * larger ones a grouped kernel, with the plain loop as the way back when there is no kernel or no
 * scratch for it. Both routes agree because each chain reads its own stream in a fixed order, n
 * initial draws and then n a sweep.
 */
#include "gibbs_sampler.h"

#include "gibbs_kernels.h"

#include "sampler_math.h"
#include "sampler_stream.h"

#include <cstddef>

namespace ising {

double localField(const IsingModel& model, const std::int32_t* s, std::int32_t k)
{
    const std::ptrdiff_t n = model.n;
    const double* column = model.W + static_cast<std::ptrdiff_t>(k) * n;
    double h = model.b[k];
    // Strictly left to right from b_k, as the kernels add in each lane; regrouping the sum would
    // round differently and break the bit equality.
    for (std::ptrdiff_t l = 0; l < n; ++l)
        h = h + static_cast<double>(s[l]) * column[l];
    return h;
}

void gibbsSweep(const IsingModel& model, std::int32_t* s, StreamReader& draws)
{
    for (std::int32_t k = 0; k < model.n; ++k) {
        const double h = localField(model, s, k);
        const double p = (samplerTanh(h) + 1.0) * 0.5;
        // Written in place so that later spins see it. One draw a spin keeps the offsets the
        // kernels compute: with n = 3, sweep 0 takes draws 3 to 5.
        s[k] = spinFromWord(p, draws.next());
    }
}

void addRawMoments(const MomentSums& sums, const std::int32_t* s)
{
    const std::ptrdiff_t n = sums.n;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        double* column = sums.DW + j * n;
        for (std::ptrdiff_t k = 0; k < n; ++k) {
            // On the diagonal s_j s_j - 1 is 0, so those entries never change; elsewhere d is +1
            // or -1.
            const std::int32_t d = s[j] * s[k] - (k == j ? 1 : 0);
            column[k] = column[k] + static_cast<double>(d);
        }
        sums.Db[j] = sums.Db[j] + static_cast<double>(s[j]);
    }
}

bool gibbsSamplePlain(const IsingModel& model, const double* P1, std::int32_t nsamples, std::int32_t nsweeps,
                      const CallStreams& streams, std::int32_t* spins, const MomentSums& moments,
                      CallControl* control)
{
    for (std::int32_t chain = 0; chain < nsamples; ++chain) {
        // Asked once a chain, so a stop leaves the sums of the finished chains undivided.
        if (stopRequested(control))
            return false;
        StreamReader draws(streams, static_cast<std::uint32_t>(chain));
        for (std::int32_t j = 0; j < model.n; ++j)
            spins[j] = spinFromWord(P1[j], draws.next());
        for (std::int32_t sweep = 0; sweep < nsweeps; ++sweep)
            gibbsSweep(model, spins, draws);
        addRawMoments(moments, spins);
    }
    const double chains = static_cast<double>(nsamples);
    // The factor 1/2 of DW is applied here: 4 chains whose spins j and k agree sum to 4, and 4 / 8
    // gives 0.5.
    normaliseMoments(moments, 2.0 * chains, chains);
    return true;
}

const GibbsKernelSet* gibbsKernelsFor(SimdTarget target)
{
    return kernelFor(target, &gibbsKernelsPortable, &gibbsKernelsSse2, &gibbsKernelsAvx2);
}

bool gibbsSampleOn(SimdTarget target, const IsingModel& model, const double* P1, std::int32_t nsamples,
                   std::int32_t nsweeps, const SamplerRun& run, std::int32_t* spins, const MomentSums& moments)
{
    const GibbsKernelSet* set = gibbsKernelsFor(target);
    const GibbsKernel* kernel = set ? gibbsKernelFor(*set, nsamples, gibbsTeamSize(model, nsamples, nsweeps, run)) : nullptr;
    if (kernel) {
        const GroupedOutcome outcome = gibbsSampleGrouped(*kernel, model, P1, nsamples, nsweeps, run, moments);
        // After noScratch the moments are untouched and the plain sampler can start over; falling
        // through after any other outcome would count chains twice.
        if (outcome != GroupedOutcome::noScratch)
            return outcome == GroupedOutcome::done;
    }
    return gibbsSamplePlain(model, P1, nsamples, nsweeps, run.streams, spins, moments, run.call.control);
}

bool gibbsSample(const IsingModel& model, const double* P1, std::int32_t nsamples, std::int32_t nsweeps,
                 const SamplerRun& run, std::int32_t* spins, const MomentSums& moments)
{
    const double sweeps = nsweeps > 0 ? nsweeps : 0;
    // Computed in double, so large counts cannot overflow an integer. With n = 8 and 10 chains, 6
    // sweeps give 3840 and stay plain, 7 give 4480 and go on.
    const double work = static_cast<double>(nsamples) * sweeps * model.n * model.n;
    if (work < gibbsDispatchSmallestWork)
        return gibbsSamplePlain(model, P1, nsamples, nsweeps, run.streams, spins, moments, run.call.control);
    return gibbsSampleOn(widestSimdTarget(), model, P1, nsamples, nsweeps, run, spins, moments);
}

}  // namespace ising
