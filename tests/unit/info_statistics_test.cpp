// isinginfo's enumeration against a brute force in long double (every
// statistic, the Fisher matrix included), against the closed forms of a
// model whose couplings are all equal, and bit for bit across thread counts.
#include "info_statistics.h"

#include "brute_force.h"
#include "double_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using ising::InfoRequest;
using ising::InfoResults;
using ising::CallOutcome;

// r holds raw pointers into the vectors beside it. Returning a run by value keeps them valid,
// because moving a vector keeps its buffer; a copied run would still point into the run it came
// from.
struct InfoRun {
    InfoResults r;
    std::vector<double> heat, synchrony, triplets, fisher;
};

// The cast comes first so that the product is formed in std::size_t and not in int. Four spins
// give 4 * 3 * 2 / 6 = 4 triplets.
std::size_t tripletCount(int n) { return n < 3 ? 0 : static_cast<std::size_t>(n) * (n - 1) * (n - 2) / 6; }

InfoRun runInfo(const bruteforce::Model& m, const std::vector<double>& T, bool moments, int threads = 1,
                ising::CallControl* control = nullptr)
{
    // P counts the n(n - 1)/2 pairs and the n single spins together: 4 spins give 6 + 4 = 10, so
    // the Fisher matrix has 100 entries.
    const std::size_t n = static_cast<std::size_t>(m.n), P = n * (n + 1) / 2;
    InfoRun run;
    // The buffers start at -1, which no variance or probability can equal, so an entry of heat or
    // synchrony that the call leaves unwritten fails its comparison.
    run.heat.assign(T.size(), -1);
    run.synchrony.assign(n + 1, -1);
    run.triplets.assign(tripletCount(m.n), -1);
    run.fisher.assign(P * P, -1);
    run.r.heatCapacity = run.heat.data();
    run.r.synchrony = run.synchrony.data();
    // The null pointers go with the request flags set below: without moments, neither the triplets
    // nor the Fisher matrix is asked for or given a place.
    run.r.triplets = moments ? run.triplets.data() : nullptr;
    run.r.fisher = moments ? run.fisher.data() : nullptr;
    InfoRequest request;
    request.temperatures = T.data();
    request.temperatureCount = T.size();
    request.triplets = request.fisher = moments;
    const CallOutcome status = ising::modelInfo({m.n, m.W.data(), m.b.data()}, request, run.r, {threads, control});
    // A control is passed only by the test that has already asked for a stop, so its presence
    // decides which outcome is expected. This is EXPECT and not ASSERT because ASSERT needs a
    // function returning void.
    EXPECT_EQ(status, control ? CallOutcome::stopped : CallOutcome::done);
    return run;
}

// The statistics of every state, in long double.
struct Reference {
    long double logZ = 0, entropy = 0, mean = 0;
    std::vector<long double> heat, synchrony, triplets, fisher;
};

// Walks all 2^n states and keeps their spins and scores, since each later statistic is another
// weighted sum over the same states. Time and memory double with each spin, which limits n to
// small models.
Reference reference(const bruteforce::Model& m, const std::vector<double>& T)
{
    const int n = m.n;
    const std::size_t states = std::size_t{1} << n;
    const bruteforce::Exact exact = bruteforce::solve(m);
    Reference ref;
    ref.logZ = exact.logZ;
    ref.synchrony.assign(static_cast<std::size_t>(n) + 1, 0);
    std::vector<std::vector<std::int32_t>> S;
    std::vector<long double> E;
    for (std::size_t k = 0; k < states; ++k) {
        S.push_back(bruteforce::stateOfIndex(k, n));
        E.push_back(bruteforce::energy(m, S.back()));
        const long double p = exact.table[k];
        ref.mean += p * E.back();
        ref.entropy -= p * std::log(p);
        int up = 0;
        for (std::int32_t s : S.back())
            up += s > 0;
        // The bin is the number of spins at +1, so three spins with two up add their probability
        // to entry 2 of 4.
        ref.synchrony[static_cast<std::size_t>(up)] += p;
    }
    for (double t : T) {
        long double z = 0, first = 0, second = 0;
        for (std::size_t k = 0; k < states; ++k) {
            // Shifting by the score of state 0 multiplies every weight by the same factor, which
            // cancels in the ratios below and keeps the exponents small.
            const long double w = std::exp((E[k] - E[0]) / t);
            z += w;
            first += w * E[k];
            second += w * E[k] * E[k];
        }
        // The variance of the score under weights exp(E / t), divided by t squared; at t = 1 it is
        // the plain variance.
        ref.heat.push_back((second / z - (first / z) * (first / z)) / (t * t));
    }
    // Triplets run with i < j < k and the last index fastest: four spins give 012, 013, 023, 123.
    // Below three spins nothing is pushed, in step with tripletCount.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                long double t = 0;
                for (std::size_t x = 0; x < states; ++x)
                    t += exact.table[x] * S[x][i] * S[x][j] * S[x][k];
                ref.triplets.push_back(t);
            }
    // The statistics in the Fisher order: s_j s_k for the pairs of the
    // upper triangle column by column, then s_j.
    std::vector<std::vector<long double>> phi(states);
    // Three spins give the order s0s1, s0s2, s1s2, s0, s1, s2.
    for (std::size_t x = 0; x < states; ++x) {
        for (int k = 1; k < n; ++k)
            for (int j = 0; j < k; ++j)
                phi[x].push_back(S[x][j] * S[x][k]);
        for (int j = 0; j < n; ++j)
            phi[x].push_back(S[x][j]);
    }
    const std::size_t P = phi[0].size();
    std::vector<long double> mean(P, 0);
    // The means need a full pass of their own before the covariance, whose products are centred on
    // them.
    for (std::size_t x = 0; x < states; ++x)
        for (std::size_t u = 0; u < P; ++u)
            mean[u] += exact.table[x] * phi[x][u];
    ref.fisher.assign(P * P, 0);
    for (std::size_t x = 0; x < states; ++x)
        for (std::size_t v = 0; v < P; ++v)
            for (std::size_t u = 0; u < P; ++u)
                ref.fisher[u + v * P] += exact.table[x] * (phi[x][u] - mean[u]) * (phi[x][v] - mean[v]);
    return ref;
}

