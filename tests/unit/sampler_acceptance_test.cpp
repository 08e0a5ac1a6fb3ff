// The samplers' estimates against the exact values of small models, within
// a few standard errors, on every usable thread; and a stopped call.
//
// The standard errors are exact too, from the model's distribution: for
// brimmow that of independent chains at equilibrium, for quessit the
// self-normalised importance sampler's asymptotic one,
// sum_s p(s)^2 / q(s) (f(s) - E f)^2 / N.  Each estimate must be within
// 5 of its standard errors, and so must the mean of the Db entries (whose
// error a biased generator shifts for every entry alike).
#include "gibbs_sampler.h"
#include "importance_sampler.h"

#include "brute_force.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using bruteforce::Model;

// A model of n = 16 spins, uniform couplings 0.3 / sqrt(n), fields 0.1.
Model uniformModel()
{
    const int n = 16;
    Model m{n, std::vector<double>(n * n, 0.3 / std::sqrt(16.0)), std::vector<double>(n, 0.1)};
    for (int j = 0; j < n; ++j)
        m.W[static_cast<std::size_t>(j + j * n)] = 0.0;
    return m;
}

// Random couplings, asymmetric with a diagonal (quessit's general case).
Model asymmetricModel() { return bruteforce::randomModel(10, 0.4, 17u); }

// The Gibbs sampler's own case: symmetric couplings, zero diagonal.
Model symmetricModel()
{
    Model m = bruteforce::randomModel(10, 0.4, 23u);
    const std::size_t n = static_cast<std::size_t>(m.n);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = 0; k < n; ++k)
            m.W[k + j * n] = k == j ? 0.0 : k < j ? m.W[k + j * n] : m.W[j + k * n];
    return m;
}

// f(s) of each checked estimate: DW(k,j) = s_j s_k / 2 (k != j), Db(j) = s_j,
// and the mean of the s_j.
struct Estimates {
    std::vector<double> value;
    std::vector<std::string> name;
};

template <class F>
void forEachEstimate(int n, F f)
{
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k)
            if (k != j)
                f("DW(" + std::to_string(k) + "," + std::to_string(j) + ")",
                  [=](const std::vector<std::int32_t>& s) { return 0.5L * s[static_cast<std::size_t>(j)] * s[static_cast<std::size_t>(k)]; },
                  static_cast<std::size_t>(k + j * n), false);
    for (int j = 0; j < n; ++j)
        f("Db(" + std::to_string(j) + ")", [=](const std::vector<std::int32_t>& s) { return static_cast<long double>(s[static_cast<std::size_t>(j)]); },
          static_cast<std::size_t>(j), true);
}

// Largest |z| over the estimates and z of the mean of Db, where
// z = (estimate - exact) / standard error, and the variance of each f comes
// from `weight2(p, s)`: p(s) for independent draws from p, p(s)^2 / q(s) for
// importance sampling.
template <class Weight2>
void expectWithinStandardErrors(const Model& m, const std::vector<double>& DW, const std::vector<double>& Db, double N,
                                Weight2 weight2, const std::string& what)
{
    const bruteforce::Exact x = bruteforce::solve(m);
    const int n = m.n;
    const std::size_t states = std::size_t{1} << n;
    std::vector<std::vector<std::int32_t>> all;
    for (std::size_t k = 0; k < states; ++k)
        all.push_back(bruteforce::stateOfIndex(k, n));

    auto variance = [&](auto f, long double mean) {
        long double v = 0;
        for (std::size_t k = 0; k < states; ++k) {
            const long double d = f(all[k]) - mean;
            v += weight2(x.table[k], all[k]) * d * d;
        }
        return v;
    };
    double worst = 0;
    std::string worstName;
    forEachEstimate(n, [&](const std::string& name, auto f, std::size_t i, bool field) {
        const long double exact = field ? x.Db[i] : x.DW[i];
        const double estimate = field ? Db[i] : DW[i];
        const double z = static_cast<double>((estimate - exact) / std::sqrt(variance(f, exact) / N));
        if (std::fabs(z) > std::fabs(worst)) {
            worst = z;
            worstName = name;
        }
    });
    long double meanExact = 0;
    double meanEstimate = 0;
    for (int j = 0; j < n; ++j) {
        meanExact += x.Db[static_cast<std::size_t>(j)] / n;
        meanEstimate += Db[static_cast<std::size_t>(j)] / n;
    }
    auto meanSpin = [n](const std::vector<std::int32_t>& s) {
        long double t = 0;
        for (std::int32_t v : s)
            t += v;
        return t / n;
    };
    const double zMean = static_cast<double>((meanEstimate - meanExact) / std::sqrt(variance(meanSpin, meanExact) / N));
    EXPECT_LT(std::fabs(worst), 5.0) << what << ": " << worstName << " is " << worst << " standard errors off";
    EXPECT_LT(std::fabs(zMean), 5.0) << what << ": the mean of Db is " << zMean << " standard errors off";
    std::printf("%s: largest |z| %.2f (%s), z of mean Db %.2f\n", what.c_str(), std::fabs(worst), worstName.c_str(),
                zMean);
}

