// The samplers' random draws: which Philox4x32-10 block each draw comes
// from, how a draw becomes a spin, and where the seed comes from.
//
// Stream layout.  The key is the 64-bit seed (k0 its low half, k1 its high
// half).  The 128-bit counter of block b of stream `index` in call `call` of
// module `module` is
//
//   word 0: b mod 2^32            word 2: call
//   word 1: index                 word 3: module << 24 | (b >> 32) mod 2^24
//
// `index` is the sample (quessit) or the chain (brimmow) within the call,
// `call` counts the module's calls since it was loaded (from 0, every call
// that passes its checks), and draw t of a stream is word t mod 4 of block
// t / 4.  The module's number in the counter keeps quessit's and brimmow's
// streams apart under one seed.  A stream has 2^58 draws before it meets
// itself again; the call number wraps after 2^32 calls.
//
// Since every sample and chain has its own stream, which lane, thread or
// batch computes it changes no draw.
#ifndef ISING_CORE_SAMPLER_STREAM_H
#define ISING_CORE_SAMPLER_STREAM_H

#include "philox.h"

#include <cstdint>

namespace ising {

// isingsample's calls with a 'Seed' of their own are a module of their own,
// so that their streams meet none of the plug-in's other calls.
enum class SamplerModule : std::uint32_t { quessit = 1, brimmow = 2, isingsample = 3, isingsampleWithSeedOption = 4 };

// The streams of one call.
struct CallStreams {
    std::uint64_t seed;
    SamplerModule module;
    std::uint32_t call;
};

inline PhiloxKey streamKey(const CallStreams& s)
{
    return {static_cast<std::uint32_t>(s.seed), static_cast<std::uint32_t>(s.seed >> 32)};
}

inline PhiloxWords streamCounter(const CallStreams& s, std::uint32_t index, std::uint64_t block)
{
    const std::uint32_t high = static_cast<std::uint32_t>(block >> 32) & 0xffffffu;
    return {{static_cast<std::uint32_t>(block), index, s.call,
             static_cast<std::uint32_t>(s.module) << 24 | high}};
}

inline PhiloxWords streamBlock(const CallStreams& s, std::uint32_t index, std::uint64_t block)
{
    return philoxScalar(streamCounter(s, index, block), streamKey(s));
}

// The draws of one stream in order.
class StreamReader {
public:
    StreamReader(const CallStreams& streams, std::uint32_t index) : streams_(streams), index_(index) {}

    std::uint32_t next()
    {
        if (used_ == 4) {
            words_ = streamBlock(streams_, index_, block_++);
            used_ = 0;
        }
        return words_.w[used_++];
    }

private:
    CallStreams streams_;
    std::uint32_t index_;
    std::uint64_t block_ = 0;
    PhiloxWords words_{};
    int used_ = 4;
};

// u = word / 2^32, uniform on [0, 1) on a grid of 2^-32 (exact in a double).
inline double unitFromWord(std::uint32_t word) { return static_cast<double>(word) * 0x1p-32; }

// The spin rule: +1 exactly when u < p.  So p <= 0 or NaN gives -1 and
// p >= 1 gives +1, whatever the draw.
inline std::int32_t spinFromWord(double p, std::uint32_t word) { return unitFromWord(word) < p ? 1 : -1; }

// The variable that fixes the seed.
constexpr const char* seedVariable = "ISINGMEX_SEED";

// Reads the variable's text: decimal digits, blanks around them allowed, at
// most 2^64 - 1.  False for anything else.
bool seedFromSetting(const char* setting, std::uint64_t& seed);

// A seed for a module loaded without ISINGMEX_SEED: a high-resolution clock
// mixed with the module's number and `identity` (an address inside the
// loaded module, which differs from load to load), so that two modules, or
// one module loaded twice, in the same instant still get different seeds.
std::uint64_t seedFromClock(SamplerModule module, const void* identity);

}  // namespace ising

#endif
