// The split's statistics against every state summed in long double: log Z,
// the score's mean and variance, P(K); over coupling kinds and scales, group
// shapes (empty groups too), rescued entries, slabs and team sizes.
#include "double_bits.h"
#include "split_models.h"
#include "split_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using ising::CallOutcome;
using ising::SplitGroups;
using ising::SplitOptions;

using split_models::Kind;
using split_models::makeModel;
using split_models::Model;

// Reference values for one model: the mean and variance are those of the score under the model's
// distribution, and synchrony[k] is the probability that exactly k spins are up, for k = 0 .. n.
struct Exact {
    long double logZ = 0, mean = 0, variance = 0;
    std::vector<long double> synchrony;
};

// Every state's score in full, then the sums in two passes.
Exact bruteForce(const Model& m)
{
    // Keeps all 2^n scores in memory, so it suits only small n. For n = 0 there is one empty state
    // with score 0, giving logZ = 0, no variance and P(0) = 1.
    const std::size_t n = static_cast<std::size_t>(m.n), count = std::size_t{1} << n;
    std::vector<long double> E(count);
    std::vector<int> up(count);
    long double top = -INFINITY;
    for (std::size_t i = 0; i < count; ++i) {
        long double e = 0;
        int k = 0;
        for (std::size_t j = 0; j < n; ++j) {
            // Spin 0 is the highest bit of the state's index: for n = 3, i = 4 is binary 100, so
            // spin 0 is up, the other two are down and k is 1.
            const int sj = ((i >> (n - 1 - j)) & 1u) ? 1 : -1;
            k += sj > 0;
            e += m.b[j] * sj;
            // Runs over ordered pairs, so W_jl and W_lj each add their half and an asymmetric W
            // needs no preparation. The diagonal adds 0.5 W_jj in every state.
            for (std::size_t l = 0; l < n; ++l)
                e += 0.5L * m.W[j + l * n] * sj * (((i >> (n - 1 - l)) & 1u) ? 1 : -1);
        }
        E[i] = e;
        up[i] = k;
        // The largest score must be known before any weight is formed. Every weight is then at
        // most 1 and the best state has weight 1, so mass is at least 1 and can be divided by.
        top = std::fmax(top, e);
    }
    Exact x;
    x.synchrony.assign(n + 1, 0);
    long double mass = 0, first = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const long double w = std::exp(E[i] - top);
        mass += w;
        first += w * E[i];
        x.synchrony[static_cast<std::size_t>(up[i])] += w;
    }
    // Only logZ needs top added back; it cancels in the mean, the variance and the probabilities.
    x.logZ = top + std::log(mass);
    x.mean = first / mass;
    // A second pass, because the deviations need the finished mean. Subtracting the squared mean
    // from the mean square would cancel digits: with scores near 10000 and a variance of 1, about
    // eight of them.
    for (std::size_t i = 0; i < count; ++i)
        x.variance += std::exp(E[i] - top) * (E[i] - x.mean) * (E[i] - x.mean) / mass;
    for (long double& p : x.synchrony)
        p /= mass;
    return x;
}

// stats.synchrony points into the synchrony vector beside it, which owns the storage; the tests
// read the vector.
struct StatisticsRun {
    CallOutcome status;
    ising::SplitStatistics stats;
    std::vector<double> synchrony;
};

StatisticsRun runStatistics(const Model& m, const SplitGroups& groups, int threads = 1, std::size_t slabRows = 0,
                  bool everyCall = false)
{
    // There are n + 1 counts, from no spin up to all of them. The fill of -1 is no probability, so
    // an entry the call left unwritten fails the comparison.
    StatisticsRun r{CallOutcome::done, {}, std::vector<double>(static_cast<std::size_t>(m.n) + 1, -1.0)};
    SplitOptions o;
    o.groups = groups;
    o.call.threads = threads;
    o.call.splitEveryCall = everyCall;
    o.slabRows = slabRows;
    // Set once r holds its vector, since the call writes P(K) through this pointer.
    r.stats.synchrony = r.synchrony.data();
    r.status = ising::splitStatistics(m.view(), o, r.stats);
    return r;
}

// Rounding of the scores, which grow with the couplings, bounds each result.
void expectClose(const StatisticsRun& r, const Exact& x, const std::string& what)
{
    ASSERT_EQ(r.status, CallOutcome::done) << what;
    const double logZ = static_cast<double>(x.logZ), mean = static_cast<double>(x.mean);
    const double variance = static_cast<double>(x.variance);
    EXPECT_LE(std::fabs(r.stats.logZ - logZ), 1e-12 * std::fmax(1.0, std::fabs(logZ))) << what << " logZ";
    // The mean is scaled by logZ, as the two differ by the entropy, which is at most n log 2.
    EXPECT_LE(std::fabs(r.stats.meanScore - mean), 1e-12 * std::fmax(1.0, std::fabs(logZ))) << what << " mean";
    // Grows with both the scores and the variance: logZ = 2000 and a variance of 50 allow 1e-7.
    EXPECT_LE(std::fabs(r.stats.scoreVariance - variance), 1e-12 * std::fmax(1.0, std::fabs(logZ)) * std::fmax(1.0, variance))
        << what << " variance " << r.stats.scoreVariance << " against " << variance;
    for (std::size_t k = 0; k < r.synchrony.size(); ++k)
        EXPECT_LE(std::fabs(r.synchrony[k] - static_cast<double>(x.synchrony[k])), 1e-12) << what << " P(K) " << k;
}

std::string describe(const Model& m, const SplitGroups& g, double scale)
{
    return "n=" + std::to_string(m.n) + " scale " + std::to_string(scale) + " groups " + std::to_string(g.size[0]) +
           "," + std::to_string(g.size[1]) + "," + std::to_string(g.size[2]);
}

