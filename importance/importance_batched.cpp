// The importance sampler in batches, on one of the fast kernels and up to a
// team of threads.  The draws, the weights and the log-domain rescue follow
// the plain sampler step for step; only where the arithmetic is independent
// across samples (draws, energies) or across elements (moments) does it run
// in the kernel's lanes and on the team's workers.
//
// The call runs as a pipeline of chunks with one barrier a step: in step t
// the team draws and scores chunk t while it adds the moments of chunk t-1
// (kept in the other of two chunk buffers), the pieces of both claimed from
// one cursor by whichever worker is free; the worker that arrives last at
// the step's end weighs chunk t in sample order before it releases the
// others.  A worker the system pauses thus holds the others only for the
// piece it holds, once a step.
#include "importance_kernels.h"
#include "importance_sampler.h"
#include "sampler_math.h"
#include "shifted_sums.h"
#include "scratch_carver.h"
#include "team_barrier.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace ising {

namespace {

constexpr std::size_t batch = importanceBatch;

// Samples of a chunk: as many as fit a MiB of spins per worker, in whole
// batches (the call holds two chunks).  A chunk costs one barrier whatever
// its size, so a larger team takes larger chunks.
std::size_t chunkSamples(std::size_t n, std::int32_t nsamples, int workers)
{
    const std::size_t budget = static_cast<std::size_t>(workers) * ((std::size_t{1} << 20) / sizeof(double));
    std::size_t samples = std::max<std::size_t>(budget / std::max<std::size_t>(n, 1) / batch, 1) * batch;
    samples = std::min<std::size_t>(samples, 8192);
    const std::size_t needed = (static_cast<std::size_t>(std::max(nsamples, 0)) + batch - 1) / batch * batch;
    return std::max<std::size_t>(std::min(samples, needed), batch);
}

// One chunk's samples and their weights.
struct ChunkScratch {
    double* sampleSpins;  // samples x n: [i * n + k] = s_k of sample i
    double* q;            // proposal probability of each sample
    double* energy;
    double* weight;
    double* shiftedWeight;  // exp(log weight - shift)
    double* shiftedFactor;  // the shifted sums' rescaling before each sample
};

ChunkScratch layOutChunk(ScratchCarver& carve, std::size_t n, std::size_t samples)
{
    const std::ptrdiff_t rows = static_cast<std::ptrdiff_t>(samples), spins = static_cast<std::ptrdiff_t>(n);
    ChunkScratch c{};
    c.sampleSpins = carve.take<double>(rows * spins);
    c.q = carve.take<double>(rows);
    c.energy = carve.take<double>(rows);
    c.weight = carve.take<double>(rows);
    c.shiftedWeight = carve.take<double>(rows);
    c.shiftedFactor = carve.take<double>(rows);
    return c;
}

// What the workers of a call share: the proposal's factors and the two
// chunks the pipeline alternates between.
struct PipelineScratch {
    std::size_t samples;  // of a full chunk
    double* factor;       // 2n: [2j] = 1 - P1[j], [2j + 1] = P1[j]
    double* logFactor;    // 2n: their logs, once the shifted sums start
    bool haveLogFactors;
    ChunkScratch chunk[2];  // chunk t in chunk[t % 2]
};

// A call on the calling thread alone needs one chunk: it adds a step's
// moments before it draws over them.
PipelineScratch layOutCall(ScratchCarver& carve, std::size_t n, std::size_t samples, bool alone)
{
    PipelineScratch s{};
    s.samples = samples;
    s.factor = carve.take<double>(static_cast<std::ptrdiff_t>(2 * n));
    s.logFactor = carve.take<double>(static_cast<std::ptrdiff_t>(2 * n));
    s.haveLogFactors = false;
    s.chunk[0] = layOutChunk(carve, n, samples);
    s.chunk[1] = alone ? s.chunk[0] : layOutChunk(carve, n, samples);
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
void drawSample(const ChunkScratch& c, const double* factor, const double* P1, std::ptrdiff_t n,
                const std::uint32_t* words, std::size_t i, double* laneSpins, std::size_t lane)
{
    double q = 1.0;
    double* row = c.sampleSpins + i * static_cast<std::size_t>(n);
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        // The spin rule as arithmetic, not a branch: the spins are random, so
        // a branch on them would mispredict every other time.
        const int plus = static_cast<int>(unitFromWord(words[static_cast<std::size_t>(j) * batch + lane]) < P1[j]);
        const double spin = static_cast<double>(2 * plus - 1);
        row[j] = spin;
        laneSpins[static_cast<std::size_t>(j) * batch + lane] = spin;
        q = q * factor[2 * j + plus];
    }
    c.q[i] = q;
}

// log q of row i from the same logs the plain logProposal takes.
double logProposal(const ChunkScratch& c, const double* logFactor, std::ptrdiff_t n, std::size_t i)
{
    const double* row = c.sampleSpins + i * static_cast<std::size_t>(n);
    double logq = 0.0;
    for (std::ptrdiff_t j = 0; j < n; ++j)
        logq = logq + logFactor[2 * j + (row[j] > 0 ? 1 : 0)];
    return logq;
}

void computeLogFactors(PipelineScratch& s, const double* P1, std::ptrdiff_t n)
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
             std::int32_t endColumn, const ChunkScratch& c, std::size_t first, std::size_t end, const double* weights,
             const double* factors)
{
    const std::size_t n = static_cast<std::size_t>(sums.n);
    for (std::size_t i = first; i < end; i += batch) {
        const std::int32_t count = static_cast<std::int32_t>(std::min(batch, end - i));
        kernel.addBatchMoments(sums, firstColumn, endColumn, c.sampleSpins + i * n, count, weights + i,
                               factors ? factors + i : nullptr);
    }
}

