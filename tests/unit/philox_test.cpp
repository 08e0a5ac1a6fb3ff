// Our Philox4x32-10, scalar and in every vector target, against the
// published library's own output (its headers, used by the tests alone),
// the stream layout built on it, the spin rule and the seed's text.
#include "gibbs_kernels.h"
#include "philox.h"
#include "sampler_stream.h"

#include <Random123/philox.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using ising::CallStreams;
using ising::PhiloxKey;
using ising::PhiloxWords;
using ising::SamplerModule;

// Passes the words across in the same order, counter and key alike, so any difference from our
// output comes from the rounds themselves.
PhiloxWords reference(PhiloxWords c, PhiloxKey k)
{
    r123::Philox4x32 philox;
    const r123::Philox4x32::ctr_type counter = {{c.w[0], c.w[1], c.w[2], c.w[3]}};
    const r123::Philox4x32::key_type key = {{k.k0, k.k1}};
    const r123::Philox4x32::ctr_type out = philox(counter, key);
    return {{out[0], out[1], out[2], out[3]}};
}

// Counters and keys at the extremes and at random.
std::vector<std::pair<PhiloxWords, PhiloxKey>> cases()
{
    std::vector<std::pair<PhiloxWords, PhiloxKey>> all = {
        {{{0, 0, 0, 0}}, {0, 0}},
        {{{0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu}}, {0xffffffffu, 0xffffffffu}},
        {{{0x243f6a88u, 0x85a308d3u, 0x13198a2eu, 0x03707344u}}, {0xa4093822u, 0x299f31d0u}},
        {{{1, 0, 0, 0}}, {0, 0}},
        {{{0, 0, 0, 0x80000000u}}, {1, 0}},
    };
    // A fixed seed, and a generator whose output the standard defines, give the same 200 cases on
    // every run.
    std::mt19937 rng(2011);
    auto word = [&rng] { return static_cast<std::uint32_t>(rng()); };
    for (int i = 0; i < 200; ++i) {
        // Braces evaluate their elements from left to right, so the words land in a fixed order;
        // function arguments would not promise that.
        const PhiloxWords c = {{word(), word(), word(), word()}};
        all.push_back({c, {word(), word()}});
    }
    return all;
}

TEST(Philox, ScalarGivesThePublishedOutput)
{
    for (const auto& c : cases()) {
        const PhiloxWords ours = ising::philoxScalar(c.first, c.second);
        const PhiloxWords theirs = reference(c.first, c.second);
        for (int w = 0; w < 4; ++w)
            ASSERT_EQ(ours.w[w], theirs.w[w]) << "word " << w << " of counter " << c.first.w[0] << ", key "
                                              << c.second.k0;
    }
}

// Word t of stream `index` by the documented layout, from the library.
std::uint32_t layoutWord(const CallStreams& s, std::uint32_t index, std::uint64_t t)
{
    // One block yields four words: t = 10 is word 2 of block 2.
    const std::uint64_t block = t / 4;
    // The low 32 bits of the block index go in word 0, the next 24 share word 3 with the module in
    // its top byte. Block 5 * 2^32 therefore gives word 0 = 0 and a 5 in the low bits of word 3.
    const PhiloxWords counter = {{static_cast<std::uint32_t>(block), index, s.call,
                                  static_cast<std::uint32_t>(s.module) << 24 |
                                      (static_cast<std::uint32_t>(block >> 32) & 0xffffffu)}};
    // The low half of the seed is the first key word, the high half the second.
    const PhiloxKey key = {static_cast<std::uint32_t>(s.seed), static_cast<std::uint32_t>(s.seed >> 32)};
    return reference(counter, key).w[t % 4];
}

// Between them these use both modules, a seed with bits in its upper half, and the smallest and
// largest call numbers.
const CallStreams someStreams[] = {
    {0, SamplerModule::quessit, 0},
    {42, SamplerModule::brimmow, 3},
    {0xfedcba9876543210u, SamplerModule::quessit, 0xffffffffu},
};

TEST(SamplerStream, ReaderFollowsTheDocumentedLayout)
{
    for (const CallStreams& s : someStreams)
        for (std::uint32_t index : {0u, 1u, 77u, 0x7fffffffu}) {
            // One reader serves all 41 draws: ten full blocks and the first word of the next, so
            // the step from block to block is tested as well.
            ising::StreamReader reader(s, index);
            for (std::uint64_t t = 0; t < 41; ++t)
                ASSERT_EQ(reader.next(), layoutWord(s, index, t)) << "draw " << t << " of stream " << index;
        }
    // The block index goes on in word 3 past 2^32 blocks.
    const std::uint64_t far = (std::uint64_t{5} << 32) * 4 + 2;
    // far / 4 is exactly 5 * 2^32 and far % 4 is 2, hence word 2 of this block. Reaching it by
    // calling next() would take over 2^34 draws.
    const PhiloxWords block = ising::streamBlock(someStreams[1], 9, far / 4);
    EXPECT_EQ(block.w[2], layoutWord(someStreams[1], 9, far));
}

