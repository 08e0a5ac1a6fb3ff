// isingsample's host-free code: Gibbs chains that return their states on
// every kernel, width and thread count against the plain chains, bit for
// bit; their tie to brimmow's chains; and exact draws, whose guided search
// must find what a plain binary search finds and whose every row must be
// the documented draw of its stream.
#include "exact_draws.h"
#include "gibbs_couplings.h"
#include "gibbs_kernels.h"
#include "gibbs_sampler.h"
#include "gibbs_states.h"

#include "exact_log_partition.h"
#include "sampler_stream.h"
#include "special_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using ising::IsingModel;
using ising::SimdTarget;
using ising::StartRows;
using ising::StateRows;

namespace {

struct Model {
    int n;
    std::vector<double> W, b, P1;
};

// Gaussian couplings of `scale` (asymmetric, with a diagonal), with a NaN
// or an infinity now and then when `special`.
Model makeModel(int n, double scale, bool special, unsigned seed)
{
    specialvalues::Rng rng(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    Model m{n, std::vector<double>(static_cast<std::size_t>(n * n)), std::vector<double>(static_cast<std::size_t>(n)),
            std::vector<double>(static_cast<std::size_t>(n))};
    specialvalues::drawEachElement(m.W, m.b, [&](double& x) {
        x = scale * normal(rng);
        if (special)
            x = specialvalues::nanOrInfinityAtRate(x, 0.05, rng);
    });
    for (double& p : m.P1)
        p = 0.1 + 0.8 * specialvalues::unit(rng);
    return m;
}

std::vector<int> threadCounts()
{
    std::vector<int> counts = {1, 2, 3};
    if (ising::usableCpuCount() > 3)
        counts.push_back(ising::usableCpuCount());
    return counts;
}

ising::CallStreams streamsOf(unsigned seed)
{
    return {0x2545f4914f6cdd1du * (seed + 1u), ising::SamplerModule::isingsample, seed};
}

// Rows of +-1 from a generator, as the states chains start from.
std::vector<double> randomStates(std::size_t rows, int n, unsigned seed)
{
    specialvalues::Rng rng(seed);
    std::vector<double> s(rows * static_cast<std::size_t>(n));
    for (double& x : s)
        x = specialvalues::unit(rng) < 0.5 ? -1.0 : 1.0;
    return s;
}

std::vector<double> plainStates(const Model& m, const StartRows* start, std::int32_t N, std::int32_t sweeps,
                                const ising::CallStreams& streams)
{
    std::vector<double> out(static_cast<std::size_t>(N) * static_cast<std::size_t>(m.n), 7.0);
    std::vector<std::int32_t> spins(static_cast<std::size_t>(m.n) + 1);
    EXPECT_TRUE(ising::gibbsStatesPlain({m.n, m.W.data(), m.b.data()}, m.P1.data(), start, N, sweeps, streams,
                                        spins.data(), {static_cast<std::size_t>(N), out.data(), nullptr}));
    return out;
}

void expectFastStatesMatchPlain(const Model& m, bool fromStart, std::int32_t N, std::int32_t sweeps, unsigned seed)
{
    const ising::CallStreams streams = streamsOf(seed);
    const std::size_t rows = static_cast<std::size_t>(N);
    const std::vector<double> initial = randomStates(rows, m.n, seed);
    std::vector<std::int8_t> initialBytes(initial.begin(), initial.end());
    // Doubles start the plain chains, int8 the fast ones: both must read alike.
    const StartRows startDoubles{rows, initial.data(), nullptr}, startBytes{rows, nullptr, initialBytes.data()};
    const std::vector<double> plain = plainStates(m, fromStart ? &startDoubles : nullptr, N, sweeps, streams);
    const IsingModel model{m.n, m.W.data(), m.b.data()};
    std::vector<std::int32_t> spins(static_cast<std::size_t>(m.n) + 1);
    const std::string what = "n = " + std::to_string(m.n) + ", N = " + std::to_string(N) + ", sweeps " +
                             std::to_string(sweeps) + (fromStart ? ", from Start" : ", from P1");
    for (SimdTarget target : ising::allSimdTargets) {
        if (!ising::gibbsKernelsFor(target))
            continue;
        for (int threads : threadCounts()) {
            std::vector<std::int8_t> fast(plain.size(), 0);
            const ising::SamplerRun run{streams, {threads, nullptr, true}};
            EXPECT_TRUE(ising::gibbsStatesOn(target, model, m.P1.data(), fromStart ? &startBytes : nullptr, N, sweeps,
                                             run, spins.data(), {rows, nullptr, fast.data()}));
            EXPECT_EQ(std::vector<double>(fast.begin(), fast.end()), plain)
                << what << ", kernel " << ising::simdTargetName(target) << ", " << threads << " threads";
        }
    }
}

TEST(GibbsStates, EveryKernelWidthAndThreadCountGivesThePlainChains)
{
    // Chain counts that reach every group width (4 .. 32 lanes) and ragged
    // last groups; models with NaN and infinities among the couplings.
    const std::int32_t counts[] = {1, 5, 33, 130, 301};
    int i = 0;
    for (int n : {1, 2, 7, 20, 33})
        for (bool special : {false, true}) {
            const unsigned seed = 40u * static_cast<unsigned>(n) + static_cast<unsigned>(i);
            const Model m = makeModel(n, special ? 3.0 : 0.7, special, seed);
            expectFastStatesMatchPlain(m, i % 2 == 0, counts[i % 5], 1 + i % 4, seed);
            expectFastStatesMatchPlain(m, i % 2 != 0, counts[(i + 2) % 5], 3, seed + 1u);
            ++i;
        }
}

// Without a start, chain c is brimmow's chain c: its final states, counted
// as brimmow counts them, give brimmow's moments bit for bit.
TEST(GibbsStates, FromP1TheyAreBrimmowsChains)
{
    const Model m = makeModel(9, 0.8, false, 5u);
    const std::int32_t N = 77, sweeps = 4;
    const ising::CallStreams streams{123u, ising::SamplerModule::brimmow, 3u};
    const std::vector<double> states = plainStates(m, nullptr, N, sweeps, streams);
    const std::size_t n = static_cast<std::size_t>(m.n);
    std::vector<double> DW(n * n), Db(n), brimmowDW(n * n), brimmowDb(n);
    std::vector<std::int32_t> s(n);
    for (std::size_t r = 0; r < static_cast<std::size_t>(N); ++r) {
        for (std::size_t j = 0; j < n; ++j)
            s[j] = static_cast<std::int32_t>(states[r + j * static_cast<std::size_t>(N)]);
        ising::addRawMoments({m.n, DW.data(), Db.data()}, s.data());
    }
    ising::normaliseMoments({m.n, DW.data(), Db.data()}, 2.0 * N, N);
    ASSERT_TRUE(ising::gibbsSamplePlain({m.n, m.W.data(), m.b.data()}, m.P1.data(), N, sweeps, streams, s.data(),
                                        {m.n, brimmowDW.data(), brimmowDb.data()}));
    EXPECT_EQ(DW, brimmowDW);
    EXPECT_EQ(Db, brimmowDb);
}

TEST(GibbsStates, NoSweepReturnsTheStartAndTheCouplingsAreTheSymmetricPart)
{
    const Model m = makeModel(6, 1.0, false, 8u);
    const std::vector<double> start = randomStates(40, m.n, 9u);
    const StartRows rows{40, start.data(), nullptr};
    EXPECT_EQ(plainStates(m, &rows, 40, 0, streamsOf(1u)), start);

    std::vector<double> A(m.W.size());
    ising::symmetricCouplings(m.W.data(), m.n, A.data());
    for (int k = 0; k < m.n; ++k)
        for (int l = 0; l < m.n; ++l) {
            const double expected = l == k ? 0.0 : (m.W[l + k * 6] + m.W[k + l * 6]) / 2;
            EXPECT_EQ(A[static_cast<std::size_t>(l + k * 6)], expected) << l << ", " << k;
        }
}

// The mean of two couplings as exactly as a double holds it, in both
// orders: the halved sum where the sum is finite (subnormals keep the bit
// a halving of each would lose), each halved where only the sum overflows.
TEST(GibbsStates, TheSymmetricPartIsTheRoundedMeanOfAnyTwoCouplings)
{
    const double big = std::numeric_limits<double>::max(), tiny = std::numeric_limits<double>::denorm_min();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double a, b, mean;
    } cases[] = {
        {1.5, -0.25, 0.625},
        {tiny, 0.0, 0.0},   // the rounded mean: tiny / 2 ties to even
        {tiny, 2 * tiny, 2 * tiny},  // 1.5 tiny ties to 2 tiny; each halved gives 0 + tiny
        {big, big, big},
        {big, 0.5 * big, 0.75 * big},
        {-big, -big, -big},
        {big, -big, 0.0},
        {inf, -big, inf},
        {-inf, big, -inf},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ising::symmetricCoupling(c.a, c.b), c.mean) << c.a << ", " << c.b;
        EXPECT_EQ(ising::symmetricCoupling(c.b, c.a), c.mean) << c.b << ", " << c.a;
    }
    EXPECT_TRUE(std::isnan(ising::symmetricCoupling(inf, -inf)));
}