const Kind kinds[] = {Kind::ferro, Kind::frustrated, Kind::random};

// Covers 216 models, each with its own seed. The sizes include n = 0, 1 and 2, too few spins to
// fill three groups.
TEST(SplitStatistics, MatchesBruteForceOverTheTableOfModels)
{
    unsigned seed = 1;
    for (int n : {0, 1, 2, 3, 5, 7, 10, 12})
        for (Kind kind : kinds)
            for (double scale : {0.01, 1.0, 100.0})
                for (double field : {0.0, 1.0, 100.0}) {
                    const Model m = makeModel(n, kind, scale, field, seed++);
                    const SplitGroups g = ising::defaultSplitGroups(n);
                    expectClose(runStatistics(m, g), bruteForce(m), describe(m, g, scale));
                }
}

// Uneven and empty groups in each role of the product.
TEST(SplitStatistics, MatchesBruteForceAtUnevenGroups)
{
    const SplitGroups shapes[] = {{{0, 0, 7}}, {{7, 0, 0}}, {{0, 7, 0}}, {{1, 5, 2}}, {{6, 1, 1}}, {{2, 2, 5}}};
    unsigned seed = 100;
    for (const SplitGroups& g : shapes)
        for (Kind kind : kinds)
            for (double scale : {0.3, 30.0}) {
                const Model m = makeModel(g.size[0] + g.size[1] + g.size[2], kind, scale, 1.0, seed++);
                expectClose(runStatistics(m, g), bruteForce(m), describe(m, g, scale));
            }
}

// Strong couplings lose the product's range where Z is: the rescued
// entries carry their counts and moments.
TEST(SplitStatistics, RescuedEntriesKeepTheirCountsAndMoments)
{
    // Several seeds, each of which must really rescue something; otherwise the comparison would
    // say nothing about the rescued entries.
    for (unsigned seed : {5u, 6u, 7u}) {
        const Model m = makeModel(12, Kind::random, 300.0, 100.0, seed);
        const StatisticsRun r = runStatistics(m, ising::defaultSplitGroups(12));
        expectClose(r, bruteForce(m), "scale 300 seed " + std::to_string(seed));
        EXPECT_GT(r.stats.rescued, 0);
    }
    EXPECT_EQ(runStatistics(makeModel(12, Kind::random, 1.0, 1.0, 5), ising::defaultSplitGroups(12)).stats.rescued, 0);
}

// The one-thread run must match the brute force, and the team runs must then match it bit for bit
// at the same slab size. Different slab sizes are not compared with each other.
TEST(SplitStatistics, SlabsAndThreadsChangeNoBit)
{
    const SplitGroups g = ising::defaultSplitGroups(11);
    for (double scale : {0.5, 300.0}) {
        const Model m = makeModel(11, Kind::random, scale, 1.0, 9);
        const Exact x = bruteForce(m);
        for (std::size_t rows : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
            const StatisticsRun whole = runStatistics(m, g, 1, rows);
            expectClose(whole, x, "slab rows " + std::to_string(rows));
            for (int threads : {2, 5, 16}) {
                const StatisticsRun r = runStatistics(m, g, threads, rows, true);
                const std::string what = std::to_string(threads) + " threads, slab rows " + std::to_string(rows);
                EXPECT_TRUE(doublebits::sameDouble(r.stats.logZ, whole.stats.logZ)) << what;
                EXPECT_TRUE(doublebits::sameDouble(r.stats.meanScore, whole.stats.meanScore)) << what;
                EXPECT_TRUE(doublebits::sameDouble(r.stats.scoreVariance, whole.stats.scoreVariance)) << what;
                for (std::size_t k = 0; k < r.synchrony.size(); ++k)
                    EXPECT_TRUE(doublebits::sameDouble(r.synchrony[k], whole.synchrony[k])) << what << " P(K) " << k;
            }
        }
    }
}

// The two halves are independent: a model with an infinite coupling, then a finite one whose call
// is told to stop before it begins.
TEST(SplitStatistics, NonFiniteModelGivesNaNAndAStopEndsTheCall)
{
    Model m = makeModel(6, Kind::random, 1.0, 1.0, 3);
    // At n = 6 index 7 is row 1, column 1, a diagonal entry, so the infinity enters the score of
    // every state whatever its spins.
    m.W[7] = INFINITY;
    const StatisticsRun r = runStatistics(m, ising::defaultSplitGroups(6));
    // The buffer was filled with -1, so a NaN at K = 3 shows that the call wrote it.
    EXPECT_TRUE(std::isnan(r.stats.logZ) && std::isnan(r.stats.scoreVariance) && std::isnan(r.synchrony[3]));

    const Model big = makeModel(12, Kind::random, 1.0, 1.0, 2);
    ising::CallControl control;
    control.requestStop();
    SplitOptions o;
    o.groups = ising::defaultSplitGroups(12);
    o.call.control = &control;
    // No synchrony buffer is attached here, and only the outcome is checked.
    ising::SplitStatistics stats;
    EXPECT_EQ(ising::splitStatistics(big.view(), o, stats), CallOutcome::stopped);
}

}  // namespace

namespace {

// The held factors (three of 2^13 x 2^13 at n = 40) and a slab of the
// split's budget.
TEST(SplitStatistics, PeakMemoryAtFortySpinsStaysNearTwoGibibytes)
{
    // 2^30 as a double, so that it can be scaled by fractions such as 2.1 and 0.9.
    const double gibibyte = 1073741824.0;
    EXPECT_LT(ising::splitStatisticsBytes(ising::defaultSplitGroups(40), 16), 2.1 * gibibyte);
    EXPECT_LT(ising::splitStatisticsBytes(ising::defaultSplitGroups(36), 16), 0.9 * gibibyte);
}

}  // namespace
