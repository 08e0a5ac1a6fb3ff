// The Gibbs sampler's kernels, written once over a four-lane vector type
// (Ops: SimdPortable, SimdSse2 or SimdAvx2) and included only by the
// translation unit of each target.  Everything here has internal linkage,
// so each target's unit compiles its own copy with its own instruction set.
//
// One chain per lane, exactly the plain sequence of each update:
//   h = ((b_k + s_0 W(0,k)) + s_1 W(1,k)) + ... + s_(n-1) W(n-1,k)
//   p = (tanh(h) + 1) 0.5,  s_k = +1 if u < p else -1,
// u the chain's next draw as unitFromWord gives it.
#ifndef ISING_GIBBS_GIBBS_KERNEL_BODY_H
#define ISING_GIBBS_GIBBS_KERNEL_BODY_H

#include "gibbs_kernels.h"

#include "philox_lanes.h"
#include "simd_unroll.h"

#include <cmath>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ising {
namespace {

inline int lowestSetBit(std::uint32_t m)
{
#if defined(__GNUC__)
    return __builtin_ctz(m);
#else
    int i = 0;
    while (!(m & 1u)) {
        m >>= 1;
        ++i;
    }
    return i;
#endif
}

// t[c] = tanh(field[c]) for c < active.  A library tanh branches on the
// sign and the size of its argument (and its exp on the size again);
// called lane after lane, those branches follow the fields at random and
// mispredict often.  Calling it class by class, by sign and by band of
// size (the bands where common implementations switch formulas: below
// ln(2)/4, below 1.5 ln(2)/2, below 1, from 1 on), keeps them mostly
// predictable.  Each value is still one call of tanh on the field itself.
inline void tanhByClass(const double* field, double* t, std::ptrdiff_t lanes, std::ptrdiff_t active)
{
    // From the bits: the sign and the magnitude (NaN lands in the top band;
    // any band would do for it).
    const std::uint64_t quarterLn2 = 0x3fc62e42fefa39efu, threeQuarterLn2 = 0x3fe0a2b23f3bab73u,
                        one = 0x3ff0000000000000u;
    std::uint32_t negative = 0, band1 = 0, band2 = 0, band3 = 0;
    for (std::ptrdiff_t c = 0; c < lanes; ++c) {
        std::uint64_t bits;
        std::memcpy(&bits, &field[c], sizeof bits);
        const std::uint64_t magnitude = bits & 0x7fffffffffffffffu;
        negative |= static_cast<std::uint32_t>(bits >> 63) << c;
        band1 |= static_cast<std::uint32_t>(magnitude >= quarterLn2) << c;
        band2 |= static_cast<std::uint32_t>(magnitude >= threeQuarterLn2) << c;
        band3 |= static_cast<std::uint32_t>(magnitude >= one) << c;
    }
    const std::uint32_t all = active >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << active) - 1u;
    const std::uint32_t bands[4] = {~band1, band1 & ~band2, band2 & ~band3, band3};
    const std::uint32_t signs[2] = {~negative & all, negative & all};
    for (std::uint32_t sign : signs)
        for (std::uint32_t band : bands)
            for (std::uint32_t m = sign & band; m; m &= m - 1) {
                const int c = lowestSetBit(m);
                t[c] = std::tanh(field[c]);
            }
}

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

    double field[lanes], t[lanes];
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
                for (int u = 0; u < Vectors; ++u)
                    h[u] = Ops::add(h[u], Ops::mul(Ops::load(s + 4 * u), w));
            }
            ISING_UNROLL
            for (int u = 0; u < Vectors; ++u)
                Ops::store(field + 4 * u, h[u]);
            tanhByClass(field, t, lanes, active);
            double* updated = laneSpins + k * lanes;
            const std::uint32_t* r = words + k * lanes;
            for (std::ptrdiff_t c = 0; c < active; ++c) {
                const double p = (t[c] + 1.0) * 0.5;
                updated[c] = unitFromWord(r[c]) < p ? 1.0 : -1.0;
            }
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