// The state that one chunk's bookkeeping hands to its moment pieces.
struct ChunkPlan {
    std::size_t count;         // samples of the chunk
    std::size_t plainFirst;    // rows from here on go to the plain sums
    std::size_t shiftedFirst;  // rows from here on go to the shifted sums (count: none)
    bool rescaled;             // some row rescales the shifted sums
};

// The pieces of one step, claimed one at a time by whichever worker asks
// first: first the column blocks of the previous chunk's moments (the
// larger pieces, and on one worker the ones that must come first: see
// layOutCall), then the batches of this chunk's draws.
class StepPieces {
public:
    void reset(std::size_t momentPieces, std::size_t drawPieces)
    {
        momentPieces_ = momentPieces;
        pieces_ = momentPieces + drawPieces;
        next_.store(0, std::memory_order_relaxed);
    }

    // The next piece, or false when every piece of the step is taken.
    bool claim(std::size_t& piece)
    {
        piece = next_.fetch_add(1, std::memory_order_relaxed);
        return piece < pieces_;
    }

    bool isMoments(std::size_t piece) const { return piece < momentPieces_; }
    std::size_t momentPieces() const { return momentPieces_; }

private:
    alignas(64) std::atomic<std::size_t> next_{0};
    std::size_t momentPieces_ = 0, pieces_ = 0;
};

class BatchedCall {
public:
    BatchedCall(const ImportanceKernel& kernel, const IsingModel& model, const double* P1, std::int32_t nsamples,
                const CallStreams& streams, const MomentSums& moments, PipelineScratch& scratch)
        : kernel_(kernel), model_(model), P1_(P1), nsamples_(nsamples), streams_(streams), moments_(moments),
          s_(scratch), shifted_(model.n), M_(energyOffset(model))
    {
    }