const ising::CallStreams acceptanceStreams{20261222, ising::SamplerModule::quessit, 0};

TEST(SamplerAcceptance, BrimmowMatchesTheExactValues)
{
    // The random model has a slowly mixing mode: 50 sweeps from P1 = 1/2
    // leave it visibly out of equilibrium, 300 do not.
    struct Case {
        Model m;
        std::int32_t N, sweeps;
    };
    for (const Case& c : {Case{uniformModel(), 200000, 50}, Case{symmetricModel(), 100000, 300}}) {
        const Model& m = c.m;
        const std::int32_t N = c.N, sweeps = c.sweeps;
        const std::size_t n = static_cast<std::size_t>(m.n);
        std::vector<double> DW(n * n), Db(n);
        std::vector<std::int32_t> spins(n);
        const std::vector<double> P1(n, 0.5);
        ising::CallStreams streams = acceptanceStreams;
        streams.module = ising::SamplerModule::brimmow;
        ASSERT_TRUE(ising::gibbsSample({m.n, m.W.data(), m.b.data()}, P1.data(), N, sweeps,
                                       {streams, ising::usableCpuCount()}, spins.data(), {m.n, DW.data(), Db.data()}));
        expectWithinStandardErrors(m, DW, Db, N, [](long double p, const std::vector<std::int32_t>&) { return p; },
                                   "brimmow, n = " + std::to_string(m.n));
    }
}

TEST(SamplerAcceptance, QuessitMatchesTheExactValues)
{
    const std::int32_t N = 200000;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.25, 0.75);
    for (const Model& m : {uniformModel(), asymmetricModel()}) {
        const std::size_t n = static_cast<std::size_t>(m.n);
        std::vector<double> DW(n * n), Db(n), P1(n);
        for (double& p : P1)
            p = m.n == 16 ? 0.5 : unit(rng);
        std::vector<std::int32_t> spins(n);
        ASSERT_TRUE(ising::importanceSample({m.n, m.W.data(), m.b.data()}, P1.data(), N,
                                            {acceptanceStreams, ising::usableCpuCount()}, spins.data(),
                                            {m.n, DW.data(), Db.data()}));
        auto weight2 = [&](long double p, const std::vector<std::int32_t>& s) {
            long double q = 1;
            for (std::size_t j = 0; j < n; ++j)
                q *= s[j] == 1 ? P1[j] : 1 - P1[j];
            return p * p / q;
        };
        expectWithinStandardErrors(m, DW, Db, N, weight2, "quessit, n = " + std::to_string(m.n));
    }
}

// A host that reports an interrupt at its k-th poll.
std::atomic<int> pollsLeft{0};
bool interruptAfterSomePolls() { return pollsLeft.fetch_sub(1) <= 0; }

TEST(SamplerStop, AnInterruptEndsAHugeCallOnAnyNumberOfThreads)
{
    const Model m = uniformModel();
    const std::size_t n = static_cast<std::size_t>(m.n);
    const std::vector<double> P1(n, 0.5);
    std::vector<std::int32_t> spins(n);
    for (int threads : {1, 3}) {
        for (bool gibbs : {false, true}) {
            std::vector<double> DW(n * n), Db(n);
            pollsLeft = 20;
            ising::CallControl control(&interruptAfterSomePolls);
            const ising::SamplerRun run{acceptanceStreams, {threads, &control}};
            const auto start = std::chrono::steady_clock::now();
            const bool finished =
                gibbs ? ising::gibbsSample({m.n, m.W.data(), m.b.data()}, P1.data(), 2000000000, 1000000, run,
                                           spins.data(), {m.n, DW.data(), Db.data()})
                      : ising::importanceSample({m.n, m.W.data(), m.b.data()}, P1.data(), 2000000000, run,
                                                spins.data(), {m.n, DW.data(), Db.data()});
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_FALSE(finished) << (gibbs ? "brimmow" : "quessit") << ", " << threads << " threads";
            EXPECT_TRUE(control.stopped());
            // Not a timing test: only that it ended instead of running for hours.
            EXPECT_LT(seconds, 60.0);
        }
    }
}

}  // namespace
