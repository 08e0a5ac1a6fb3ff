/*
 * Checks the pieces from which sums over states are built: a bound on the energy, the energy of
 * one state, and the adding and final dividing of moments. Small models are compared with values
 * worked out by hand, random ones with brute-force results. Callers zero DW and Db, add each state
 * with its weight through addMoments, and divide once at the end with normaliseMoments. Several
 * checks are exact on purpose, because the order of additions and the kind of division are part of
 * what is tested.
 */
#include "ising_model.h"

#include "brute_force.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using ising::IsingModel;
using ising::MomentSums;

namespace {

// The view points into m's vectors, so m must outlive it.
IsingModel view(const bruteforce::Model& m) { return {m.n, m.W.data(), m.b.data()}; }

TEST(EnergyOffset, SumsAbsoluteBiasesAndHalfAbsoluteColumns)
{
    const bruteforce::Model one{1, {-3.0}, {-0.25}};
    EXPECT_EQ(ising::energyOffset(view(one)), 0.25 + 1.5);

    // Each column has an absolute sum of 1 and counts half, so the offset is 0.5 + 0.5 = 1.
    const bruteforce::Model two{2, {0, 1, 1, 0}, {0, 0}};
    EXPECT_EQ(ising::energyOffset(view(two)), 1.0);
}

TEST(EnergyOffset, BoundsEveryStateEnergy)
{
    for (int n = 1; n <= 8; ++n) {
        const bruteforce::Model m = bruteforce::randomModel(n, 2.0, 100u + static_cast<unsigned>(n));
        const double M = ising::energyOffset(view(m));
        for (std::uint64_t k = 0; k < (std::uint64_t{1} << n); ++k) {
            const std::vector<std::int32_t> s = bruteforce::stateOfIndex(k, n);
            // There is no tolerance: the bound has to hold for the rounded energies too, in each
            // of the 2^n states.
            EXPECT_LE(std::fabs(ising::stateEnergy(view(m), s.data())), M);
        }
    }
}

TEST(StateEnergy, ClosedFormsForOneAndTwoSpins)
{
    const bruteforce::Model one{1, {0.75}, {2.0}};
    const std::int32_t up = 1, down = -1;
    // The diagonal term is 0.5 * 0.75 * s * s, which is 0.375 for either spin; only the bias term
    // changes sign. The energies are 2.375 and -1.625.
    EXPECT_EQ(ising::stateEnergy(view(one), &up), 0.375 + 2.0);
    EXPECT_EQ(ising::stateEnergy(view(one), &down), 0.375 - 2.0);

    // E(s) = s0*s1 for W = [0 1; 1 0], b = 0.
    const bruteforce::Model two{2, {0, 1, 1, 0}, {0, 0}};
    const std::int32_t states[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    const double expected[4] = {1, -1, -1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ising::stateEnergy(view(two), states[i]), expected[i]);
}

TEST(StateEnergy, MatchesBruteForceForAsymmetricCouplingsWithDiagonal)
{
    for (int n = 1; n <= 9; ++n) {
        const bruteforce::Model m = bruteforce::randomModel(n, 1.5, 7u * static_cast<unsigned>(n));
        for (std::uint64_t k = 0; k < (std::uint64_t{1} << n); ++k) {
            const std::vector<std::int32_t> s = bruteforce::stateOfIndex(k, n);
            const double E = ising::stateEnergy(view(m), s.data());
            // The reference may round differently, so this comparison allows an error that scales
            // with the energy.
            EXPECT_NEAR(E, static_cast<double>(bruteforce::energy(m, s)), 1e-12 * (1 + std::fabs(E)));
        }
    }
}

TEST(StateEnergy, FollowsTheColumnOrderOfAdditions)
{
    // Rows in order within a column, columns in order, each sum from 0.
    const bruteforce::Model m = bruteforce::randomModel(6, 3.0, 11u);
    const std::vector<std::int32_t> s = bruteforce::stateOfIndex(45, 6);
    double E = 0.0;
    for (int j = 0; j < 6; ++j) {
        double h = 0.0;
        for (int k = 0; k < 6; ++k)
            h = h + s[static_cast<std::size_t>(k)] * m.W[static_cast<std::size_t>(k + 6 * j)];
        E = E + s[static_cast<std::size_t>(j)] * (0.5 * h + m.b[static_cast<std::size_t>(j)]);
    }
    // Floating-point addition is not associative, so a reordered or regrouped sum could differ in
    // its last bits and fail here.
    EXPECT_EQ(ising::stateEnergy(view(m), s.data()), E);
}

TEST(AddMoments, KeepsTheDiagonalZeroAndDwSymmetric)
{
    const int n = 5;
    std::vector<double> DW(n * n, 0.0), Db(n, 0.0);
    const MomentSums sums{n, DW.data(), Db.data()};
    double total = 0;
    // Takes every third state, 11 of the 32, so the sums do not cancel as they could over all
    // states with equal weights.
    for (std::uint64_t k = 0; k < 32; k += 3) {
        const std::vector<std::int32_t> s = bruteforce::stateOfIndex(k, n);
        // The weights run from 0.1 to 11.2 and most are not exact in binary, so the additions
        // round and exact symmetry is a real demand.
        const double w = 0.1 + 0.37 * static_cast<double>(k);
        ising::addMoments(sums, s.data(), w);
        total += w;
    }
    for (int j = 0; j < n; ++j) {
        EXPECT_EQ(DW[static_cast<std::size_t>(j + j * n)], 0.0);
        // -0.0 compares equal to 0.0, so the sign bit needs its own check.
        EXPECT_FALSE(std::signbit(DW[static_cast<std::size_t>(j + j * n)]));
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(DW[static_cast<std::size_t>(k + j * n)], DW[static_cast<std::size_t>(j + k * n)]);
    }
    // Each state adds plus or minus its weight, so no entry can exceed the total weight.
    EXPECT_LE(std::fabs(Db[0]), total);
}

TEST(AddMoments, OneSpinAddsOnlyToDb)
{
    double DW = 0.0, Db = 0.0;
    const MomentSums sums{1, &DW, &Db};
    const std::int32_t down = -1;
    // One spin has no partner, so only Db changes, by 0.25 * -1.
    ising::addMoments(sums, &down, 0.25);
    EXPECT_EQ(DW, 0.0);
    EXPECT_EQ(Db, -0.25);
}

TEST(AddMoments, UnderflowedWeightAddsZeros)
{
    const int n = 3;
    std::vector<double> DW(n * n, 0.0), Db(n, 0.0);
    const std::vector<std::int32_t> s = bruteforce::stateOfIndex(5, n);
    // exp(-800) is below the smallest subnormal double and becomes 0. Its products with the spins
    // are zeros of either sign, which EXPECT_EQ accepts.
    ising::addMoments({n, DW.data(), Db.data()}, s.data(), std::exp(-800.0));
    for (double v : DW)
        EXPECT_EQ(v, 0.0);
    for (double v : Db)
        EXPECT_EQ(v, 0.0);
}

TEST(NormaliseMoments, DividesEveryElementOnce)
{
    // x / 3 and x * (1/3) differ for x = 5 in double: a reciprocal would show.
    std::vector<double> DW = {5, 1, -7, 0}, Db = {5, 0};
    // DW and Db have separate divisors. They differ here, so using one for both or swapping them
    // would show.
    ising::normaliseMoments({2, DW.data(), Db.data()}, 3.0, 49.0);
    const double dw[] = {5.0 / 3, 1.0 / 3, -7.0 / 3, 0.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(DW[static_cast<std::size_t>(i)], dw[i]);
    EXPECT_EQ(Db[0], 5.0 / 49);
    EXPECT_EQ(Db[1], 0.0);
}

}  // namespace
