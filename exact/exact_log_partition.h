// The exact log partition function of an Ising model, by visiting all 2^n
// states, with the probability of every state or the exact derivatives of
// log Z as optional by-products.  Host-free: the caller allocates.
#ifndef ISING_EXACT_EXACT_LOG_PARTITION_H
#define ISING_EXACT_EXACT_LOG_PARTITION_H

#include "cpu_dispatch.h"
#include "ising_model.h"
#include "call_context.h"

#include <cstdint>

namespace ising {

// Each call runs as its CallContext says (small models take one thread
// whatever it says).
// Returns log Z.  `spins` is a scratch buffer of model.n entries (unused for
// n = 0).  If `table` is not null it receives p(s) of every state in the
// enumerator's order (2^n entries; 1 entry for n = 0).  If `moments` is not
// null its DW and Db, zero on entry, receive dlogZ/dW (diagonal 0) and
// dlogZ/db.
//
// Weights are exp(E - M) with M = energyOffset.  M is only a bound on |E|:
// if the weights sum to less than 2^-600 (all underflowed, or close to it),
// every state is weighed again with M replaced by the largest energy met,
// and all results come from that second pass.
//
// Runs on the widest fast kernel the CPU runs (see exact_kernels.h) once the
// model is large enough for that to pay, and otherwise, or when the
// kernel's scratch cannot be allocated, on the plain pass: the bits are the
// same either way, and for every number of threads.
double exactLogPartition(const IsingModel& model, std::int32_t* spins,
                         double* table, const MomentSums* moments, const CallContext& call = {});

// The same by the plain pass alone: one state at a time through
// stateEnergy and addMoments.  The reference every kernel is compared with.
double exactLogPartitionPlain(const IsingModel& model, std::int32_t* spins,
                              double* table, const MomentSums* moments, const CallContext& call = {});

// The same on the kernel for `target`, for tests and benchmarks: used for
// every model of at least exactKernelSmallestModel spins when this build has
// that kernel and the CPU runs it, the plain pass otherwise; on
// exactly call.threads threads (for tests: no size rule).
double exactLogPartitionOn(SimdTarget target, const IsingModel& model, std::int32_t* spins,
                           double* table, const MomentSums* moments, const CallContext& call = {});

// The threads exactLogPartition gives a call of n spins that may use
// `threads`: one for small models, more as the work grows.
int exactThreadsFor(std::int32_t n, bool withMoments, int threads);

// Models of fewer spins than this take the plain pass in exactLogPartition:
// below it, asking the CPU which kernel it runs costs more than it saves.
constexpr std::int32_t exactDispatchSmallestModel = 10;

}  // namespace ising

#endif