    // Before the team starts: the pieces of step 0, for `workers`.
    void prepare(int workers)
    {
        const std::size_t n = static_cast<std::size_t>(model_.n);
        columnBlocks_ = std::max<std::size_t>(std::min<std::size_t>(n, 4 * static_cast<std::size_t>(workers)), 1);
        const std::size_t samples = static_cast<std::size_t>(std::max(nsamples_, 0));
        chunks_ = (samples + s_.samples - 1) / s_.samples;
        arrived_.store(0, std::memory_order_relaxed);
        startStep(0);
    }

    // One worker's part of the whole call; false when the call was stopped.
    bool run(int workers, const LaneScratch& lanes, CallControl& control)
    {
        const std::size_t steps = chunks_ == 0 ? 0 : chunks_ + 1;
        for (std::size_t step = 0; step < steps; ++step) {
            std::size_t piece;
            while (pieces_.claim(piece)) {
                if (control.stopRequested())
                    return false;
                if (pieces_.isMoments(piece))
                    addMomentPiece(step - 1, piece);
                else
                    drawBatch(step, piece - pieces_.momentPieces(), lanes);
            }
            // The last to arrive closes the step while the others wait.
            if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == workers) {
                arrived_.store(0, std::memory_order_relaxed);
                if (step < chunks_)
                    plan_[step % 2] = weigh(step);
                startStep(step + 1);
            }
            if (!barrier_.arriveAndWait(workers, control))
                return false;
        }
        return true;
    }

    void finish() const { shifted_.finish(moments_, T_); }
    double effectiveSamples() const { return ess_.value(shifted_, T_); }

