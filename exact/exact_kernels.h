// Fast kernels of the exact module, one per instruction set.  Each gives
// the very same bits as the plain pass of exact_log_partition.cpp (any NaN
// standing for any NaN) and needs a scratch area of exactKernelScratchBytes
// that the caller provides.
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

// The kernels take models of at least this many spins (one leaf).
constexpr std::int32_t exactKernelSmallestModel = 4;

struct ExactPass {
    double S;          // sum of the weights exp(E - shift), in state order
    double maxEnergy;  // largest energy met (-Inf if none compared greater)
};

struct ExactKernel {
    // Weighs every state with exp(E - shift), writing the table or adding the
    // moments (DW and Db as they are on entry, zero) exactly as the plain pass.
    ExactPass (*weighAllStates)(const IsingModel& model, std::int32_t* spins, double shift,
                                double* table, const MomentSums* moments, void* scratch);
    // table[k] = table[k] / S for k in 0 .. count-1; count is a multiple of 4.
    void (*divideTable)(double* table, std::size_t count, double S);
};

// Bytes of scratch a kernel needs for n spins (n >= exactKernelSmallestModel),
// O(n^2), including the slack to align it.
std::size_t exactKernelScratchBytes(std::int32_t n);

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
