// The importance sampler in batches, on one of the fast kernels and up to a
// team of threads.  The draws, the weights and the log-domain rescue follow
// the plain sampler step for step; only where the arithmetic is independent
// across samples (draws, energies) or across elements (moments) does it run
// in the kernel's lanes and on the team's workers.
#include "importance_kernels.h"
#include "importance_sampler.h"
#include "sampler_math.h"
#include "shifted_sums.h"
#include "scratch_carver.h"
#include "team_barrier.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace ising {

namespace {

constexpr std::size_t batch = importanceBatch;

// Samples of a chunk: as many as fit a MiB of spins per worker, in whole
// batches.  A chunk costs its three barriers whatever its size, so a larger
// team takes larger chunks.
std::size_t chunkSamples(std::size_t n, std::int32_t nsamples, int workers)
{
    const std::size_t budget = static_cast<std::size_t>(workers) * ((std::size_t{1} << 20) / sizeof(double));
    std::size_t samples = std::max<std::size_t>(budget / std::max<std::size_t>(n, 1) / batch, 1) * batch;
    samples = std::min<std::size_t>(samples, 8192);
    const std::size_t needed = (static_cast<std::size_t>(std::max(nsamples, 0)) + batch - 1) / batch * batch;
    return std::max<std::size_t>(std::min(samples, needed), batch);
}

// What the workers of a call share: a chunk's samples and their weights.
struct ChunkScratch {
    std::size_t samples;  // of a full chunk
    double* sampleSpins;  // samples x n: [i * n + k] = s_k of sample i
    double* q;            // proposal probability of each sample
    double* energy;
    double* weight;
    double* shiftedWeight;  // exp(log weight - shift)
    double* shiftedFactor;  // the shifted sums' rescaling before each sample
    double* factor;         // 2n: [2j] = 1 - P1[j], [2j + 1] = P1[j]
    double* logFactor;      // 2n: their logs, once the shifted sums start
    bool haveLogFactors;
};

ChunkScratch layOutChunk(ScratchCarver& carve, std::size_t n, std::size_t samples)
{
    const std::ptrdiff_t rows = static_cast<std::ptrdiff_t>(samples), spins = static_cast<std::ptrdiff_t>(n);
    ChunkScratch s{};
    s.samples = samples;
    s.sampleSpins = carve.take<double>(rows * spins);
    s.q = carve.take<double>(rows);
    s.energy = carve.take<double>(rows);
    s.weight = carve.take<double>(rows);
    s.shiftedWeight = carve.take<double>(rows);
    s.shiftedFactor = carve.take<double>(rows);
    s.factor = carve.take<double>(2 * spins);
    s.logFactor = carve.take<double>(2 * spins);
    s.haveLogFactors = false;
    return s;
}

// Each worker's own batch: its lane spins, energies and draws.
struct LaneScratch {
    double* spins;         // n x batch: [k * batch + i] = s_k of sample i
    double* energies;      // batch
    std::uint32_t* words;  // n x batch: [k * batch + i] = draw k of sample i
};

LaneScratch layOutLanes(ScratchCarver& carve, std::size_t n)
{
    const std::ptrdiff_t lanes = static_cast<std::ptrdiff_t>(n * batch);
    LaneScratch l;
    l.spins = carve.take<double>(lanes);
    l.energies = carve.take<double>(static_cast<std::ptrdiff_t>(batch));
    l.words = carve.take<std::uint32_t>(lanes);
    return l;
}

// Sample `lane` of a batch into row i of the chunk and its lane: its n
// draws (words[j * batch + lane], its stream's in the plain order), q
// formed as the plain product.
void drawSample(const ChunkScratch& s, const double* P1, std::ptrdiff_t n, const std::uint32_t* words,
                std::size_t i, double* laneSpins, std::size_t lane)
{
    double q = 1.0;
    double* row = s.sampleSpins + i * static_cast<std::size_t>(n);
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        // The spin rule as arithmetic, not a branch: the spins are random, so
        // a branch on them would mispredict every other time.
        const int plus = static_cast<int>(unitFromWord(words[static_cast<std::size_t>(j) * batch + lane]) < P1[j]);
        const double spin = static_cast<double>(2 * plus - 1);
        row[j] = spin;
        laneSpins[static_cast<std::size_t>(j) * batch + lane] = spin;
        q = q * s.factor[2 * j + plus];
    }
    s.q[i] = q;
}