// ---------------------------------------------------------------- exact

std::vector<double> runningSums(const Model& m, std::vector<std::uint32_t>& guide)
{
    const std::size_t count = std::size_t{1} << m.n;
    std::vector<double> sums(count);
    guide.assign(count, 0);
    std::vector<std::int32_t> spins(static_cast<std::size_t>(m.n) + 1);
    ising::exactLogPartition({m.n, m.W.data(), m.b.data()}, spins.data(), sums.data(), nullptr);
    ising::prepareExactDraws(m.n, sums.data(), guide.data());
    return sums;
}

// Every bucket's first and last u, its neighbours, and random u: the guided
// search finds the plain search's state, and never one of probability 0.
TEST(ExactDraws, TheGuidedSearchFindsThePlainSearchsStateAndNoImpossibleOne)
{
    std::mt19937_64 rng(3);
    // Weak, strong (most states weigh 0 next to the largest) and rescued
    // (every shifted weight underflows) models.
    for (double scale : {0.3, 40.0, 400.0})
        for (int n : {0, 1, 3, 8, 12}) {
            const Model m = makeModel(n, scale, false, static_cast<unsigned>(n) + 17u);
            std::vector<std::uint32_t> guide;
            const std::vector<double> sums = runningSums(m, guide);
            const std::uint64_t last = (std::uint64_t{1} << 53) - 1;
            std::vector<std::uint64_t> units = {0, last, last - 1};
            const int shift = 53 - n;
            for (std::uint64_t k = 0; k < (std::uint64_t{1} << n); ++k)
                for (std::uint64_t edge : {k << shift, (k << shift) + 1, ((k + 1) << shift) - 1})
                    units.push_back(edge);
            for (int r = 0; r < 4000; ++r)
                units.push_back(rng() >> 11);
            for (std::uint64_t u : units) {
                const std::uint32_t state = ising::drawnState(n, sums.data(), guide.data(), u);
                ASSERT_EQ(state, ising::drawnStatePlain(n, sums.data(), u)) << "n = " << n << ", u bits " << u;
                const double below = state > 0 ? sums[state - 1] : 0.0;
                ASSERT_GT(sums[state], below) << "a state of probability 0, n = " << n << ", scale " << scale;
            }
        }
}

