// Independent draws from p(s) itself, by inverting the running sums of the
// state probabilities in the table's order (state k spells k in binary,
// spin 0 the most significant digit, -1 as 0 and +1 as 1).  The table is
// the exact module's, with its rescue for models whose shifted weights
// underflow.  Host-free: the caller allocates.
//
// Draw i comes from stream i (see sampler_stream.h): its first two words
// make u, uniform on [0, 1) on a grid of 2^-53, and the state is the first
// k whose running sum exceeds u times the last sum.  A guide of one entry
// per 2^-n of u says where each search starts (and that it ends there when
// the entry lies inside one state), so a draw reads a few sums at most; it
// finds what a plain binary search finds.
#ifndef ISING_SAMPLE_EXACT_DRAWS_H
#define ISING_SAMPLE_EXACT_DRAWS_H

#include "gibbs_states.h"
#include "ising_model.h"
#include "sampler_run.h"

#include <cstddef>
#include <cstdint>

namespace ising {

// Exact draws hold 2^n sums and 2^n guide entries (12 bytes a state), and
// enumerate 2^n states first: beyond this the table would take hundreds of
// MiB and the enumeration longer than Gibbs chains need.
constexpr std::int32_t exactDrawLargestModel = 24;

// Whether the table keeps every state's probability to 1e-6.  The table's
// scores are sums of the model's terms in doubles: each of their n^2 + n
// additions and the shift by the bound may round by 2^-53 times the scale
// (half the sum of abs(W(:)) and the sum of abs(b)), and a score that is off
// by d is a probability off by a factor e^d.  Beyond that the draws would
// come from another model (couplings of 1e14 at n = 3 move probabilities
// by percents), and past the double range from none.
bool exactDrawsKeepScores(const IsingModel& model);

// The caller's scratch of one call: 2^n sums and 2^n guide entries.
struct ExactDrawScratch {
    double* sums;
    std::uint32_t* guide;
};

// The bytes of that scratch for n spins (0 <= n <= exactDrawLargestModel).
std::size_t exactDrawScratchBytes(std::int32_t n);

// Carves `memory` (exactDrawScratchBytes(n) bytes, aligned for doubles).
ExactDrawScratch exactDrawScratchIn(void* memory, std::int32_t n);

// Draws nsamples states into rows 0 .. nsamples-1 of `out`, on up to
// run.threads threads (the same bits for any number).  `spins` is a
// scratch buffer of model.n entries.  Returns `stopped` when
// run.call.control stopped the call, and `noTable` when the model's scores
// overflow so that its table sums to no positive finite total (fields near
// realmax); `out` then holds nothing of use.
CallOutcome exactDraws(const IsingModel& model, std::int32_t nsamples, const SamplerRun& run,
                            std::int32_t* spins, const ExactDrawScratch& scratch, const StateRows& out);

// The pieces, for tests.  u's 53 bits from two draws: the top 27 bits of
// the first, then the top 26 of the second.
std::uint64_t unitBitsFromWords(std::uint32_t first, std::uint32_t second);

// Turns the table's 2^n probabilities in sums[] into their running sums, in
// state order, and fills guide[m] (2^n entries) with the first state whose
// running sum exceeds (m 2^-n) times the last sum.
void prepareExactDraws(std::int32_t n, double* sums, std::uint32_t* guide);

// The state of the 53 bits of u: from its guide entry on, and by a plain
// binary search over all 2^n sums (the reference).  When rounding leaves
// u times the last sum at that sum, both give the first state of the last
// sum, so a state of probability 0 is never drawn.
std::uint32_t drawnState(std::int32_t n, const double* sums, const std::uint32_t* guide, std::uint64_t unitBits);
std::uint32_t drawnStatePlain(std::int32_t n, const double* sums, std::uint64_t unitBits);

}  // namespace ising

#endif
