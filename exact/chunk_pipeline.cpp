#include "chunk_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <thread>

namespace ising {

// Leaves in one chunk of the pipeline: at most 4096 states,
// tens of microseconds of weighing, so that threads meet rarely, a stop is
// seen soon, and a chunk's weights stay in the cache of the cores that read
// them; and at least 16 chunks where there are that many leaves.
constexpr std::uint64_t largestChunkLeaves = 256;
constexpr std::uint64_t fewestChunks = 16;

// Chunks a pass may weigh ahead of its slowest consumer, per thread.
constexpr int slotsPerThread = 4;

// One chunk's place in the ring: its weights (unless they go to the table)
// and its largest energy, published by `weighed` = chunk + 1.
struct alignas(64) ChunkSlot {
    std::atomic<std::uint64_t> weighed{0};
    double maxEnergy = 0.0;
};

// One chain of additions in state order: the S of the pass, or a group of
// moment sums.  Whoever holds `busy` adds the next chunks and moves `done`.
struct alignas(64) ChunkChain {
    std::atomic<std::uint64_t> done{0};
    std::atomic<bool> busy{false};
};

KernelScratch::~KernelScratch()
{
    std::free(area);
    std::free(ring);
    delete[] slots;
    delete[] chains;
}

bool KernelScratch::allocate(const ExactKernel* k, std::int32_t n, int threads, bool withTable, bool withMoments)
{
    kernel = k;
    workers = threads;
    groups = withMoments ? std::min(threads, exactKernelMostGroups(n)) : 0;
    const std::uint64_t leaves = std::uint64_t{1} << (n - exactLeafSpins);
    chunkLeaves = std::min(largestChunkLeaves, std::max<std::uint64_t>(1, leaves / fewestChunks));
    chunkStates = static_cast<std::size_t>(chunkLeaves * exactLeafStates);
    slotCount = std::max(2, slotsPerThread * threads);
    area = std::malloc(exactKernelScratchBytes(n, workers, groups));
    if (!withTable)
        ring = static_cast<double*>(std::malloc(static_cast<std::size_t>(slotCount) * chunkStates * sizeof(double)));
    slots = new (std::nothrow) ChunkSlot[static_cast<std::size_t>(slotCount)];
    chains = new (std::nothrow) ChunkChain[static_cast<std::size_t>(1 + groups)];
    return area && (withTable || ring) && slots && chains;
}

namespace {

// One weighing pass on a kernel, as a pipeline of chunks of states:
//  - any thread weighs the next chunk (the kernel's weighLeaves) into its
//    slot of the ring, or straight into the table, while the ring has room;
//  - S is one chain of additions in state order: one thread at a time adds
//    the weighed chunks in order (and their largest energies, in order);
//  - each group of moment sums is such a chain too, so the groups of a
//    chunk are added by as many threads, in any order among them.
// No sum is ever split or reordered, so the bits do not depend on the
// threads; a chunk's slot is weighed again only once every chain is past it.
class KernelPass {
public:
    KernelPass(const KernelScratch& scratch, const IsingModel& model, double shift, double* table,
               const MomentSums* moments, CallControl& control)
        : s_(scratch), model_(model), shift_(shift), table_(table), moments_(table ? nullptr : moments),
          control_(control),
          chunkCount_((std::uint64_t{1} << model.n) / scratch.chunkStates)
    {
        for (int c = 0; c < 1 + s_.groups; ++c)
            s_.chains[c].done.store(0, std::memory_order_relaxed);
        for (int k = 0; k < s_.slotCount; ++k)
            s_.slots[k].weighed.store(0, std::memory_order_relaxed);
        s_.kernel->prepare(s_.area, model, moments_, s_.workers, s_.groups);
    }

    ExactPass run(int threads)
    {
        runTeam(threads, control_, [this](int worker, int) { work(worker); });
        if (moments_ && !control_.stopped())
            s_.kernel->finishMoments(s_.area, *moments_, s_.workers, s_.groups);
        return {S_, maxEnergy_};
    }

private:
    void work(int worker)
    {
        while (!control_.stopRequested()) {
            bool progressed = advance(0);
            for (int i = 0; i < s_.groups; ++i)
                progressed = advance(1 + (worker + i) % s_.groups) || progressed;
            if (!progressed && !weighNextChunk(worker)) {
                if (finished())
                    return;
                std::this_thread::yield();
            }
        }
    }

