// The Gibbs sampler's kernels, written once over a four-lane vector type
// (Ops: SimdPortable, SimdSse2 or SimdAvx2) and included only by the
// translation unit of each target.  Everything here has internal linkage,
// so each target's unit compiles its own copy with its own instruction set.
//
// One chain per lane, exactly the plain sequence of each update:
//   h = ((b_k + s_0 W(0,k)) + s_1 W(1,k)) + ... + s_(n-1) W(n-1,k)
//   p = (tanh(h) + 1) 0.5,  s_k = +1 if u < p else -1,
// u the chain's next draw as unitFromWord gives it, tanh the samplers' own
// (sampler_math_body.h) in the lanes: Ops is a vector type with its
// operations (MathPortable, MathSse2 or MathAvx2).
#ifndef ISING_GIBBS_GIBBS_KERNEL_BODY_H
#define ISING_GIBBS_GIBBS_KERNEL_BODY_H

#include "gibbs_kernels.h"

#include "philox_lanes.h"
#include "sampler_math_body.h"
#include "simd_unroll.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace ising {
namespace {

// Spins are chosen by a conditional, not by indexing a table {-1, 1} with
// the comparison: g++ 12 for 32-bit x86 vectorises such an index at -O3
// into the comparison's mask, -1, and reads outside the table.
//
// Vectors holds 4 Vectors chains; enough of them keep the adders busy while
// each field waits on its previous sum.
template <class Ops, int Vectors>
bool runChainsFast(const IsingModel& model, const double* P1, const CallStreams& streams, std::uint32_t firstChain,
                   std::int32_t nsweeps, std::int32_t active, double* laneSpins, std::uint32_t* words,
                   CallControl* control)
{
    using V = typename Ops::V;
    constexpr std::ptrdiff_t lanes = 4 * Vectors;
    const std::ptrdiff_t n = model.n;
    const std::uint64_t perSweep = static_cast<std::uint64_t>(n);

    if (P1) {
        streamWordsInLanes<Ops>(streams, firstChain, lanes, 0, n, words);
        for (std::ptrdiff_t j = 0; j < n; ++j)
            for (std::ptrdiff_t c = 0; c < lanes; ++c)
                laneSpins[j * lanes + c] = unitFromWord(words[j * lanes + c]) < P1[j] ? 1.0 : -1.0;
    }

    double p[lanes];
    for (std::int32_t sweep = 0; sweep < nsweeps; ++sweep) {
        if (stopRequested(control))
            return false;
        streamWordsInLanes<Ops>(streams, firstChain, lanes, perSweep * (static_cast<std::uint64_t>(sweep) + 1), n, words);
        for (std::ptrdiff_t k = 0; k < n; ++k) {
            const double* column = model.W + k * n;
            V h[Vectors];
            ISING_UNROLL
            for (int u = 0; u < Vectors; ++u)
                h[u] = Ops::splat(model.b[k]);
            for (std::ptrdiff_t l = 0; l < n; ++l) {
                const double* s = laneSpins + l * lanes;
                const V w = Ops::splat(column[l]);
                ISING_UNROLL
                for (int u = 0; u < Vectors; ++u) {
                    // s_l is +-1: the product is exact, so fusing it changes nothing.
                    if constexpr (Ops::hasFma)
                        h[u] = Ops::fma(Ops::load(s + 4 * u), w, h[u]);
                    else
                        h[u] = Ops::add(h[u], Ops::mul(Ops::load(s + 4 * u), w));
                }
            }
            ISING_UNROLL
            for (int u = 0; u < Vectors; ++u) {
                const V t = SamplerMath<Ops>::tanh(h[u]);
                Ops::store(p + 4 * u, Ops::mul(Ops::add(t, Ops::splat(1.0)), Ops::splat(0.5)));
            }
            double* updated = laneSpins + k * lanes;
            const std::uint32_t* r = words + k * lanes;
            for (std::ptrdiff_t c = 0; c < active; ++c)
                updated[c] = unitFromWord(r[c]) < p[c] ? 1.0 : -1.0;
        }
    }
    return true;
}

template <class Ops, int Vectors>
constexpr GibbsKernel gibbsKernelOf()
{
    return {4 * Vectors, &runChainsFast<Ops, Vectors>};
}

}  // namespace
}  // namespace ising

#endif