// log q of row i from the same logs the plain logProposal takes.
double logProposal(const ChunkScratch& s, std::ptrdiff_t n, std::size_t i)
{
    const double* row = s.sampleSpins + i * static_cast<std::size_t>(n);
    double logq = 0.0;
    for (std::ptrdiff_t j = 0; j < n; ++j)
        logq = logq + s.logFactor[2 * j + (row[j] > 0 ? 1 : 0)];
    return logq;
}

void computeLogFactors(ChunkScratch& s, const double* P1, std::ptrdiff_t n)
{
    if (s.haveLogFactors)
        return;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        s.logFactor[2 * j] = samplerLog(1.0 - P1[j]);
        s.logFactor[2 * j + 1] = samplerLog(P1[j]);
    }
    s.haveLogFactors = true;
}

// Rows first .. end-1 of the chunk added to columns [firstColumn,
// endColumn) of `sums`, a batch at a time, in sample order.
void addRows(const ImportanceKernel& kernel, const MomentSums& sums, std::int32_t firstColumn,
             std::int32_t endColumn, const ChunkScratch& s, std::size_t first, std::size_t end, const double* weights,
             const double* factors)
{
    const std::size_t n = static_cast<std::size_t>(sums.n);
    for (std::size_t i = first; i < end; i += batch) {
        const std::int32_t count = static_cast<std::int32_t>(std::min(batch, end - i));
        kernel.addBatchMoments(sums, firstColumn, endColumn, s.sampleSpins + i * n, count, weights + i,
                               factors ? factors + i : nullptr);
    }
}

// The state that one chunk's bookkeeping hands to the moment phase.
struct ChunkPlan {
    std::size_t plainFirst;    // rows from here on go to the plain sums
    std::size_t shiftedFirst;  // rows from here on go to the shifted sums (count: none)
    bool rescaled;             // some row rescales the shifted sums
};

class BatchedCall {
public:
    BatchedCall(const ImportanceKernel& kernel, const IsingModel& model, const double* P1, std::int32_t nsamples,
                const CallStreams& streams, const MomentSums& moments, ChunkScratch& scratch)
        : kernel_(kernel), model_(model), P1_(P1), nsamples_(nsamples), streams_(streams), moments_(moments),
          s_(scratch), shifted_(model.n), M_(energyOffset(model))
    {
    }

    // One worker's part of the whole call; false when the call was stopped.
    bool run(int worker, int workers, const LaneScratch& lanes, CallControl& control)
    {
        const std::size_t n = static_cast<std::size_t>(model_.n);
        for (std::int32_t first = 0; first < nsamples_; first += static_cast<std::int32_t>(s_.samples)) {
            const std::size_t count = std::min<std::size_t>(s_.samples, static_cast<std::size_t>(nsamples_ - first));
            if (!drawAndScore(first, count, worker, workers, lanes, control) ||
                !barrier_.arriveAndWait(workers, control))
                return false;
            if (worker == 0)
                plan_ = weigh(count);
            if (!barrier_.arriveAndWait(workers, control))
                return false;
            const ItemRange columns = rangeOf(n, worker, workers);
            const std::int32_t firstColumn = static_cast<std::int32_t>(columns.begin);
            const std::int32_t endColumn = static_cast<std::int32_t>(columns.end);
            addRows(kernel_, moments_, firstColumn, endColumn, s_, plan_.plainFirst, count, s_.weight, nullptr);
            if (plan_.shiftedFirst < count)
                addRows(kernel_, shifted_.sums(), firstColumn, endColumn, s_, plan_.shiftedFirst, count,
                        s_.shiftedWeight, plan_.rescaled ? s_.shiftedFactor : nullptr);
            if (!barrier_.arriveAndWait(workers, control))
                return false;
        }
        return true;
    }

    void finish() const { shifted_.finish(moments_, T_); }
    double effectiveSamples() const { return ess_.value(shifted_, T_); }

private:
    // The chunk's batches w, w + workers, ...: draws, energies and weights.
    bool drawAndScore(std::int32_t first, std::size_t count, int worker, int workers, const LaneScratch& lanes,
                      CallControl& control)
    {
        double* laneSpins = lanes.spins;
        double* energies = lanes.energies;
        std::uint32_t* words = lanes.words;
        for (std::size_t b = static_cast<std::size_t>(worker) * batch; b < count;
             b += static_cast<std::size_t>(workers) * batch) {
            if (control.stopRequested())
                return false;
            const std::size_t inBatch = std::min(batch, count - b);
            kernel_.streamWords(streams_, static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(b),
                                static_cast<std::ptrdiff_t>(batch), 0, model_.n, words);
            for (std::size_t i = 0; i < inBatch; ++i)
                drawSample(s_, P1_, model_.n, words, b + i, laneSpins, i);
            kernel_.batchEnergies(model_, laneSpins, energies);
            for (std::size_t i = 0; i < inBatch; ++i) {
                s_.energy[b + i] = energies[i];
                s_.weight[b + i] = samplerExp(energies[i] - M_) / s_.q[b + i];
            }
        }
        return true;
    }

