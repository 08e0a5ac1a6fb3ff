// The samplers' streams drawn in a kernel's vector type: four streams at a
// time, one per lane, each lane the scalar philoxScalar of its counter.
// Included only by the kernel bodies (each target's unit compiles its own
// copy with its own instruction set).
#ifndef ISING_CORE_PHILOX_LANES_H
#define ISING_CORE_PHILOX_LANES_H

#include "philox.h"
#include "sampler_stream.h"

#include <cstddef>
#include <cstdint>

namespace ising {
namespace {

// Four counters at once: lane i of c[w] is word w of counter i, each lane a
// 64-bit integer holding a 32-bit value.  On return lane i of c[w] is word w
// of block i.  Ops supplies the integer vector U and its operations.
template <class Ops>
inline void philoxLanes(typename Ops::U c[4], PhiloxKey key)
{
    using U = typename Ops::U;
    const U m0 = Ops::usplat(philoxMultiplier0), m1 = Ops::usplat(philoxMultiplier1);
    for (int round = 0; round < philoxRounds; ++round) {
        if (round > 0) {
            key.k0 += philoxKeyStep0;
            key.k1 += philoxKeyStep1;
        }
        const U p0 = Ops::mul32(c[0], m0);
        const U p1 = Ops::mul32(c[2], m1);
        const U c1 = c[1], c3 = c[3];
        c[0] = Ops::uxor(Ops::uxor(Ops::high32(p1), c1), Ops::usplat(key.k0));
        c[1] = Ops::low32(p1);
        c[2] = Ops::uxor(Ops::uxor(Ops::high32(p0), c3), Ops::usplat(key.k1));
        c[3] = Ops::low32(p0);
    }
}

// words[k * lanes + c] = draw t0 + k of stream firstIndex + c, k < count
// (lanes a multiple of 4): the blocks that hold them, four streams at a
// time in the vector lanes.
template <class Ops>
inline void streamWordsInLanes(const CallStreams& streams, std::uint32_t firstIndex, std::ptrdiff_t lanes, std::uint64_t t0,
               std::ptrdiff_t count, std::uint32_t* words)
{
    using U = typename Ops::U;
    if (count <= 0)
        return;
    const PhiloxKey key = streamKey(streams);
    const std::uint64_t firstBlock = t0 / 4, lastBlock = (t0 + static_cast<std::uint64_t>(count) - 1) / 4;
    for (std::uint64_t block = firstBlock; block <= lastBlock; ++block) {
        const PhiloxWords counter = streamCounter(streams, 0, block);
        for (std::ptrdiff_t group = 0; group < lanes; group += 4) {
            std::uint64_t chains[4];
            for (int i = 0; i < 4; ++i)
                chains[i] = firstIndex + static_cast<std::uint32_t>(group + i);
            U c[4] = {Ops::usplat(counter.w[0]), Ops::uload(chains), Ops::usplat(counter.w[2]),
                      Ops::usplat(counter.w[3])};
            philoxLanes<Ops>(c, key);
            for (int w = 0; w < 4; ++w) {
                const std::uint64_t t = 4 * block + static_cast<std::uint64_t>(w);
                if (t < t0 || t >= t0 + static_cast<std::uint64_t>(count))
                    continue;
                std::uint64_t lane[4];
                Ops::ustore(lane, c[w]);
                std::uint32_t* out = words + static_cast<std::ptrdiff_t>(t - t0) * lanes + group;
                for (int i = 0; i < 4; ++i)
                    out[i] = static_cast<std::uint32_t>(lane[i]);
            }
        }
    }
}

}  // namespace
}  // namespace ising

#endif
