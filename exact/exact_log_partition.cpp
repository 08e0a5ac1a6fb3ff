/*
 * Computes log Z by weighing all 2^n states as exp(E - shift) and adding shift back to the log of
 * their sum S. exactLogPartition sizes the team and picks the widest target, exactLogPartitionOn
 * finds a kernel and its scratch or falls back to the plain pass, and both routes meet in
 * logPartition, which works through a PassRunner. A pass leaves undivided weights in the table or
 * undivided sums in the moments; the division by S comes afterwards. A stop ends a pass early, so
 * the control has to be checked before a pass's sums are used.
 */
#include "exact_log_partition.h"

#include "call_context.h"
#include "chunk_pipeline.h"
#include "exact_kernels.h"
#include "state_enumerator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace ising {

namespace {

// How many states the plain pass weighs between two looks at the stop flag.
constexpr std::uint64_t plainStatesBetweenPolls = 4096;

// One state at a time, as the model's arithmetic defines it.
ExactPass weighAllStatesPlain(const IsingModel& model, std::int32_t* spins, double shift,
                              double* table, const MomentSums* moments, CallControl& control)
{
    StateEnumerator e{model.n, spins, 0};
    startEnumeration(e);
    double S = 0.0;
    double maxEnergy = -std::numeric_limits<double>::infinity();
    double* cursor = table;
    std::uint64_t untilPoll = plainStatesBetweenPolls;
    while (nextState(e)) {
        const double E = stateEnergy(model, spins);
        const double w = std::exp(E - shift);
        S = S + w;
        // A NaN energy compares false and leaves the maximum alone, so maxEnergy stays -Inf if no
        // energy compares greater.
        if (E > maxEnergy)
            maxEnergy = E;
        // The table takes precedence: when both are given, the moments are left untouched.
        if (table)
            *cursor++ = w;
        else if (moments)
            addMoments(*moments, spins, w);
        // Counted down per state, so a model of 12 spins (4096 states) looks at the flag once,
        // after its last state, and a smaller one never does.
        if (--untilPoll == 0) {
            if (control.stopRequested())
                break;
            untilPoll = plainStatesBetweenPolls;
        }
    }
    return {S, maxEnergy};
}

void clearMoments(const MomentSums& sums)
{
    const std::size_t n = static_cast<std::size_t>(sums.n);
    for (std::size_t i = 0; i < n * n; ++i)
        sums.DW[i] = 0.0;
    for (std::size_t j = 0; j < n; ++j)
        sums.Db[j] = 0.0;
}

// Entries of the table one thread divides at a time.
constexpr std::size_t divisionPiece = std::size_t{1} << 16;

void divideTableOnTeam(const ExactKernel* kernel, double* table, std::size_t count, double S, int threads,
                       CallControl& control)
{
    // A kernel divides only multiples of 4 entries. The count is 2^n with n at least 4 whenever
    // there is a kernel, so cutting at 2^16 keeps to that: 2^18 entries make four full pieces,
    // 2^10 a single short one.
    WorkCursor pieces(count, divisionPiece);
    runTeam(threads, control, [&](int, int) {
        std::uint64_t start, end;
        while (!control.stopRequested() && pieces.claimNext(start, end)) {
            double* piece = table + start;
            const std::size_t length = static_cast<std::size_t>(end - start);
            if (kernel) {
                kernel->divideTable(piece, length, S);
            } else {
                for (std::size_t k = 0; k < length; ++k)
                    piece[k] = piece[k] / S;
            }
        }
    });
}

// The passes of one call, on a kernel with its scratch, or plain when there is none.
struct PassRunner {
    const KernelScratch* scratch;
    int threads;
    CallControl& control;

    ExactPass weigh(const IsingModel& model, std::int32_t* spins, double shift, double* table,
                    const MomentSums* moments) const
    {
        if (scratch)
            return weighOnKernel(*scratch, model, shift, table, moments, threads, control);
        return weighAllStatesPlain(model, spins, shift, table, moments, control);
    }

