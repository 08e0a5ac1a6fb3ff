// Fast kernels of the importance sampler, one per instruction set, and the
// batched sampler that drives them.  Every kernel gives the very same bits
// as the plain sampler of importance_sampler.cpp (any NaN standing for any
// NaN).
//
// How: samples are drawn in batches of importanceBatch, each from its own
// stream.  Their energies are then computed with the samples in the vector
// lanes (each lane doing the plain sequence of operations of its sample),
// and their moments are added to DW a column block at a time with the
// elements in the lanes, each element still receiving its addends in sample
// order.  The draws of a batch come from the generator four samples at a
// time in the vector lanes; only exp and the weights' bookkeeping stay
// scalar.
//
// Threads: a call runs in chunks of samples, one step of the team each.
// In a step the workers draw and score the chunk's batches while they add
// the previous chunk's moments in blocks of columns of DW, each block
// through all of that chunk's samples in order; the worker that ends the
// step does the weights' bookkeeping in sample order.  Every element thus
// still receives its addends in sample order: any number of workers gives
// the same bits.
#ifndef ISING_IMPORTANCE_IMPORTANCE_KERNELS_H
#define ISING_IMPORTANCE_IMPORTANCE_KERNELS_H

#include "cpu_dispatch.h"
#include "ising_model.h"
#include "sampler_run.h"

#include <cstddef>
#include <cstdint>

namespace ising {

// Samples drawn, scored and accumulated together.
constexpr std::int32_t importanceBatch = 16;

struct ImportanceKernel {
    // energies[i] = stateEnergy of sample i, for all importanceBatch lanes:
    // laneSpins[k * importanceBatch + i] is spin k of sample i, as +-1.0.
    void (*batchEnergies)(const IsingModel& model, const double* laneSpins, double* energies);
    // addMoments for samples 0 .. count-1 (count <= importanceBatch) in
    // order, sample i with weight weights[i], restricted to the columns
    // firstColumn .. endColumn-1 of DW and their entries of Db:
    // sampleSpins[i * n + k] is its spin k, as +-1.0.  With `factors`, every
    // element is first multiplied by factors[i] before sample i is added
    // (1.0 where nothing is rescaled).
    void (*addBatchMoments)(const MomentSums& sums, std::int32_t firstColumn, std::int32_t endColumn,
                            const double* sampleSpins, std::int32_t count, const double* weights,
                            const double* factors);
    // The generator in this target's vector type: words[k * lanes + i] =
    // draw t0 + k of stream firstIndex + i, k < count (lanes a multiple of 4).
    void (*streamWords)(const CallStreams& streams, std::uint32_t firstIndex, std::ptrdiff_t lanes,
                        std::uint64_t t0, std::ptrdiff_t count, std::uint32_t* words);
};

// The kernel built for each target, or null when this build has none for
// it (each is defined in its own translation unit).
const ImportanceKernel* importanceKernelPortable();
const ImportanceKernel* importanceKernelSse2();
const ImportanceKernel* importanceKernelAvx2();

// The kernel for `target` if this build has it and the CPU runs it.
const ImportanceKernel* importanceKernelFor(SimdTarget target);


// importanceSample on `kernel` with up to run.call.threads workers: the same
// draws, the same bits.  Returns noScratch, having drawn nothing, when its
// scratch (two chunks of samples, at most a few MiB a worker, and O(n)
// doubles a worker) cannot be allocated; the caller then runs the plain sampler.
CallOutcome importanceSampleBatched(const ImportanceKernel& kernel, const IsingModel& model, const double* P1,
                                       std::int32_t nsamples, const SamplerRun& run, const MomentSums& moments,
                                       double* effectiveSamples = nullptr);

}  // namespace ising

#endif
