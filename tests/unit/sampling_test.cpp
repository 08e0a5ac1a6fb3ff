#include "gibbs_sampler.h"
#include "importance_sampler.h"
#include "ising_model.h"
#include "spin_draw.h"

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

// How many of the draws 0 .. randMax give +1 for p.
std::int64_t plusCount(double p, int randMax)
{
    std::int64_t count = 0;
    for (int r = 0; r <= randMax; ++r)
        count += ising::spinFromDraw(p, r, randMax) == 1;
    return count;
}

TEST(SpinFromDraw, OverTheWholeRangeOfASmallGenerator)
{
    const int randMax = 32767;
    struct Case { double p; std::int64_t plus; };
    const Case cases[] = {{0.0, 0}, {-0.5, 0}, {-0.0, 0}, {NAN, 0}, {0.5, 16384},
                          {1.0, 32767}, {1.5, 32768}, {INFINITY, 32768}, {1e-9, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(plusCount(c.p, randMax), c.plus) << "p = " << c.p;
}

TEST(SpinFromDraw, BoundariesOfTheFullRangeGenerator)
{
    // p * RAND_MAX = 1073741823.5: +1 for exactly the 2^30 draws below it.
    const double randMax = 2147483647.0;
    EXPECT_EQ(ising::spinFromDraw(0.5, 1073741823, randMax), 1);
    EXPECT_EQ(ising::spinFromDraw(0.5, 1073741824, randMax), -1);
    EXPECT_EQ(ising::spinFromDraw(1.0, 2147483646, randMax), 1);
    EXPECT_EQ(ising::spinFromDraw(1.0, 2147483647, randMax), -1);
    EXPECT_EQ(ising::spinFromDraw(0.0, 0, randMax), -1);
}

TEST(DrawSpin, TakesExactlyOneValueWhateverP)
{
    const double ps[] = {0.0, 1.0, NAN, -3.0, 7.0, 0.5};
    std::srand(77);
    std::vector<int> expected;
    for (int i = 0; i < 7; ++i)
        expected.push_back(std::rand());
    std::srand(77);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ising::drawSpin(ps[i]), ising::spinFromDraw(ps[i], expected[static_cast<std::size_t>(i)], RAND_MAX));
    EXPECT_EQ(std::rand(), expected[6]);
}

TEST(CountFromDouble, TruncatesTowardZeroAndRejectsWhatDoesNotFit)
{
    struct Case { double v; std::int32_t count; };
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
    const IsingModel model{2, W.data(), b.data()};
    const std::int32_t s[] = {-1, 1};
    EXPECT_EQ(ising::localField(model, s, 0), 0.0);
    EXPECT_EQ(ising::localField(model, s, 1), -1.0);

    const double w = 0.75, bias = 0.25;
    const IsingModel one{1, &w, &bias};
    const std::int32_t up = 1, down = -1;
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
    for (int k = 1; k < n; ++k)
        W[static_cast<std::size_t>((k - 1) + k * n)] = 1e3;
    b[0] = 1e3;
    std::vector<std::int32_t> s(n, -1);
    std::srand(3);
    ising::gibbsSweep({n, W.data(), b.data()}, s.data());
    for (int r = 0; r < 1000 && std::count(s.begin(), s.end(), 1) != n; ++r)  // a draw of RAND_MAX flips one
        ising::gibbsSweep({n, W.data(), b.data()}, s.data());
    EXPECT_EQ(std::count(s.begin(), s.end(), 1), n);
}

// Importance sampling from the same draws in long double and the log
// domain: the reference for the weights that leave the double range.
void referenceImportance(const bruteforce::Model& m, const std::vector<double>& P1, int N,
                         unsigned seed, std::vector<long double>& DW, std::vector<long double>& Db)
{
    const std::size_t n = static_cast<std::size_t>(m.n);
    std::srand(seed);
    std::vector<std::vector<std::int32_t>> states;
    std::vector<long double> logw;
    for (int i = 0; i < N; ++i) {
        std::vector<std::int32_t> s(n);
        long double lq = 0;
        for (std::size_t j = 0; j < n; ++j) {
            s[j] = ising::drawSpin(P1[j]);
            lq += std::log(static_cast<long double>(s[j] == 1 ? P1[j] : 1 - P1[j]));
        }
        logw.push_back(bruteforce::energy(m, s) - lq);
        states.push_back(s);
    }
    const long double top = *std::max_element(logw.begin(), logw.end());
    DW.assign(n * n, 0);
    Db.assign(n, 0);
    long double T = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const long double w = std::exp(logw[i] - top);
        T += w;
        for (std::size_t j = 0; j < n; ++j) {
            Db[j] += w * states[i][j];
            for (std::size_t k = 0; k < n; ++k)
                if (k != j)
                    DW[k + j * n] += 0.5L * w * states[i][j] * states[i][k];
        }
    }
    for (long double& v : DW)
        v /= T;
    for (long double& v : Db)
        v /= T;
}

TEST(ImportanceSample, WeightsOutOfTheDoubleRangeStillGiveTheSelfNormalisedMeans)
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
        std::srand(99);
        ising::importanceSample({c.n, m.W.data(), m.b.data()}, P1.data(), c.N, spins.data(),
                                {c.n, DW.data(), Db.data()});
        std::vector<long double> DWr, Dbr;
        referenceImportance(m, P1, c.N, 99, DWr, Dbr);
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

TEST(ImportanceSample, NanInTheModelStillGivesNan)
{
    const std::vector<double> W = {0, NAN, 1, 0}, b = {0, 0}, P1 = {0.5, 0.5};
    std::vector<double> DW(4, 0.0), Db(2, 0.0);
    std::vector<std::int32_t> spins(2);
    ising::importanceSample({2, W.data(), b.data()}, P1.data(), 10, spins.data(), {2, DW.data(), Db.data()});
    for (double v : Db)
        EXPECT_TRUE(std::isnan(v));
}

}  // namespace