TEST(SamplerStream, EveryVectorTargetDrawsTheScalarWords)
{
    for (ising::SimdTarget target : ising::allSimdTargets) {
        const ising::GibbsKernelSet* set = ising::gibbsKernelsFor(target);
        // A target without a kernel set is passed over, so only the sets that are returned get
        // compared.
        if (!set)
            continue;
        for (const CallStreams& s : someStreams)
            for (std::ptrdiff_t lanes : {4, 12, 32})
                for (std::uint64_t t0 : {0u, 3u, 8u, 101u}) {
                    // 13 draws span several blocks of four, and t0 = 3 or 101 starts inside one:
                    // from 3, the draws 3 to 15 cross block borders at 4, 8 and 12.
                    const std::ptrdiff_t count = 13;
                    std::vector<std::uint32_t> words(static_cast<std::size_t>(count * lanes));
                    // Not 0, so a kernel that numbered its streams from the lane alone would fail.
                    const std::uint32_t firstChain = 64;
                    // The words come out draw by draw, with the lanes side by side. With 4 lanes,
                    // words[9] is draw t0 + 2 of lane 1, which is stream 65.
                    set->streamWords(s, firstChain, lanes, t0, count, words.data());
                    for (std::ptrdiff_t k = 0; k < count; ++k)
                        for (std::ptrdiff_t c = 0; c < lanes; ++c)
                            ASSERT_EQ(words[static_cast<std::size_t>(k * lanes + c)],
                                      layoutWord(s, firstChain + static_cast<std::uint32_t>(c), t0 + k))
                                << ising::simdTargetName(target) << ", lane " << c << ", draw " << t0 + k;
                }
    }
}

TEST(SamplerStream, ModulesAndCallsNeverShareAStream)
{
    // b differs from q in the module alone and q1 in the call alone; seed and stream index are the
    // same, so each field must change the output by itself.
    const CallStreams q{7, SamplerModule::quessit, 0}, b{7, SamplerModule::brimmow, 0}, q1{7, SamplerModule::quessit, 1};
    ising::StreamReader a(q, 0), c(b, 0), d(q1, 0);
    const std::uint32_t first = a.next();
    EXPECT_NE(first, c.next());
    EXPECT_NE(first, d.next());
}

TEST(SpinFromWord, UIsBelowPOnAGridOfTwoToTheMinus32)
{
    const std::uint32_t top = 0xffffffffu, half = 0x80000000u;
    struct Case {
        double p;
        std::uint32_t word;
        std::int32_t spin;
    };
    // The step of the grid: a word stands for u = word * 2^-32, from 0 up to 1 - 2^-32.
    const double tiny = std::ldexp(1.0, -32);
    // The spin is 1 exactly when u < p. For p = 0.5 the word half - 1 lies just below and gives 1,
    // while half gives u = 0.5 and so -1. NaN fails the comparison and gives -1 for both words
    // tried. A p of 1e-300 is far smaller than a step but still above u = 0, so word 0 gives 1.
    const Case table[] = {
        {0.0, 0, -1},         {-0.0, 0, -1},       {-0.5, 0, -1},       {NAN, 0, -1},
        {NAN, top, -1},       {1.0, top, 1},       {1.5, top, 1},       {INFINITY, top, 1},
        {0.5, half - 1, 1},   {0.5, half, -1},     {tiny, 0, 1},        {tiny, 1, -1},
        {1e-300, 0, 1},       {1e-300, 1, -1},     {1.0 - tiny, top - 1, 1}, {1.0 - tiny, top, -1},
        {-INFINITY, 0, -1},
    };
    for (const Case& c : table)
        EXPECT_EQ(ising::spinFromWord(c.p, c.word), c.spin) << "p = " << c.p << ", word " << c.word;
    // Exact, since a double has more than the 32 bits this needs; u therefore never rounds up to
    // 1.
    EXPECT_EQ(ising::unitFromWord(top), 1.0 - tiny);
}

TEST(Seed, SettingIsADecimalUnsigned64BitInteger)
{
    struct Case {
        const char* setting;
        bool valid;
        std::uint64_t seed;
    };
    // Blanks around the number are accepted, blanks inside it are not, nor are signs, exponents or
    // a hex prefix. The two longest neighbours are 2^64 - 1, the last value that fits, and 2^64,
    // which must be refused and not wrap to 0.
    const Case table[] = {
        {"42", true, 42},
        {" 7 ", true, 7},
        {"0", true, 0},
        {"18446744073709551615", true, std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551616", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"12 34", false, 0},
        {"seed", false, 0},
    };
    for (const Case& c : table) {
        // A value that no valid case uses, so the checks below can tell that a refused setting
        // left the seed as it was.
        std::uint64_t seed = 12345;
        EXPECT_EQ(ising::seedFromSetting(c.setting, seed), c.valid) << '"' << c.setting << '"';
        if (c.valid)
            EXPECT_EQ(seed, c.seed) << c.setting;
        else
            EXPECT_EQ(seed, 12345u) << c.setting;
    }
    std::uint64_t seed = 0;
    // A null setting is refused like malformed text.
    EXPECT_FALSE(ising::seedFromSetting(nullptr, seed));
}

TEST(Seed, ClockSeedsDifferByModuleAndByLoad)
{
    // Two objects alive together have different addresses, which here play the part of two loads.
    int here = 0, there = 0;
    const std::uint64_t a = ising::seedFromClock(SamplerModule::quessit, &here);
    const std::uint64_t b = ising::seedFromClock(SamplerModule::brimmow, &here);
    const std::uint64_t c = ising::seedFromClock(SamplerModule::quessit, &there);
    // Has the same arguments as the first call, so only the time between them can make the seeds
    // differ.
    const std::uint64_t d = ising::seedFromClock(SamplerModule::quessit, &here);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);  // the clock moved on
}

}  // namespace
