// Philox4x32-10, the counter-based generator of Salmon, Moraes, Dror and
// Shaw ("Parallel random numbers: as easy as 1, 2, 3", SC 2011): a 128-bit
// counter and a 64-bit key go through ten rounds of two 32 x 32 -> 64-bit
// multiplications and xors, giving four 32-bit words.  Any block of any
// stream is computed directly from its counter, which is what lets the
// samplers split their work over lanes and threads without changing a draw.
//
// philoxScalar is the scalar reference; philoxLanes (philox_lanes.h) runs
// four counters at once in a kernel's vector type.
#ifndef ISING_CORE_PHILOX_H
#define ISING_CORE_PHILOX_H

#include <cstdint>

namespace ising {

constexpr std::uint32_t philoxMultiplier0 = 0xD2511F53u;
constexpr std::uint32_t philoxMultiplier1 = 0xCD9E8D57u;
constexpr std::uint32_t philoxKeyStep0 = 0x9E3779B9u;  // the golden ratio
constexpr std::uint32_t philoxKeyStep1 = 0xBB67AE85u;  // sqrt(3) - 1
constexpr int philoxRounds = 10;

struct PhiloxWords {
    std::uint32_t w[4];
};

struct PhiloxKey {
    std::uint32_t k0, k1;
};

inline PhiloxWords philoxScalar(PhiloxWords c, PhiloxKey key)
{
    for (int round = 0; round < philoxRounds; ++round) {
        if (round > 0) {
            key.k0 += philoxKeyStep0;
            key.k1 += philoxKeyStep1;
        }
        const std::uint64_t p0 = static_cast<std::uint64_t>(philoxMultiplier0) * c.w[0];
        const std::uint64_t p1 = static_cast<std::uint64_t>(philoxMultiplier1) * c.w[2];
        c = {{static_cast<std::uint32_t>(p1 >> 32) ^ c.w[1] ^ key.k0, static_cast<std::uint32_t>(p1),
              static_cast<std::uint32_t>(p0 >> 32) ^ c.w[3] ^ key.k1, static_cast<std::uint32_t>(p0)}};
    }
    return c;
}

}  // namespace ising

#endif
