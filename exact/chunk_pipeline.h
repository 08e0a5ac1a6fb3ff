// The fast exact pass as a pipeline of chunks of states, shared by a team:
// each chunk is weighed by whichever worker takes it, and every sum is added
// in state order by one worker at a time, so that the bits are the plain
// pass's for every number of workers.
#ifndef ISING_EXACT_CHUNK_PIPELINE_H
#define ISING_EXACT_CHUNK_PIPELINE_H

#include "exact_kernels.h"
#include "ising_model.h"
#include "thread_policy.h"

#include <cstddef>
#include <cstdint>

namespace ising {

struct ChunkSlot;
struct ChunkChain;

// The scratch of one pass on a kernel: the kernel's own, laid out for
// `workers` threads and `groups` moment groups, and the ring of chunks.
struct KernelScratch {
    const ExactKernel* kernel = nullptr;
    int workers = 1;
    int groups = 0;
    int slotCount = 0;
    std::uint64_t chunkLeaves = 0;
    std::size_t chunkStates = 0;
    void* area = nullptr;
    double* ring = nullptr;  // slotCount chunks of weights; null when the weights go to a table
    ChunkSlot* slots = nullptr;
    ChunkChain* chains = nullptr;  // chains[0] is S, chains[1 + g] group g

    KernelScratch() = default;
    KernelScratch(const KernelScratch&) = delete;
    KernelScratch& operator=(const KernelScratch&) = delete;
    ~KernelScratch();

    // False when some part cannot be had.
    bool allocate(const ExactKernel* k, std::int32_t n, int threads, bool withTable, bool withMoments);
};

// One weighing pass of every state on the kernel, shifted by `shift`, on
// up to `threads` workers: the weights into table (when not null), their
// moment sums into moments (when not null and there is no table), and S and
// the largest energy as the plain pass gives them, bit for bit.
ExactPass weighOnKernel(const KernelScratch& scratch, const IsingModel& model, double shift, double* table,
                        const MomentSums* moments, int threads, CallControl& control);

}  // namespace ising

#endif