// Row i of the result is the state of stream i's first two words, decoded
// with spin 0 the most significant digit, on every thread count and class.
TEST(ExactDraws, EveryRowIsTheDrawOfItsStreamOnEveryThreadCount)
{
    const Model m = makeModel(7, 0.5, false, 4u);
    const std::int32_t N = 5000;  // a few blocks of draws and a ragged last one
    const ising::CallStreams streams = streamsOf(6u);
    std::vector<std::uint32_t> guide;
    const std::vector<double> sums = runningSums(m, guide);
    const std::size_t rows = static_cast<std::size_t>(N);
    std::vector<double> expected(rows * 7);
    for (std::size_t i = 0; i < rows; ++i) {
        const ising::PhiloxWords w = ising::streamBlock(streams, static_cast<std::uint32_t>(i), 0);
        const std::uint32_t state = ising::drawnStatePlain(7, sums.data(), ising::unitBitsFromWords(w.w[0], w.w[1]));
        for (std::size_t j = 0; j < 7; ++j)
            expected[i + j * rows] = (state >> (6 - j)) & 1u ? 1.0 : -1.0;
    }
    std::vector<char> scratch(ising::exactDrawScratchBytes(7) + sizeof(double));
    std::vector<std::int32_t> spins(8);
    for (int threads : threadCounts())
        for (bool bytes : {false, true}) {
            std::vector<double> doubles(bytes ? 0 : rows * 7);
            std::vector<std::int8_t> small(bytes ? rows * 7 : 0);
            const ising::SamplerRun run{streams, {threads, nullptr, true}};
            ASSERT_EQ(ising::exactDraws({7, m.W.data(), m.b.data()}, N, run, spins.data(),
                                        ising::exactDrawScratchIn(scratch.data(), 7),
                                        {rows, bytes ? nullptr : doubles.data(), bytes ? small.data() : nullptr}),
                      ising::CallOutcome::done);
            const std::vector<double> got = bytes ? std::vector<double>(small.begin(), small.end()) : doubles;
            EXPECT_EQ(got, expected) << threads << " threads" << (bytes ? ", int8" : "");
        }
}

}  // namespace
