/*
 * Checks ising::exactLogPartition against closed forms, an independent sum over states and two
 * edge models, the empty one and one with a NaN. Except for the empty model, each case goes
 * through runExact, which calls the function three times on one model: for the log alone, with the
 * probability table, and with the moment sums. The three logs must agree, so asking for more
 * output may not change the result. The table and the moments are then compared with their
 * expected values, within a tolerance or exactly where the value has to be exact.
 */
#include "exact_log_partition.h"

#include "brute_force.h"
#include "double_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using ising::IsingModel;
using ising::MomentSums;

namespace {

using doublebits::sameDouble;

struct ExactRun {
    double logZ;
    std::vector<double> table, DW, Db;
};

// Sizes the buffers from n: 2^n probabilities, n*n for DW, n for Db and n + 1 spins. The sums are
// handed over as zeros, and the spin buffer is reused by the three calls.
ExactRun runExact(const bruteforce::Model& m)
{
    const std::size_t n = static_cast<std::size_t>(m.n);
    ExactRun r{0, std::vector<double>(std::size_t{1} << n), std::vector<double>(n * n),
               std::vector<double>(n)};
    std::vector<std::int32_t> spins(n + 1);
    const IsingModel model{m.n, m.W.data(), m.b.data()};
    // The call without a table or sums sets the value that the other two must reproduce.
    const double logZ = ising::exactLogPartition(model, spins.data(), nullptr, nullptr);
    r.logZ = ising::exactLogPartition(model, spins.data(), r.table.data(), nullptr);
    const MomentSums sums{m.n, r.DW.data(), r.Db.data()};
    // EXPECT_EQ would fail on two NaN logs, since NaN differs from itself, and the NaN model
    // passes through here too.
    EXPECT_TRUE(sameDouble(ising::exactLogPartition(model, spins.data(), nullptr, &sums), logZ));
    EXPECT_TRUE(sameDouble(r.logZ, logZ));
    return r;
}

TEST(ExactLogPartition, ClosedFormsOfOneAndTwoSpins)
{
    // With no bias both states have energy 0 and weight 1, so Z = 2 and each probability is
    // exactly 0.5.
    ExactRun r = runExact({1, {0}, {0}});
    EXPECT_EQ(r.logZ, std::log(2.0));
    EXPECT_EQ(r.table, (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(r.Db[0], 0.0);

    // A bias of 1 gives the weights 1/e and e, so Z is about 3.086 and its log about 1.127. Entry
    // 0 of the table is the state with spin -1, hence the smaller probability.
    r = runExact({1, {0}, {1}});
    EXPECT_NEAR(r.logZ, 1.1269280110429727, 1e-15);
    EXPECT_NEAR(r.table[0], 0.11920292202211755, 1e-15);
    EXPECT_NEAR(r.table[1], 0.88079707797788245, 1e-15);
    EXPECT_NEAR(r.Db[0], std::tanh(1.0), 1e-15);
    EXPECT_EQ(r.DW[0], 0.0);

    // The energy is s0*s1, so two states weigh e and two weigh 1/e: Z = 2e + 2/e = 4 cosh(1).
    r = runExact({2, {0, 1, 1, 0}, {0, 0}});
    EXPECT_NEAR(r.logZ, std::log(4 * std::cosh(1.0)), 1e-15);
    // p is e / (2e + 2/e) with e divided out, about 0.4404, and q about 0.0596. Indices 0 and 3
    // are the states whose spins agree.
    const double p = 1 / (2 + 2 * std::exp(-2.0));
    const double q = std::exp(-2.0) * p;
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(r.table[static_cast<std::size_t>(k)], (k == 0 || k == 3) ? p : q, 1e-15);
    // DW holds half the mean product of two spins: tanh(1) / 2, about 0.381.
    EXPECT_NEAR(r.DW[1], 0.5 * std::tanh(1.0), 1e-15);
    EXPECT_EQ(r.DW[1], r.DW[2]);
    EXPECT_EQ(r.DW[0], 0.0);
    EXPECT_EQ(r.DW[3], 0.0);
    EXPECT_EQ(r.Db, (std::vector<double>{0, 0}));
}

TEST(ExactLogPartition, IndependentSpinsGiveSumOfLogTwoCosh)
{
    bruteforce::Model m = bruteforce::randomModel(9, 1.0, 3u);
    // Without couplings Z is the product of 2 cosh(b[j]) over the spins, so its log is a sum and
    // each mean spin is tanh(b[j]).
    std::fill(m.W.begin(), m.W.end(), 0.0);
    const ExactRun r = runExact(m);
    double expected = 0;
    for (double bj : m.b)
        expected += std::log(2 * std::cosh(bj));
    EXPECT_NEAR(r.logZ, expected, 1e-13);
    for (std::size_t j = 0; j < 9; ++j)
        EXPECT_NEAR(r.Db[j], std::tanh(m.b[j]), 1e-14);
}

TEST(ExactLogPartition, MatchesBruteForceOnAsymmetricModels)
{
    for (int n = 1; n <= 10; ++n) {
        for (double scale : {0.3, 1.0, 3.0}) {
            const bruteforce::Model m = bruteforce::randomModel(n, scale, 1000u + static_cast<unsigned>(n));
            const bruteforce::Exact x = bruteforce::solve(m);
            const ExactRun r = runExact(m);
            // The tolerance is absolute near a log of 0 and grows with its size, as the rounding
            // error does.
            EXPECT_NEAR(r.logZ, static_cast<double>(x.logZ), 1e-12 * (1 + std::fabs(r.logZ)));
            double total = 0;
            for (std::size_t k = 0; k < r.table.size(); ++k) {
                EXPECT_NEAR(r.table[k], static_cast<double>(x.table[k]), 1e-12);
                total += r.table[k];
            }
            EXPECT_NEAR(total, 1.0, 1e-12);
            const std::size_t N = static_cast<std::size_t>(n);
            for (std::size_t j = 0; j < N; ++j) {
                EXPECT_NEAR(r.Db[j], static_cast<double>(x.Db[j]), 1e-12);
                EXPECT_EQ(r.DW[j + j * N], 0.0);
                for (std::size_t k = 0; k < N; ++k) {
                    EXPECT_NEAR(r.DW[k + j * N], static_cast<double>(x.DW[k + j * N]), 1e-12);
                    // Symmetry is exact, although the values themselves need only be within 1e-12
                    // of the reference.
                    EXPECT_EQ(r.DW[k + j * N], r.DW[j + k * N]);
                }
            }
        }
    }
}

TEST(ExactLogPartition, RecoversWhenEveryWeightUnderflows)
{
    // Frustrated couplings of this size put every state far below the bound.
    const bruteforce::Model m = bruteforce::randomModel(10, 60.0, 42u);
    const bruteforce::Exact x = bruteforce::solve(m);
    const ExactRun r = runExact(m);
    // If every weight were rounded to 0, their sum would be 0 and its log minus infinity.
    EXPECT_TRUE(std::isfinite(r.logZ));
    EXPECT_NEAR(r.logZ, static_cast<double>(x.logZ), 1e-12 * std::fabs(r.logZ));
    for (std::size_t k = 0; k < r.table.size(); ++k)
        EXPECT_NEAR(r.table[k], static_cast<double>(x.table[k]), 1e-12);
    for (std::size_t i = 0; i < r.DW.size(); ++i)
        EXPECT_NEAR(r.DW[i], static_cast<double>(x.DW[i]), 1e-12);
    for (std::size_t j = 0; j < r.Db.size(); ++j)
        EXPECT_NEAR(r.Db[j], static_cast<double>(x.Db[j]), 1e-12);
}

TEST(ExactLogPartition, EmptyModelHasOneStateOfEnergyZero)
{
    // Starts at a value that is neither 0 nor 1, so the check below proves that the entry was
    // written.
    double table = 0.5;
    // No spins still means 2^0 = 1 state: weight 1, log 0 and probability 1. The null pointers are
    // allowed because there is nothing to read.
    const IsingModel empty{0, nullptr, nullptr};
    EXPECT_EQ(ising::exactLogPartition(empty, nullptr, &table, nullptr), 0.0);
    EXPECT_EQ(table, 1.0);
    const MomentSums none{0, nullptr, nullptr};
    EXPECT_EQ(ising::exactLogPartition(empty, nullptr, nullptr, &none), 0.0);
}

TEST(ExactLogPartition, NanInTheModelGivesNanNotARescue)
{
    // Every state's energy includes this coupling, so all four weights are NaN. The result has to
    // stay NaN and not be handled like the underflow above.
    const bruteforce::Model m{2, {0, NAN, 1, 0}, {0, 0}};
    const ExactRun r = runExact(m);
    EXPECT_TRUE(std::isnan(r.logZ));
    for (double p : r.table)
        EXPECT_TRUE(std::isnan(p));
}

}  // namespace
