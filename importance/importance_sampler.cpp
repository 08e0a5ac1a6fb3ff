/*
 * Draws spin configurations from independent per-spin probabilities and adds each one's moments,
 * weighted by exp(E - M) / q, to the caller's sums. The entry point estimates the work: small
 * calls go to the scalar loop, larger ones to a batched kernel, with the scalar loop as fallback.
 * Both routes return true only when the run completes.
 */
#include "importance_sampler.h"

#include "importance_kernels.h"
#include "shifted_sums.h"

#include "sampler_math.h"
#include "sampler_stream.h"

namespace ising {

// Sums logarithms because the plain product can underflow: 1100 spins at P1 = 0.5 give q =
// 2^-1100, which a double rounds to 0, while the sum stays near -762.
double logProposal(const double* P1, const std::int32_t* s, std::int32_t n)
{
    double logq = 0.0;
    for (std::int32_t j = 0; j < n; ++j)
        logq = logq + samplerLog(s[j] == 1 ? P1[j] : 1.0 - P1[j]);
    return logq;
}

bool importanceSamplePlain(const IsingModel& model, const double* P1, std::int32_t nsamples,
                           const CallStreams& streams, std::int32_t* spins, const MomentSums& moments,
                           CallControl* control, double* effectiveSamples)
{
    const double M = energyOffset(model);
    ShiftedSums shifted(model.n);
    CallEffectiveSamples ess;
    double T = 0.0;
    for (std::int32_t sample = 0; sample < nsamples; ++sample) {
        // Polled at samples 0, 256, 512 and so on. Stopping leaves the moments already added in
        // place, skips finish and does not write effectiveSamples.
        if (sample % 256 == 0 && stopRequested(control))
            return false;
        StreamReader draws(streams, static_cast<std::uint32_t>(sample));
        double q = 1.0;
        for (std::int32_t j = 0; j < model.n; ++j) {
            spins[j] = spinFromWord(P1[j], draws.next());
            q = q * (spins[j] == 1 ? P1[j] : 1.0 - P1[j]);
        }
        const double E = stateEnergy(model, spins);
        const double w = samplerExp(E - M) / q;

        // This must precede addMoments and the update of T, so that start sees totals of earlier
        // samples only; the current sample then enters through add.
        if (shifted.mustStart(w))
            shifted.start(moments, T);
        double logWeight = 0.0;
        if (shifted.active()) {
            logWeight = (E - M) - logProposal(P1, spins, model.n);
            shifted.add(spins, logWeight);
        }
        ess.add(w, shifted, logWeight);

        addMoments(moments, spins, w);
        T = T + w;
    }

    shifted.finish(moments, T);
    if (effectiveSamples)
        *effectiveSamples = ess.value(shifted, T);
    return true;
}

const ImportanceKernel* importanceKernelFor(SimdTarget target)
{
    return kernelFor(target, &importanceKernelPortable, &importanceKernelSse2, &importanceKernelAvx2);
}

bool importanceSampleOn(SimdTarget target, const IsingModel& model, const double* P1, std::int32_t nsamples,
                        const SamplerRun& run, std::int32_t* spins, const MomentSums& moments,
                        double* effectiveSamples)
{
    const ImportanceKernel* kernel = importanceKernelFor(target);
    if (kernel) {
        const CallOutcome outcome =
            importanceSampleBatched(*kernel, model, P1, nsamples, run, moments, effectiveSamples);
        // Only noScratch may fall through, since nothing was drawn; after any other outcome a
        // second run could add samples twice.
        if (outcome != CallOutcome::noScratch)
            return outcome == CallOutcome::done;
    }
    return importanceSamplePlain(model, P1, nsamples, run.streams, spins, moments, run.call.control, effectiveSamples);
}

bool importanceSample(const IsingModel& model, const double* P1, std::int32_t nsamples, const SamplerRun& run,
                      std::int32_t* spins, const MomentSums& moments, double* effectiveSamples)
{
    // The leading cast keeps the product in double: 100000 samples of 200 spins make 4e9, beyond
    // 32-bit range.
    const double work = static_cast<double>(nsamples) * model.n * model.n;
    if (work < importanceDispatchSmallestWork)
        return importanceSamplePlain(model, P1, nsamples, run.streams, spins, moments, run.call.control,
                                     effectiveSamples);
    return importanceSampleOn(widestSimdTarget(), model, P1, nsamples, run, spins, moments, effectiveSamples);
}

}  // namespace ising