    // The weights' bookkeeping of one chunk in sample order, as the plain
    // sampler does it: the total, and the shifted sums from the first
    // weight out of the trusted range on.  The plain sums must hold every
    // earlier sample when the shifted sums start from them, so that (rare)
    // moment runs here on this one worker.
    ChunkPlan weigh(std::size_t count)
    {
        const std::int32_t n = model_.n;
        ChunkPlan plan{0, shifted_.active() ? 0 : count, false};
        for (std::size_t i = 0; i < count; ++i) {
            const double w = s_.weight[i];
            if (shifted_.mustStart(w)) {
                addRows(kernel_, moments_, 0, n, s_, plan.plainFirst, i, s_.weight, nullptr);
                plan.plainFirst = i;
                shifted_.start(moments_, T_);
                if (shifted_.active()) {
                    plan.shiftedFirst = i;
                    computeLogFactors(s_, P1_, n);
                }
            }
            double logWeight = 0.0;
            if (shifted_.active()) {
                logWeight = (s_.energy[i] - M_) - logProposal(s_, n, i);
                shifted_.weigh(logWeight, s_.shiftedFactor[i], s_.shiftedWeight[i]);
                plan.rescaled = plan.rescaled || s_.shiftedFactor[i] != 1.0;
            }
            ess_.add(w, shifted_, logWeight);
            T_ = T_ + w;
        }
        return plan;
    }

    const ImportanceKernel& kernel_;
    const IsingModel& model_;
    const double* P1_;
    std::int32_t nsamples_;
    CallStreams streams_;
    const MomentSums& moments_;
    ChunkScratch& s_;
    ShiftedSums shifted_;
    CallEffectiveSamples ess_;
    double M_;
    double T_ = 0.0;
    ChunkPlan plan_{0, 0, false};
    TeamBarrier barrier_;
};

}  // namespace

BatchedOutcome importanceSampleBatched(const ImportanceKernel& kernel, const IsingModel& model, const double* P1,
                                       std::int32_t nsamples, const SamplerRun& run, const MomentSums& moments,
                                       double* effectiveSamples)
{
    const std::size_t n = static_cast<std::size_t>(model.n);
    const double work = static_cast<double>(nsamples) * model.n * model.n;
    int threads = callWorkers(run, work, importanceWorkPerThread);
    const std::size_t samples = run.splitEveryCall ? 2 * batch : chunkSamples(n, nsamples, threads);
    // Every worker must also get enough of each chunk to outweigh the
    // chunk's barriers.
    threads = std::min(threads, callWorkers(run, static_cast<double>(samples) * model.n * model.n,
                                            importanceChunkWorkPerThread));
    auto scratch = makeTeamScratch([n, samples](ScratchCarver& carve) { return layOutChunk(carve, n, samples); },
                                   [n](ScratchCarver& carve) { return layOutLanes(carve, n); });
    ChunkScratch s{};
    const auto prepare = [&](int workers) {
        if (!scratch.allocate(workers))
            return false;
        s = scratch.shared();
        // Lanes past the last sample of a short batch are scored but unused.
        for (int worker = 0; worker < workers; ++worker)
            std::fill_n(scratch.worker(worker).spins, n * batch, 1.0);
        for (std::size_t j = 0; j < n; ++j) {
            s.factor[2 * j] = 1.0 - P1[j];
            s.factor[2 * j + 1] = P1[j];
        }
        return true;
    };

    const ControlOr control(run.call);
    BatchedCall call(kernel, model, P1, nsamples, run.streams, moments, s);
    const int ran = runTeam(threads, control, prepare, [&](int worker, int workers) {
        if (!call.run(worker, workers, scratch.worker(worker), control))
            control.get().requestStop();
    });
    if (ran == 0)
        return BatchedOutcome::noScratch;
    if (control.get().stopped())
        return BatchedOutcome::stopped;
    call.finish();
    if (effectiveSamples)
        *effectiveSamples = call.effectiveSamples();
    return BatchedOutcome::done;
}

}  // namespace ising
