// The driver of the enumeration: fixed chunks of blocks, any worker taking
// the next chunk, each chunk's sums in block order, then the chunks' sums in
// chunk order on the calling thread.
#include "info_statistics.h"

#include "info_blocks.h"
#include "info_sink.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace ising {

namespace {

// Chunks per call: enough for a team to share evenly, few enough that their
// sums (the Fisher matrix's moments are tens of thousands) stay small.
constexpr std::uint64_t largestChunkCount = 128;

// A worker's states per call, at least: below it a thread costs more than
// it saves.  The moments of up to four spins (triplets, the Fisher matrix)
// cost about twice as much a state and gather thousands of sums a block:
// a quarter of the states already pays for a thread (n = 16: 4 threads).
constexpr double statesPerWorker = 1 << 16;
constexpr double statesPerWorkerWithMoments = 1 << 14;

// The sums of one chunk: the shift and weight sum, then each sink's.
class ChunkSums {
public:
    ChunkSums(const InfoSinks& sinks, double* area) : sinks_(sinks), area_(area) {}

    static std::size_t size(const InfoSinks& sinks)
    {
        std::size_t total = 2;
        for (const auto& sink : sinks)
            total += sink->sumsSize();
        return total;
    }

    double& shift() const { return area_[0]; }
    double& weightSum() const { return area_[1]; }

    void clear(std::size_t total) const
    {
        std::fill(area_, area_ + total, 0.0);
        shift() = -std::numeric_limits<double>::infinity();
    }

    // Moves every sum to a shift of at least `largest`.
    void raiseShift(double largest) const
    {
        if (!(largest > shift()))
            return;
        if (shift() > -std::numeric_limits<double>::infinity()) {
            const double delta = shift() - largest;
            weightSum() = weightSum() * std::exp(delta);
            forEachSink([&](const InfoSink& sink, double* sums) { sink.rescale(sums, delta); });
        }
        shift() = largest;
    }

    void merge(const ChunkSums& from) const
    {
        from.raiseShift(shift());
        raiseShift(from.shift());
        weightSum() = weightSum() + from.weightSum();
        const double* source = from.area_ + 2;
        forEachSink([&](const InfoSink& sink, double* sums) {
            sink.merge(sums, source);
            source += sink.sumsSize();
        });
    }

    template <class Body>
    void forEachSink(const Body& body) const
    {
        double* sums = area_ + 2;
        for (const auto& sink : sinks_) {
            body(*sink, sums);
            sums += sink->sumsSize();
        }
    }

private:
    const InfoSinks& sinks_;
    double* area_;
};

struct WorkerScratch {
    BlockScorer::Work work;
    std::vector<double> sinkScratch;
};

void addBlock(const BlockScorer& scorer, std::uint64_t index, WorkerScratch& scratch,
              const ChunkSums& sums, std::int32_t n)
{
    BlockScorer::Work& w = scratch.work;
    sums.raiseShift(scorer.score(index, w));
    const std::size_t size = scorer.blockSize();
    double blockWeight = 0;
    for (std::size_t i = 0; i < size; ++i) {
        w.weight[i] = std::exp(w.energy[i] - sums.shift());
        blockWeight = blockWeight + w.weight[i];
    }
    sums.weightSum() = sums.weightSum() + blockWeight;
    const InfoBlock block{n, scorer.lowBits(), index, size, w.energy.data(), w.weight.data(),
                          w.upCount.data(), w.lowState.data(), sums.shift()};
    sums.forEachSink([&](const InfoSink& sink, double* s) { sink.addBlock(block, s, scratch.sinkScratch.data()); });
}

std::size_t largestScratch(const InfoSinks& sinks)
{
    std::size_t largest = 1;
    for (const auto& sink : sinks)
        largest = std::max(largest, sink->scratchSize());
    return largest;
}

}  // namespace

CallOutcome modelInfo(const IsingModel& model, const InfoRequest& request, InfoResults& results,
                     const CallContext& call)
{
    try {
        const InfoSinks sinks = infoSinksFor(model.n, request);
        const BlockScorer scorer(model);
        const std::uint64_t blocks = scorer.blockCount();
        const std::uint64_t chunks = std::min(blocks, largestChunkCount);
        const std::uint64_t blocksPerChunk = blocks / chunks;
        const std::size_t total = ChunkSums::size(sinks);
        std::vector<double> area(total * static_cast<std::size_t>(chunks));
        std::vector<WorkerScratch> scratch;
        CallerOrOwnControl control(call);
        const double perWorker = request.triplets || request.fisher ? statesPerWorkerWithMoments : statesPerWorker;
        const int threads = workersFor(std::ldexp(1.0, model.n), perWorker, callThreads(call));
        WorkCursor cursor(chunks);
        const int ran = runTeam(
            threads, control,
            [&](int workers) {
                try {
                    scratch.resize(static_cast<std::size_t>(workers));
                    for (WorkerScratch& s : scratch) {
                        scorer.prepare(s.work);
                        s.sinkScratch.assign(largestScratch(sinks), 0.0);
                    }
                    return true;
                } catch (const std::bad_alloc&) {
                    return false;
                }
            },
            [&](int worker, int) {
                WorkerScratch& own = scratch[static_cast<std::size_t>(worker)];
                std::uint64_t chunk, end;
                while (cursor.claimNext(chunk, end)) {
                    const ChunkSums sums(sinks, area.data() + chunk * total);
                    sums.clear(total);
                    for (std::uint64_t b = chunk * blocksPerChunk; b < (chunk + 1) * blocksPerChunk; ++b) {
                        if (control.get().stopRequested())
                            return;
                        addBlock(scorer, b, own, sums, model.n);
                    }
                }
            });
        if (ran == 0 || control.get().stopped())
            return ran == 0 ? CallOutcome::noScratch : CallOutcome::stopped;
        const ChunkSums first(sinks, area.data());
        for (std::uint64_t c = 1; c < chunks; ++c)
            first.merge(ChunkSums(sinks, area.data() + c * total));
        const InfoTotals totals{first.shift(), first.weightSum()};
        first.forEachSink([&](const InfoSink& sink, double* sums) { sink.finish(sums, totals, results); });
        return CallOutcome::done;
    } catch (const std::bad_alloc&) {
        return CallOutcome::noScratch;
    }
}

}  // namespace ising