    double* weightsOf(std::uint64_t chunk) const
    {
        if (table_)
            return table_ + static_cast<std::size_t>(chunk) * s_.chunkStates;  // a table fits memory
        return s_.ring + static_cast<std::size_t>(chunk % static_cast<std::uint64_t>(s_.slotCount)) * s_.chunkStates;
    }

    ChunkSlot& slotOf(std::uint64_t chunk) const { return s_.slots[chunk % static_cast<std::uint64_t>(s_.slotCount)]; }

    bool weighed(std::uint64_t chunk) const
    {
        return chunk < chunkCount_ && slotOf(chunk).weighed.load(std::memory_order_acquire) == chunk + 1;
    }

    // Adds the weighed chunks that come next to chain c, if no one else is.
    bool advance(int c)
    {
        ChunkChain& chain = s_.chains[c];
        if (chain.busy.load(std::memory_order_relaxed) || !weighed(chain.done.load(std::memory_order_acquire)))
            return false;
        if (chain.busy.exchange(true, std::memory_order_acquire))
            return false;
        std::uint64_t chunk = chain.done.load(std::memory_order_relaxed);
        bool added = false;
        for (; weighed(chunk) && !control_.stopRequested(); ++chunk) {
            const double* w = weightsOf(chunk);
            if (c == 0)
                addToSum(w, slotOf(chunk).maxEnergy);
            else
                s_.kernel->addMoments(s_.area, model_.n, s_.workers, c - 1, chunk * s_.chunkLeaves, s_.chunkLeaves, w);
            chain.done.store(chunk + 1, std::memory_order_release);
            added = true;
        }
        chain.busy.store(false, std::memory_order_release);
        return added;
    }

    void addToSum(const double* w, double chunkMaxEnergy)
    {
        // The same chain as weighNextChunk's, on weights already made.
        double S = S_;
        for (std::size_t i = 0; i < s_.chunkStates; ++i)
            S = S + w[i];
        S_ = S;
        // The first chunk holding the largest energy keeps it, as the plain
        // pass keeps the first state: the same bits, signed zeros included.
        if (chunkMaxEnergy > maxEnergy_)
            maxEnergy_ = chunkMaxEnergy;
    }

    std::uint64_t slowestChain() const
    {
        std::uint64_t slowest = chunkCount_;
        for (int c = 0; c < 1 + s_.groups; ++c)
            slowest = std::min(slowest, s_.chains[c].done.load(std::memory_order_acquire));
        return slowest;
    }

    bool weighNextChunk(int worker)
    {
        std::uint64_t chunk = next_.load(std::memory_order_relaxed);
        do {
            if (chunk >= chunkCount_ || chunk >= slowestChain() + static_cast<std::uint64_t>(s_.slotCount))
                return false;
        } while (!next_.compare_exchange_weak(chunk, chunk + 1, std::memory_order_relaxed));
        // When S waits for just this chunk, the weigher adds it too, as it
        // weighs (on one thread, always).
        ChunkChain& sum = s_.chains[0];
        const bool adding = !sum.busy.load(std::memory_order_relaxed) &&
                            !sum.busy.exchange(true, std::memory_order_acquire);
        const bool next = adding && sum.done.load(std::memory_order_relaxed) == chunk;
        if (adding && !next)
            sum.busy.store(false, std::memory_order_release);
        ChunkSlot& slot = slotOf(chunk);
        slot.maxEnergy = s_.kernel->weighLeaves(s_.area, model_, shift_, worker, chunk * s_.chunkLeaves,
                                                s_.chunkLeaves, weightsOf(chunk), next ? &S_ : nullptr);
        slot.weighed.store(chunk + 1, std::memory_order_release);
        if (next) {
            if (slot.maxEnergy > maxEnergy_)
                maxEnergy_ = slot.maxEnergy;
            sum.done.store(chunk + 1, std::memory_order_release);
            sum.busy.store(false, std::memory_order_release);
        }
        return true;
    }

    bool finished() const { return slowestChain() == chunkCount_; }

    const KernelScratch& s_;
    const IsingModel& model_;
    const double shift_;
    double* const table_;
    const MomentSums* const moments_;
    CallControl& control_;
    const std::uint64_t chunkCount_;
    alignas(64) std::atomic<std::uint64_t> next_{0};
    alignas(64) double S_ = 0.0;
    double maxEnergy_ = -std::numeric_limits<double>::infinity();
};

}  // namespace

ExactPass weighOnKernel(const KernelScratch& scratch, const IsingModel& model, double shift, double* table,
                        const MomentSums* moments, int threads, CallControl& control)
{
    return KernelPass(scratch, model, shift, table, moments, control).run(threads);
}

}  // namespace ising
