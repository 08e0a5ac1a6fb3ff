/*
 * Checks the building blocks of the samplers on small inputs: conversion of counts, the local
 * field, a Gibbs sweep, importance sampling and the effective sample size. Expected values are
 * worked out by hand where possible; importance sampling is instead held to a long double
 * reference that replays the same random words. Both sides therefore draw the same spins, and a
 * difference can only come from the arithmetic on the weights. Several cases push weights beyond
 * what a double holds, where a direct sum would give zero, infinity or NaN.
 */
#include "gibbs_sampler.h"
#include "importance_sampler.h"
#include "ising_model.h"
#include "sample_count.h"
#include "sampler_stream.h"
#include "shifted_sums.h"

#include "brute_force.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

using ising::IsingModel;
using ising::MomentSums;

namespace {

// Shared by the code under test and by referenceImportance; the two must read the same streams, or
// their samples would differ and the tight tolerances would mean nothing.
const ising::CallStreams testStreams{99, ising::SamplerModule::quessit, 2};

TEST(CountFromDouble, TruncatesTowardZeroAndRejectsWhatDoesNotFit)
{
    struct Case { double v; std::int32_t count; };
    // The range check applies after truncation: 2147483647.9 still gives 2147483647 and
    // -2147483648.9 the smallest count, while one whole step further out gives 0. The smallest
    // count is written as a difference because 2147483648 does not fit an int literal before its
    // sign is applied.
    const Case cases[] = {{2.9, 2},           {-0.5, 0},           {3.7, 3},
                          {-1.0, -1},         {-2.5, -2},          {2147483647.9, 2147483647},
                          {2147483648.0, 0},  {-2147483648.9, -2147483647 - 1},
                          {-2147483649.0, 0}, {NAN, 0},            {INFINITY, 0},
                          {-INFINITY, 0},     {1e300, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ising::countFromDouble(c.v), c.count) << "v = " << c.v;
}

TEST(LocalField, ReadsColumnKWithTheSpinsOwnDiagonal)
{
    // W(0,1) = 1 only: the field of spin 1 is s_0, that of spin 0 is 0.
    const std::vector<double> W = {0, 0, 1, 0}, b = {0, 0};
    // W is stored by columns, W(i,k) at i + k * n, so W[2] is W(0,1).
    const IsingModel model{2, W.data(), b.data()};
    const std::int32_t s[] = {-1, 1};
    EXPECT_EQ(ising::localField(model, s, 0), 0.0);
    EXPECT_EQ(ising::localField(model, s, 1), -1.0);

    const double w = 0.75, bias = 0.25;
    const IsingModel one{1, &w, &bias};
    const std::int32_t up = 1, down = -1;
    // With the spin up the field is 0.75 + 0.25 = 1; with it down, -0.75 + 0.25 = -0.5. The
    // diagonal term thus follows the spin's own current value.
    EXPECT_EQ(ising::localField(one, &up, 0), 1.0);
    EXPECT_EQ(ising::localField(one, &down, 0), -0.5);
}

TEST(GibbsSweep, UpdatesInOrderWithTheNewValuesOfEarlierSpins)
{
    // A coupling of 1e3 from spin k-1 to spin k: every spin copies the one
    // before it as updated in this sweep, so spin 0 (bias +1e3) drags the
    // whole chain to +1 in one sweep.
    const int n = 5;
    std::vector<double> W(n * n, 0.0), b(n, 0.0);
    // Row k-1 of column k, the column that localField reads for spin k.
    for (int k = 1; k < n; ++k)
        W[static_cast<std::size_t>((k - 1) + k * n)] = 1e3;
    b[0] = 1e3;
    // All spins start at -1, so a sweep that used the old values would leave spins 1 to 4 at -1.
    // Fields of size 1e3 make the draws irrelevant in practice.
    std::vector<std::int32_t> s(n, -1);
    ising::StreamReader draws(testStreams, 0);
    ising::gibbsSweep({n, W.data(), b.data()}, s.data(), draws);
    EXPECT_EQ(std::count(s.begin(), s.end(), 1), n);
}

// Importance sampling from the same draws in long double and the log
// domain: the reference for the weights that leave the double range.
void referenceImportance(const bruteforce::Model& m, const std::vector<double>& P1, int N,
                         std::vector<long double>& DW, std::vector<long double>& Db, long double* ess = nullptr)
{
    const std::size_t n = static_cast<std::size_t>(m.n);
    std::vector<std::vector<std::int32_t>> states;
    std::vector<long double> logw;
    for (int i = 0; i < N; ++i) {
        // Sample i has its own stream and takes one word per spin in index order; this must match
        // the sampler's use of the words.
        ising::StreamReader draws(testStreams, static_cast<std::uint32_t>(i));
        std::vector<std::int32_t> s(n);
        long double lq = 0;
        for (std::size_t j = 0; j < n; ++j) {
            s[j] = ising::spinFromWord(P1[j], draws.next());
            // lq collects the log of the probability with which the proposal drew this state:
            // P1[j] for a spin of +1, 1 - P1[j] otherwise.
            lq += std::log(static_cast<long double>(s[j] == 1 ? P1[j] : 1 - P1[j]));
        }
        // The weight is exp(energy) / q, kept as a log because either factor may leave even the
        // long double range.
        logw.push_back(bruteforce::energy(m, s) - lq);
        states.push_back(s);
    }
    // Weights are taken relative to the largest, which becomes 1; the common factor cancels in
    // every ratio below. There must be at least one sample, or there is no maximum to read.
    const long double top = *std::max_element(logw.begin(), logw.end());
    DW.assign(n * n, 0);
    Db.assign(n, 0);
    long double T = 0, squares = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const long double w = std::exp(logw[i] - top);
        T += w;
        squares += w * w;
        for (std::size_t j = 0; j < n; ++j) {
            Db[j] += w * states[i][j];
            // The diagonal of DW stays zero, and the factor 0.5 belongs to the result's
            // definition, so a pair that always agrees ends at 0.5.
            for (std::size_t k = 0; k < n; ++k)
                if (k != j)
                    DW[k + j * n] += 0.5L * w * states[i][j] * states[i][k];
        }
    }
    // N equal weights give N * N / N = N, and a single dominant weight gives about 1.
    if (ess)
        *ess = T * T / squares;
    for (long double& v : DW)
        v /= T;
    for (long double& v : Db)
        v /= T;
}

TEST(ImportanceSample, WeightsOutOfTheDoubleRangeStillGiveTheSelfNormalisedMeansAndTheirEffectiveSamples)
{
    struct Case { int n; double scale; double p; int N; };
    // Underflowing weights (strong couplings), and a proposal probability
    // q = 0.5^1100 that underflows itself, so every weight is +Inf or NaN.
    const Case cases[] = {{16, 10.0, 0.5, 300}, {60, 1.0, 0.3, 500}, {1100, 0.001, 0.5, 20}};
    for (const Case& c : cases) {
        bruteforce::Model m = bruteforce::randomModel(c.n, c.scale, 5u + static_cast<unsigned>(c.n));
        const std::size_t n = static_cast<std::size_t>(c.n);
        const std::vector<double> P1(n, c.p);
        std::vector<double> DW(n * n, 0.0), Db(n, 0.0);
        std::vector<std::int32_t> spins(n);
        double ess = 0;
        ASSERT_TRUE(ising::importanceSample({c.n, m.W.data(), m.b.data()}, P1.data(), c.N, {testStreams, 4},
                                            spins.data(), {c.n, DW.data(), Db.data()}, &ess));
        std::vector<long double> DWr, Dbr;
        long double essr = 0;
        referenceImportance(m, P1, c.N, DWr, Dbr, &essr);
        // The tolerance is relative, since the effective size may lie anywhere from about 1 up to
        // N.
        EXPECT_NEAR(ess, static_cast<double>(essr), 1e-9 * static_cast<double>(essr)) << "n = " << c.n;
        // Errors are measured against the largest moment rather than each element's own value,
        // because an element whose terms nearly cancel keeps the absolute error of the sum but may
        // itself be close to zero.
        long double largest = 0;
        for (long double v : DWr)
            largest = std::max(largest, std::fabs(v));
        for (long double v : Dbr)
            largest = std::max(largest, std::fabs(v));
        for (std::size_t i = 0; i < DW.size(); ++i)
            ASSERT_NEAR(DW[i], static_cast<double>(DWr[i]), 1e-12 * static_cast<double>(largest)) << "n = " << c.n;
        for (std::size_t j = 0; j < n; ++j)
            ASSERT_NEAR(Db[j], static_cast<double>(Dbr[j]), 1e-12 * static_cast<double>(largest)) << "n = " << c.n;
    }
}

// The effective sample size against its closed form, for weights given as
// doubles and by their logs, far beyond the range of a double's square.
TEST(EffectiveSampleSize, MatchesTheClosedFormAtEveryScale)
{
    struct Case {
        // Used only in the failure message.
        const char* what;
        std::vector<double> log2Weights;  // a weight is 2^x
        bool byLogs;
    };
    // For weights 1, 2, 3, 4 at any common scale the answer is 10 * 10 / 30 = 3.33; a thousand
    // equal weights give 1000. Cases whose weights do not fit a double must go in by their logs.
    const Case cases[] = {
        {"equal weights", std::vector<double>(1000, 3.0), false},
        {"equal weights whose squares underflow", std::vector<double>(1000, -1000.0), false},
        {"equal weights beyond a double", std::vector<double>(1000, 3000.0), true},
        {"one weight dwarfs the rest", {0, -600, -700, 0.5, -2}, false},
        {"rising by 2^500 each", {0, 500, 1000, 1500, 2000}, true},
        {"1, 2, 3, 4 times 2^-3000", {-3000, -2999, -3000 + std::log2(3.0), -2998}, true},
        {"1, 2, 3, 4 times 2^-1020", {-1020, -1019, -1020 + std::log2(3.0), -1018}, false},
        {"a spread of 2^1000", {-500, 0, 500, 499, 498, -10}, false},
        {"equal weights of 2^-1e250", std::vector<double>(5, -1e250), true},
        {"subnormal weights", {-1070, -1060, -1050, -1060}, false},
        {"the largest doubles", {1023.5, 1023, 1023.9}, false},
    };
    for (const Case& c : cases) {
        ising::EffectiveSampleSize ess;
        const double top = *std::max_element(c.log2Weights.begin(), c.log2Weights.end());
        long double sum = 0, squares = 0;
        for (double x : c.log2Weights) {
            // addLog takes natural logs, so the base-2 exponent is multiplied by log 2.
            if (c.byLogs)
                ess.addLog(x * std::log(2.0));
            else
                ess.add(std::exp2(x));
            // Only differences from the top exponent enter the reference, so at 2^-1e250 five
            // equal weights are still five ones and give 5.
            const long double w = std::exp2(static_cast<long double>(x - top));
            sum += w;
            squares += w * w;
        }
        // The value cannot exceed the number of weights, so the tolerance grows with that number.
        EXPECT_NEAR(ess.value(), static_cast<double>(sum * sum / squares), 1e-12 * static_cast<double>(c.log2Weights.size())) << c.what;
    }
}

TEST(EffectiveSampleSize, IsNanWithoutAPositiveWeightOrWithAnInvalidOne)
{
    ising::EffectiveSampleSize none;
    EXPECT_TRUE(std::isnan(none.value()));
    ising::EffectiveSampleSize zeros;
    // A zero weight given directly and one given as the log -infinity are both accepted, but leave
    // nothing to divide by.
    zeros.add(0.0);
    zeros.addLog(-INFINITY);
    EXPECT_TRUE(std::isnan(zeros.value()));
    // The valid weight of 1 comes first, so the bad one has to spoil a sum that is already usable.
    for (double bad : {NAN, INFINITY}) {
        ising::EffectiveSampleSize plain, logged;
        plain.add(1.0);
        plain.add(bad);
        logged.add(1.0);
        logged.addLog(bad);
        EXPECT_TRUE(std::isnan(plain.value())) << bad;
        EXPECT_TRUE(std::isnan(logged.value())) << bad;
    }
}

TEST(ImportanceSample, NanInTheModelStillGivesNan)
{
    // The NaN sits at W(1,0). It enters the score of every state whatever its spins, so no sample
    // has a usable weight, and the fallback for weights out of range must not hide that.
    const std::vector<double> W = {0, NAN, 1, 0}, b = {0, 0}, P1 = {0.5, 0.5};
    std::vector<double> DW(4, 0.0), Db(2, 0.0);
    std::vector<std::int32_t> spins(2);
    ising::importanceSample({2, W.data(), b.data()}, P1.data(), 10, {testStreams, {}}, spins.data(),
                            {2, DW.data(), Db.data()});
    for (double v : Db)
        EXPECT_TRUE(std::isnan(v));
}

}  // namespace
