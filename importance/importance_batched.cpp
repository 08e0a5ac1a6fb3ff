// The importance sampler in batches, on one of the fast kernels.  The draws,
// the weights and the log-domain rescue follow the plain sampler step for
// step; only where the arithmetic is independent across samples (energies)
// or across elements (moments) does it run in the kernel's lanes.
#include "importance_kernels.h"
#include "shifted_sums.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace ising {

namespace {

// The call's scratch, one allocation of O(n) doubles.
struct BatchScratch {
    double* laneSpins;    // n x batch: [k * batch + i] = s_k of sample i
    double* sampleSpins;  // batch x n: [i * n + k] = s_k of sample i
    double* threshold;    // n: P1[j] * RAND_MAX, as drawSpin forms it
    double* factor;       // 2n: [2j] = 1 - P1[j], [2j + 1] = P1[j]
    double* logFactor;    // 2n: their logs, once the shifted sums start
    double* q;            // batch: proposal probability of each sample
    double* energy;       // batch
    double* weight;       // batch
    double* shiftedWeight;  // batch: exp(log weight - shift)
    double* shiftedFactor;  // batch: the shifted sums' rescaling before each sample
    bool haveLogFactors;
};

std::size_t scratchDoubles(std::size_t n)
{
    const std::size_t batch = importanceBatch;
    return 2 * n * batch + 5 * n + 5 * batch;
}

BatchScratch carve(double* p, std::size_t n)
{
    const std::size_t batch = importanceBatch;
    BatchScratch s{};
    s.laneSpins = p;
    s.sampleSpins = s.laneSpins + n * batch;
    s.threshold = s.sampleSpins + n * batch;
    s.factor = s.threshold + n;
    s.logFactor = s.factor + 2 * n;
    s.q = s.logFactor + 2 * n;
    s.energy = s.q + batch;
    s.weight = s.energy + batch;
    s.shiftedWeight = s.weight + batch;
    s.shiftedFactor = s.shiftedWeight + batch;
    s.haveLogFactors = false;
    return s;
}

// Draws sample i of the batch: n generator values in the plain order, spins
// stored in both layouts, q formed as the plain product.
void drawSample(BatchScratch& s, std::ptrdiff_t n, std::ptrdiff_t i)
{
    double q = 1.0;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        const int r = std::rand();
        const int plus = s.threshold[j] > static_cast<double>(r) ? 1 : 0;
        const double spin = plus ? 1.0 : -1.0;
        s.sampleSpins[i * n + j] = spin;
        s.laneSpins[j * importanceBatch + i] = spin;
        q = q * s.factor[2 * j + plus];
    }
    s.q[i] = q;
}

// log q of sample i from the same logs the plain logProposal takes.
double logProposal(const BatchScratch& s, std::ptrdiff_t n, std::ptrdiff_t i)
{
    double logq = 0.0;
    for (std::ptrdiff_t j = 0; j < n; ++j)
        logq = logq + s.logFactor[2 * j + (s.sampleSpins[i * n + j] > 0 ? 1 : 0)];
    return logq;
}

void computeLogFactors(BatchScratch& s, const double* P1, std::ptrdiff_t n)
{
    if (s.haveLogFactors)
        return;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        s.logFactor[2 * j] = std::log(1.0 - P1[j]);
        s.logFactor[2 * j + 1] = std::log(P1[j]);
    }
    s.haveLogFactors = true;
}

}  // namespace

bool importanceSampleBatched(const ImportanceKernel& kernel, const IsingModel& model, const double* P1,
                             std::int32_t nsamples, const MomentSums& moments)
{
    const std::ptrdiff_t n = model.n;
    double* raw = static_cast<double*>(std::malloc(scratchDoubles(static_cast<std::size_t>(n)) * sizeof(double)));
    if (!raw)
        return false;
    BatchScratch s = carve(raw, static_cast<std::size_t>(n));
    // Lanes past the last sample of a short batch are scored but unused.
    for (std::ptrdiff_t i = 0; i < n * importanceBatch; ++i)
        s.laneSpins[i] = 1.0;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        s.threshold[j] = P1[j] * static_cast<double>(RAND_MAX);
        s.factor[2 * j] = 1.0 - P1[j];
        s.factor[2 * j + 1] = P1[j];
    }

    const double M = energyOffset(model);
    ShiftedSums shifted(model.n);
    double T = 0.0;
    for (std::int32_t first = 0; first < nsamples; first += importanceBatch) {
        const std::int32_t count =
            nsamples - first < importanceBatch ? nsamples - first : importanceBatch;
        for (std::int32_t i = 0; i < count; ++i)
            drawSample(s, n, i);
        kernel.batchEnergies(model, s.laneSpins, s.energy);
        for (std::int32_t i = 0; i < count; ++i)
            s.weight[i] = std::exp(s.energy[i] - M) / s.q[i];

        // Samples before `plainDone` are in the plain sums; the shifted sums
        // take this batch's samples from `shiftedFirst` on.
        std::int32_t plainDone = 0;
        std::int32_t shiftedFirst = shifted.active() ? 0 : count;
        bool rescaled = false;
        for (std::int32_t i = 0; i < count; ++i) {
            const double w = s.weight[i];
            if (shifted.mustStart(w)) {
                kernel.addBatchMoments(moments, s.sampleSpins + plainDone * n, i - plainDone, s.weight + plainDone,
                                       nullptr);
                plainDone = i;
                shifted.start(moments, T);
                if (shifted.active()) {
                    shiftedFirst = i;
                    computeLogFactors(s, P1, n);
                }
            }
            if (shifted.active()) {
                const double logWeight = (s.energy[i] - M) - logProposal(s, n, i);
                shifted.weigh(logWeight, s.shiftedFactor[i], s.shiftedWeight[i]);
                rescaled = rescaled || s.shiftedFactor[i] != 1.0;
            }
            T = T + w;
        }
        kernel.addBatchMoments(moments, s.sampleSpins + plainDone * n, count - plainDone,
                               s.weight + plainDone, nullptr);
        if (shiftedFirst < count)
            kernel.addBatchMoments(shifted.sums(), s.sampleSpins + shiftedFirst * n,
                                   count - shiftedFirst, s.shiftedWeight + shiftedFirst,
                                   rescaled ? s.shiftedFactor + shiftedFirst : nullptr);
    }
    std::free(raw);

    shifted.finish(moments, T);
    return true;
}

}  // namespace ising