template <class A, class B>
void expectNear(const A& got, const B& want, double tolerance, const char* what)
{
    // Stops the loop from indexing past the shorter vector. ASSERT leaves only this helper, so the
    // calling test goes on with its other statistics.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], static_cast<double>(want[i]), tolerance) << what << " " << i;
}

TEST(ModelInfo, EveryStatisticMatchesTheBruteForce)
{
    const std::vector<double> T = {0.7, 1.0, 3.0};
    // Up to 14 spins: blocks of 2^12 states, then several blocks.
    for (int n : {0, 1, 2, 3, 4, 7, 13}) {
        const bruteforce::Model m = bruteforce::randomModel(n, 0.6, 40u + static_cast<unsigned>(n));
        const InfoRun run = runInfo(m, T, true);
        const Reference ref = reference(m, T);
        // Scores add up about n^2 terms, so their tolerance grows with n: 1e-12 for no spins,
        // 1.7e-10 for 13. Probabilities and moments of +-1 spins are at most 1 in size and keep
        // fixed tolerances.
        const double tol = 1e-12 * (1 + n * n);
        EXPECT_NEAR(run.r.logZ, static_cast<double>(ref.logZ), tol) << n;
        EXPECT_NEAR(run.r.entropy, static_cast<double>(ref.entropy), tol) << n;
        EXPECT_NEAR(run.r.meanScore, static_cast<double>(ref.mean), tol) << n;
        expectNear(run.heat, ref.heat, tol, "heat capacity");
        expectNear(run.synchrony, ref.synchrony, 1e-14, "synchrony");
        expectNear(run.triplets, ref.triplets, 1e-13, "triplets");
        expectNear(run.fisher, ref.fisher, 1e-13, "fisher");
    }
}

