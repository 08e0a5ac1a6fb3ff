// Fast kernels of the exact module, one per instruction set.  Each gives
// the very same bits as the plain pass of exact_log_partition.cpp (any NaN
// standing for any NaN), for any number of threads, and needs a scratch
// area of exactKernelScratchBytes that the caller provides.  The parts that
// are the same on every target are compiled once (exact_kernel_layout.cpp).
//
// How: the enumeration order makes spins 0 .. n-5 a prefix shared by 16
// consecutive states (a leaf), and spins 0 .. k a prefix of 2^(n-1-k)
// states.  The partial column sums h_j over the rows of a prefix are kept
// per prefix length and redone only from the position the enumerator last
// changed; the 16 states of a leaf are finished as 4 vectors of 4 lanes,
// every lane doing the plain sequence of operations.  With moments, one
// triangle of DW is accumulated (DW(j,k) and DW(k,j) receive identical
// addends) and mirrored at the end; every element is still summed in state
// order.
#ifndef ISING_EXACT_EXACT_KERNELS_H
#define ISING_EXACT_EXACT_KERNELS_H

#include "cpu_dispatch.h"
#include "ising_model.h"

#include <cstddef>
#include <cstdint>

namespace ising {

// The last exactLeafSpins spins of a state form its leaf: the
// exactLeafStates states of a leaf share every other spin and are weighed
// together.
constexpr std::int32_t exactLeafSpins = 4;
constexpr std::uint64_t exactLeafStates = std::uint64_t{1} << exactLeafSpins;

// The kernels take models of at least this many spins (one leaf).
constexpr std::int32_t exactKernelSmallestModel = exactLeafSpins;

struct ExactPass {
    double S;          // sum of the weights exp(E - shift), in state order
    double maxEnergy;  // largest energy met (-Inf if none compared greater)
};

// The states come in leaves of 16 (the last four spins); leaf L is the
// states 16L .. 16L+15, its prefix spins spelling L (spin 0 the most
// significant digit).  A pass is cut into tasks over runs of leaves that
// any thread may do: the weights of a run (with `workers` sets of scratch,
// one per thread), and the moment sums of one of `groups` disjoint sets of
// sums over a run, which must be given the runs in state order.
struct ExactKernel {
    // Fills the scratch with what every task reads, and the moment sums of
    // every group with DW and Db as they are on entry (moments may be null).
    void (*prepare)(void* scratch, const IsingModel& model, const MomentSums* moments, int workers,
                    int groups);
    // The weights exp(E - shift) of leaves first .. first+count-1 into
    // weights (16 a leaf, in state order), with the worker's scratch, and
    // added to *sum in state order unless sum is null; returns the largest
    // energy met, as the plain pass would find it.
    double (*weighLeaves)(void* scratch, const IsingModel& model, double shift, int worker,
                          std::uint64_t first, std::uint64_t count, double* weights, double* sum);
    // Adds the leaves' weights into the sums of `group`, in state order.
    void (*addMoments)(void* scratch, std::int32_t n, int workers, int group, std::uint64_t first,
                       std::uint64_t count, const double* weights);
    // Writes the sums of every group into DW (both triangles) and Db.
    void (*finishMoments)(void* scratch, const MomentSums& moments, int workers, int groups);
    // table[k] = table[k] / S for k in 0 .. count-1; count is a multiple of 4.
    void (*divideTable)(double* table, std::size_t count, double S);
};

// Bytes of scratch a kernel needs for n spins (n >= exactKernelSmallestModel)
// and so many workers and moment groups, including the slack to align it.
std::size_t exactKernelScratchBytes(std::int32_t n, int workers, int groups);

// The moment groups a pass may cut n spins' sums into: one per column of DW
// at most.
int exactKernelMostGroups(std::int32_t n);

// The kernel built for `target`, or null when this build has none for it
// (each is defined in its own translation unit).  Whether the CPU runs it is
// the caller's question: see cpuRunsSimdTarget.
const ExactKernel* exactKernelPortable();
const ExactKernel* exactKernelSse2();
const ExactKernel* exactKernelAvx2();

// The kernel for `target` if this build has it and the CPU runs it.
const ExactKernel* exactKernelFor(SimdTarget target);

}  // namespace ising

#endif
