#include "exact_draws.h"

#include "exact_log_partition.h"
#include "sampler_stream.h"

#include <cmath>
#include <limits>


namespace ising {

namespace {

constexpr int unitBitCount = 53;
// A guide entry whose draws all land in its state (states are below 2^31).
constexpr std::uint32_t wholeEntry = 0x80000000u;
constexpr double unitStep = 0x1p-53;

// Draws are made and written a block at a time: the states of a block
// first, then each column's run of the block, so that every write of the
// result is one of a contiguous run.
constexpr std::size_t drawBlock = 2048;
// Enough draws a thread (each a Philox block and n writes) to pay for it.
constexpr double drawWorkPerThread = 1 << 18;

std::size_t stateCount(std::int32_t n) { return std::size_t{1} << n; }

// The first state whose running sum is the last sum: where a target that
// rounding left at the last sum lands, a state of nonzero probability.
std::uint32_t firstStateOfLastSum(const double* sums, std::size_t count)
{
    const double last = sums[count - 1];
    std::size_t low = 0, high = count - 1;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (sums[middle] < last)
            low = middle + 1;
        else
            high = middle;
    }
    return static_cast<std::uint32_t>(low);
}

double targetOf(const double* sums, std::size_t count, std::uint64_t unitBits)
{
    return static_cast<double>(unitBits) * unitStep * sums[count - 1];
}

template <class T>
void writeBlock(const std::uint32_t* states, std::size_t count, std::size_t firstRow, std::int32_t n,
                std::size_t rows, T* data)
{
    for (std::int32_t j = 0; j < n; ++j) {
        const int bit = n - 1 - j;
        T* column = data + firstRow + static_cast<std::size_t>(j) * rows;
        for (std::size_t i = 0; i < count; ++i)
            column[i] = ((states[i] >> bit) & 1u) ? T(1) : T(-1);
    }
}

// Asks for the cache line of `p` ahead of its use.  The guide is read at
// random: fetching a block's entries while the generator runs keeps many
// misses in flight instead of one.
inline void prefetch(const void* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

void drawRange(std::int32_t n, const CallStreams& streams, const ExactDrawScratch& scratch, std::size_t first,
               std::size_t count, const StateRows& out)
{
    std::uint64_t units[drawBlock];
    for (std::size_t i = 0; i < count; ++i) {
        const PhiloxWords words = streamBlock(streams, static_cast<std::uint32_t>(first + i), 0);
        units[i] = unitBitsFromWords(words.w[0], words.w[1]);
        prefetch(scratch.guide + (units[i] >> (unitBitCount - n)));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t entry = scratch.guide[units[i] >> (unitBitCount - n)];
        if (!(entry & wholeEntry))
            prefetch(scratch.sums + entry);
    }
    std::uint32_t states[drawBlock];
    for (std::size_t i = 0; i < count; ++i)
        states[i] = drawnState(n, scratch.sums, scratch.guide, units[i]);
    if (out.doubles)
        writeBlock(states, count, first, n, out.rows, out.doubles);
    else
        writeBlock(states, count, first, n, out.rows, out.bytes);
}

}  // namespace

bool exactDrawsKeepScores(const IsingModel& model)
{
    const std::size_t n = static_cast<std::size_t>(model.n);
    double scale = 0.0;
    for (std::size_t k = 0; k < n * n; ++k)
        scale = scale + 0.5 * std::fabs(model.W[k]);
    for (std::size_t j = 0; j < n; ++j)
        scale = scale + std::fabs(model.b[j]);
    const double additions = static_cast<double>(n * n + n + 2);
    return additions * 0x1p-53 * scale <= 1e-6;
}

std::size_t exactDrawScratchBytes(std::int32_t n)
{
    return stateCount(n) * (sizeof(double) + sizeof(std::uint32_t));
}

ExactDrawScratch exactDrawScratchIn(void* memory, std::int32_t n)
{
    double* sums = static_cast<double*>(memory);
    return {sums, reinterpret_cast<std::uint32_t*>(sums + stateCount(n))};
}

std::uint64_t unitBitsFromWords(std::uint32_t first, std::uint32_t second)
{
    return (static_cast<std::uint64_t>(first >> 5) << 26) | (second >> 6);
}

void prepareExactDraws(std::int32_t n, double* sums, std::uint32_t* guide)
{
    const std::size_t count = stateCount(n);
    double running = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        running = running + sums[k];
        sums[k] = running;
    }
    // The guide's thresholds are the targets of the smallest u of each
    // entry, in the same arithmetic: rounding is monotone, so no draw of
    // entry m has a target below them, nor above the next entry's.  An
    // entry whose state's sum exceeds the next threshold holds every draw
    // of it: it is marked, and such a draw reads no sum.
    std::size_t k = 0;
    double threshold = targetOf(sums, count, 0);
    for (std::size_t m = 0; m < count; ++m) {
        while (k < count && sums[k] <= threshold)
            ++k;
        const double next = m + 1 < count
                                ? targetOf(sums, count, static_cast<std::uint64_t>(m + 1) << (unitBitCount - n))
                                : sums[count - 1];
        const bool whole = k < count && sums[k] > next;
        guide[m] = static_cast<std::uint32_t>(k) | (whole ? wholeEntry : 0u);
        threshold = next;
    }
}