    void divideTable(double* table, std::size_t count, double S) const
    {
        // Without scratch there is neither a kernel nor a team, so the plain route divides on one
        // thread too.
        divideTableOnTeam(scratch ? scratch->kernel : nullptr, table, count, S, scratch ? threads : 1, control);
    }
};

double logPartition(const PassRunner& runner, const IsingModel& model, std::int32_t* spins,
                    double* table, const MomentSums* moments)
{
    double shift = energyOffset(model);
    ExactPass pass = runner.weigh(model, spins, shift, table, moments);
    // A stopped pass has summed only part of the states; NaN is returned before that sum can
    // choose a shift or divide anything.
    if (runner.control.stopped())
        return std::numeric_limits<double>::quiet_NaN();
    // With the largest energy as shift, the heaviest state weighs exp(0) = 1, so finite energies
    // give a sum of at least 1. A NaN sum compares false and keeps the first pass.
    if (pass.S < smallestTrustedSum) {
        shift = pass.maxEnergy;
        // The first pass has already added its weights to these sums and the second would add on
        // top of them. A table needs no clearing, since every entry is written again.
        if (moments && !table)
            clearMoments(*moments);
        pass = runner.weigh(model, spins, shift, table, moments);
        if (runner.control.stopped())
            return std::numeric_limits<double>::quiet_NaN();
    }
    const double S = pass.S;

    if (table) {
        const std::size_t count = std::size_t{1} << model.n;  // n <= 30 with a table
        runner.divideTable(table, count, S);
    } else if (moments) {
        normaliseMoments(*moments, S, S);
    }
    // Z is exp(shift) * S, whichever pass S came from, so the shift used must be the one of that
    // same pass.
    return shift + std::log(S);
}

// The empty model has one state, the empty one, with E = 0.
double emptyModel(double* table)
{
    if (table)
        table[0] = 1.0;
    return 0.0;
}

}  // namespace

const ExactKernel* exactKernelFor(SimdTarget target)
{
    return kernelFor(target, &exactKernelPortable, &exactKernelSse2, &exactKernelAvx2);
}

double exactLogPartitionPlain(const IsingModel& model, std::int32_t* spins,
                              double* table, const MomentSums* moments, const CallContext& call)
{
    // The enumerator needs at least one position, so the empty model never reaches a pass.
    if (model.n == 0)
        return emptyModel(table);
    const CallerOrOwnControl control(call);
    return logPartition({nullptr, 1, control.get()}, model, spins, table, moments);
}

double exactLogPartitionOn(SimdTarget target, const IsingModel& model, std::int32_t* spins,
                           double* table, const MomentSums* moments, const CallContext& call)
{
    const ExactKernel* kernel = model.n >= exactKernelSmallestModel ? exactKernelFor(target) : nullptr;
    if (!kernel)
        return exactLogPartitionPlain(model, spins, table, moments, call);
    // The kernel's scratch is a request of its own: without it, fewer
    // threads, then the plain pass, give the same result.
    const bool withMoments = !table && moments;
    // At most two attempts: a call for 8 threads tries scratch for 8, then for 1, then leaves the
    // loop for the plain pass.
    for (int threads = callThreads(call);; threads = 1) {
        KernelScratch scratch;
        if (scratch.allocate(kernel, model.n, threads, table != nullptr, withMoments)) {
            const CallerOrOwnControl control(call);
            return logPartition({&scratch, threads, control.get()}, model, spins, table, moments);
        }
        if (threads == 1)
            break;
    }
    return exactLogPartitionPlain(model, spins, table, moments, call);
}

int exactThreadsFor(std::int32_t n, bool withMoments, int threads)
{
    // About 2^16 states of weighing for each thread, so that starting one
    // costs little of what it brings.
    const double work = std::ldexp(withMoments ? 3.0 : 1.0, n);
    return workersFor(work, std::ldexp(1.0, 16), threads);
}

double exactLogPartition(const IsingModel& model, std::int32_t* spins,
                         double* table, const MomentSums* moments, const CallContext& call)
{
    if (model.n < exactDispatchSmallestModel)
        return exactLogPartitionPlain(model, spins, table, moments, call);
    CallContext sized = call;
    sized.threads = exactThreadsFor(model.n, !table && moments, call.threads);
    return exactLogPartitionOn(widestSimdTarget(), model, spins, table, moments, sized);
}

}  // namespace ising