// All couplings J and all biases h: the score depends on m = 2K - n alone,
// E(K) = J/2 (m^2 - n) + h m, and each statistic is a sum over K with
// binomial weights.
TEST(ModelInfo, EqualCouplingsMatchTheirSumsOverK)
{
    const int n = 22;
    const double J = 0.15, h = -0.05;
    bruteforce::Model m{n, std::vector<double>(n * n, J), std::vector<double>(n, h)};
    // A step of n + 1 walks the diagonal, which must be zero because the closed form counts no
    // spin paired with itself.
    for (int j = 0; j < n; ++j)
        m.W[static_cast<std::size_t>(j) * (n + 1)] = 0;
    const std::vector<double> T = {0.5, 1.0};
    const InfoRun run = runInfo(m, T, true, 4);
    std::vector<long double> logWeight(n + 1), E(n + 1);
    long double largest = -1e300L;
    for (int K = 0; K <= n; ++K) {
        const long double mag = 2.0L * K - n;
        // m^2 - n is the sum of s_i s_j over ordered pairs, and the half counts each pair once.
        // With all 22 spins up it is 484 - 22 = 462, giving 34.65 - 1.1 = 33.55.
        E[K] = J / 2 * (mag * mag - n) + h * mag;
        // The lgamma terms are the log of the binomial coefficient, the number of states with K
        // spins up.
        logWeight[K] = std::lgamma(n + 1.0L) - std::lgamma(K + 1.0L) - std::lgamma(n - K + 1.0L) + E[K];
        largest = std::max(largest, logWeight[K]);
    }
    long double z = 0;
    // Taking out the largest exponent makes the biggest term exactly 1, so the sum cannot
    // overflow.
    for (int K = 0; K <= n; ++K)
        z += std::exp(logWeight[K] - largest);
    const long double logZ = largest + std::log(z);
    long double mean = 0, second = 0, triplet = 0;
    for (int K = 0; K <= n; ++K) {
        const long double p = std::exp(logWeight[K] - logZ), mag = 2.0L * K - n;
        EXPECT_NEAR(run.synchrony[K], static_cast<double>(p), 1e-13) << K;
        mean += p * E[K];
        second += p * E[K] * E[K];
        // The numerator is the sum of s_i s_j s_k over ordered triples of distinct spins, the
        // divisor their number. For m = 22 it is 10648 - 64 * 22 = 9240 = 22 * 21 * 20, so the
        // mean product is 1, as it must be with all spins up.
        triplet += p * (mag * mag * mag - (3.0L * n - 2) * mag) / (1.0L * n * (n - 1) * (n - 2));
    }
    EXPECT_NEAR(run.r.logZ, static_cast<double>(logZ), 1e-12);
    EXPECT_NEAR(run.r.meanScore, static_cast<double>(mean), 1e-11);
    // Since log p = E - logZ for each state, the entropy is logZ minus the mean score.
    EXPECT_NEAR(run.r.entropy, static_cast<double>(logZ - mean), 1e-11);
    // Entry 1 belongs to T = 1, where the division by t squared drops out.
    EXPECT_NEAR(run.heat[1], static_cast<double>(second - mean * mean), 1e-10);
    // Equal couplings and biases make the spins interchangeable, so all 1540 triplets share one
    // value.
    for (double t : run.triplets)
        EXPECT_NEAR(t, static_cast<double>(triplet), 1e-13);
}

TEST(ModelInfo, TheSameBitsOnEveryThreadCount)
{
    const bruteforce::Model m = bruteforce::randomModel(18, 0.3, 7u);
    const std::vector<double> T = {0.8, 2.0};
    // One thread sets the yardstick. Floating-point sums change with the order of their additions,
    // so equality without a tolerance holds only if that order does not depend on the team size.
    const InfoRun one = runInfo(m, T, true, 1);
    for (int threads : {2, 3, 8}) {
        const InfoRun many = runInfo(m, T, true, threads);
        EXPECT_TRUE(doublebits::sameDouble(many.r.logZ, one.r.logZ)) << threads;
        EXPECT_TRUE(doublebits::sameDouble(many.r.entropy, one.r.entropy)) << threads;
        EXPECT_EQ(many.heat, one.heat) << threads;
        EXPECT_EQ(many.synchrony, one.synchrony) << threads;
        EXPECT_EQ(many.triplets, one.triplets) << threads;
        EXPECT_EQ(many.fisher, one.fisher) << threads;
    }
}

// Scores of thousands: every weight against a bound would underflow, and
// the sums relative to the largest score met stay exact.
TEST(ModelInfo, StrongModelsKeepFiniteResults)
{
    const bruteforce::Model m = bruteforce::randomModel(10, 300.0, 3u);
    const InfoRun run = runInfo(m, {1.0}, false);
    const Reference ref = reference(m, {1.0});
    // logZ is as large as the scores here, so its tolerance is relative; the entropy stays small
    // and keeps an absolute one.
    EXPECT_NEAR(run.r.logZ, static_cast<double>(ref.logZ), 1e-9 * std::fabs(static_cast<double>(ref.logZ)));
    EXPECT_NEAR(run.r.entropy, static_cast<double>(ref.entropy), 1e-9);
    expectNear(run.synchrony, ref.synchrony, 1e-12, "synchrony");
}

TEST(ModelInfo, AStoppedCallSaysSo)
{
    const bruteforce::Model m = bruteforce::randomModel(16, 0.3, 9u);
    ising::CallControl control;
    // The stop is asked for before the call starts, so the outcome does not hang on timing. The
    // check itself sits in runInfo.
    control.requestStop();
    runInfo(m, {1.0}, false, 2, &control);
}

}  // namespace