private:
    std::size_t chunkCount(std::size_t chunk) const
    {
        return std::min<std::size_t>(s_.samples, static_cast<std::size_t>(nsamples_) - chunk * s_.samples);
    }

    // Step `step` adds the moments of chunk step-1 and draws chunk step.
    void startStep(std::size_t step)
    {
        const std::size_t momentPieces = step >= 1 && step <= chunks_ ? columnBlocks_ : 0;
        const std::size_t drawPieces = step < chunks_ ? (chunkCount(step) + batch - 1) / batch : 0;
        pieces_.reset(momentPieces, drawPieces);
    }

    // Column block `block` of the moments of chunk `chunk`, in sample order.
    void addMomentPiece(std::size_t chunk, std::size_t block)
    {
        const ChunkScratch& c = s_.chunk[chunk % 2];
        const ChunkPlan& plan = plan_[chunk % 2];
        const ItemRange columns = rangeOf(static_cast<std::size_t>(model_.n), static_cast<int>(block),
                                          static_cast<int>(columnBlocks_));
        const std::int32_t firstColumn = static_cast<std::int32_t>(columns.begin);
        const std::int32_t endColumn = static_cast<std::int32_t>(columns.end);
        addRows(kernel_, moments_, firstColumn, endColumn, c, plan.plainFirst, plan.count, c.weight, nullptr);
        if (plan.shiftedFirst < plan.count)
            addRows(kernel_, shifted_.sums(), firstColumn, endColumn, c, plan.shiftedFirst, plan.count,
                    c.shiftedWeight, plan.rescaled ? c.shiftedFactor : nullptr);
    }

    // Batch `index` of chunk `chunk`: its draws, energies and weights.
    void drawBatch(std::size_t chunk, std::size_t index, const LaneScratch& lanes)
    {
        const ChunkScratch& c = s_.chunk[chunk % 2];
        const std::size_t b = index * batch;
        const std::size_t inBatch = std::min(batch, chunkCount(chunk) - b);
        const std::uint32_t first = static_cast<std::uint32_t>(chunk * s_.samples + b);
        kernel_.streamWords(streams_, first, static_cast<std::ptrdiff_t>(batch), 0, model_.n, lanes.words);
        for (std::size_t i = 0; i < inBatch; ++i)
            drawSample(c, s_.factor, P1_, model_.n, lanes.words, b + i, lanes.spins, i);
        kernel_.batchEnergies(model_, lanes.spins, lanes.energies);
        for (std::size_t i = 0; i < inBatch; ++i) {
            c.energy[b + i] = lanes.energies[i];
            c.weight[b + i] = samplerExp(lanes.energies[i] - M_) / c.q[b + i];
        }
    }

    // The weights' bookkeeping of one chunk in sample order, as the plain
    // sampler does it: the total, and the shifted sums from the first
    // weight out of the trusted range on.  The plain sums must hold every
    // earlier sample when the shifted sums start from them (the previous
    // chunk's are in: its step is over), so that (rare) moment run here on
    // this one worker.
    ChunkPlan weigh(std::size_t chunk)
    {
        const std::int32_t n = model_.n;
        const ChunkScratch& c = s_.chunk[chunk % 2];
        const std::size_t count = chunkCount(chunk);
        ChunkPlan plan{count, 0, shifted_.active() ? 0 : count, false};
        for (std::size_t i = 0; i < count; ++i) {
            const double w = c.weight[i];
            if (shifted_.mustStart(w)) {
                addRows(kernel_, moments_, 0, n, c, plan.plainFirst, i, c.weight, nullptr);
                plan.plainFirst = i;
                shifted_.start(moments_, T_);
                if (shifted_.active()) {
                    plan.shiftedFirst = i;
                    computeLogFactors(s_, P1_, n);
                }
            }
            double logWeight = 0.0;
            if (shifted_.active()) {
                logWeight = (c.energy[i] - M_) - logProposal(c, s_.logFactor, n, i);
                shifted_.weigh(logWeight, c.shiftedFactor[i], c.shiftedWeight[i]);
                plan.rescaled = plan.rescaled || c.shiftedFactor[i] != 1.0;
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
    PipelineScratch& s_;
    ShiftedSums shifted_;
    CallEffectiveSamples ess_;
    double M_;
    double T_ = 0.0;
    std::size_t columnBlocks_ = 1, chunks_ = 0;
    ChunkPlan plan_[2] = {};  // of chunk t in plan_[t % 2]
    StepPieces pieces_;
    alignas(64) std::atomic<int> arrived_{0};
    TeamBarrier barrier_;
};

}  // namespace

CallOutcome importanceSampleBatched(const ImportanceKernel& kernel, const IsingModel& model, const double* P1,
                                       std::int32_t nsamples, const SamplerRun& run, const MomentSums& moments,
                                       double* effectiveSamples)
{
    const std::size_t n = static_cast<std::size_t>(model.n);
    const double work = static_cast<double>(nsamples) * model.n * model.n;
    int threads = callWorkers(run, work, importanceWorkPerThread);
    const std::size_t samples = run.call.splitEveryCall ? 2 * batch : chunkSamples(n, nsamples, threads);
    // Every worker must also get enough of each chunk to outweigh the
    // chunk's barrier.
    threads = std::min(threads, callWorkers(run, static_cast<double>(samples) * model.n * model.n,
                                            importanceChunkWorkPerThread));
    const bool alone = threads <= 1;
    auto scratch = makeTeamScratch(
        [n, samples, alone](ScratchCarver& carve) { return layOutCall(carve, n, samples, alone); },
        [n](ScratchCarver& carve) { return layOutLanes(carve, n); });
    PipelineScratch s{};
    const CallerOrOwnControl control(run.call);
    BatchedCall call(kernel, model, P1, nsamples, run.streams, moments, s);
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
        call.prepare(workers);
        return true;
    };

    const int ran = runTeam(threads, control, prepare, [&](int worker, int workers) {
        if (!call.run(workers, scratch.worker(worker), control))
            control.get().requestStop();
    });
    if (ran == 0)
        return CallOutcome::noScratch;
    if (control.get().stopped())
        return CallOutcome::stopped;
    call.finish();
    if (effectiveSamples)
        *effectiveSamples = call.effectiveSamples();
    return CallOutcome::done;
}

}  // namespace ising