std::uint32_t drawnState(std::int32_t n, const double* sums, const std::uint32_t* guide, std::uint64_t unitBits)
{
    const std::size_t count = stateCount(n);
    const double target = targetOf(sums, count, unitBits);
    const std::uint32_t entry = guide[unitBits >> (unitBitCount - n)];
    if (entry & wholeEntry)
        return entry & ~wholeEntry;
    std::size_t k = entry;
    while (k < count && sums[k] <= target)
        ++k;
    return k < count ? static_cast<std::uint32_t>(k) : firstStateOfLastSum(sums, count);
}

std::uint32_t drawnStatePlain(std::int32_t n, const double* sums, std::uint64_t unitBits)
{
    const std::size_t count = stateCount(n);
    const double target = targetOf(sums, count, unitBits);
    std::size_t low = 0, high = count;  // the first sum above target is in [low, high]
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (sums[middle] <= target)
            low = middle + 1;
        else
            high = middle;
    }
    return low < count ? static_cast<std::uint32_t>(low) : firstStateOfLastSum(sums, count);
}

CallOutcome exactDraws(const IsingModel& model, std::int32_t nsamples, const SamplerRun& run,
                            std::int32_t* spins, const ExactDrawScratch& scratch, const StateRows& out)
{
    if (nsamples <= 0)
        return CallOutcome::done;
    const CallerOrOwnControl owned(run.call);
    CallControl& control = owned.get();
    exactLogPartition(model, spins, scratch.sums, nullptr, {run.call.threads, &control});
    if (control.stopped())
        return CallOutcome::stopped;
    prepareExactDraws(model.n, scratch.sums, scratch.guide);
    const double total = scratch.sums[stateCount(model.n) - 1];
    if (!(total > 0.0 && total <= std::numeric_limits<double>::max()))
        return CallOutcome::noTable;

    const std::size_t samples = nsamples > 0 ? static_cast<std::size_t>(nsamples) : 0;
    const std::size_t blocks = (samples + drawBlock - 1) / drawBlock;
    const double work = static_cast<double>(samples) * (model.n + 16);
    int threads = callWorkers(run, work, drawWorkPerThread);
    threads = blocks < static_cast<std::size_t>(threads) ? (blocks > 1 ? static_cast<int>(blocks) : 1) : threads;
    WorkCursor nextBlock(blocks);
    runTeam(threads, control, [&](int, int) {
        std::uint64_t block, end;
        while (nextBlock.claimNext(block, end)) {
            if (control.stopRequested())
                return;
            const std::size_t first = static_cast<std::size_t>(block) * drawBlock;
            const std::size_t count = samples - first < drawBlock ? samples - first : drawBlock;
            drawRange(model.n, run.streams, scratch, first, count, out);
        }
    });
    return control.stopped() ? CallOutcome::stopped : CallOutcome::done;
}

}  // namespace ising
