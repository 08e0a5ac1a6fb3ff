#include "gibbs_sampler.h"

#include "gibbs_kernels.h"

#include "sampler_math.h"
#include "sampler_stream.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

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

// brimmow's sink: every final state counted into the moment sums, a group
// at a time under a lock (the counts are exact, so in any order).  Each
// worker's words hold its group's plus-lane masks.
class MomentSink final : public ChainSink {
public:
    explicit MomentSink(const MomentSums& moments) : moments_(moments) {}
    void takeChain(std::size_t, const std::int32_t* spins) override { addRawMoments(moments_, spins); }
    void takeGroup(std::size_t, std::int32_t active, std::size_t lanes, const double* laneSpins,
                   std::uint32_t* plusLanes) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        addGroupCounts(moments_, laneSpins, lanes, active, plusLanes);
    }
    std::ptrdiff_t workerWords(std::ptrdiff_t n) const override { return n + 1; }

    // The means, from the sums of nsamples chains.
    void normalise(std::int32_t nsamples) const
    {
        const double chains = static_cast<double>(nsamples);
        normaliseMoments(moments_, 2.0 * chains, chains);
    }

private:
    MomentSums moments_;
    std::mutex mutex_;
};

// The chains' means once `finished`; false (moments of no use) otherwise.
bool finishMoments(bool finished, const MomentSink& sink, std::int32_t nsamples)
{
    if (finished)
        sink.normalise(nsamples);
    return finished;
}

}  // namespace

bool gibbsSamplePlain(const IsingModel& model, const double* P1, std::int32_t nsamples, std::int32_t nsweeps,
                      const CallStreams& streams, std::int32_t* spins, const MomentSums& moments,
                      CallControl* control)
{
    MomentSink sink(moments);
    const GibbsChains chains{model, P1, nullptr, nsamples, nsweeps};
    return finishMoments(driveChainsPlain(chains, streams, spins, sink, control), sink, nsamples);
}

CallOutcome gibbsSampleGrouped(const GibbsKernel& kernel, const IsingModel& model, const double* P1,
                                  std::int32_t nsamples, std::int32_t nsweeps, const SamplerRun& run,
                                  const MomentSums& moments)
{
    MomentSink sink(moments);
    const CallOutcome outcome = driveChainsGrouped(kernel, {model, P1, nullptr, nsamples, nsweeps}, run, sink);
    finishMoments(outcome == CallOutcome::done, sink, nsamples);
    return outcome;
}

const GibbsKernelSet* gibbsKernelsFor(SimdTarget target)
{
    return kernelFor(target, &gibbsKernelsPortable, &gibbsKernelsSse2, &gibbsKernelsAvx2);
}

bool gibbsSampleOn(SimdTarget target, const IsingModel& model, const double* P1, std::int32_t nsamples,
                   std::int32_t nsweeps, const SamplerRun& run, std::int32_t* spins, const MomentSums& moments)
{
    MomentSink sink(moments);
    const GibbsChains chains{model, P1, nullptr, nsamples, nsweeps};
    return finishMoments(driveChainsOn(target, chains, run, spins, sink), sink, nsamples);
}

bool gibbsSample(const IsingModel& model, const double* P1, std::int32_t nsamples, std::int32_t nsweeps,
                 const SamplerRun& run, std::int32_t* spins, const MomentSums& moments)
{
    MomentSink sink(moments);
    const GibbsChains chains{model, P1, nullptr, nsamples, nsweeps};
    return finishMoments(driveChains(chains, run, spins, sink), sink, nsamples);
}

}  // namespace ising
