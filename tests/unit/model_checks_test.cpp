/*
 * Checks the tests made on a model's inputs and results: whether all entries are finite, whether W
 * is symmetric with a zero diagonal, whether probabilities stay within 0 and 1, and the filling of
 * results with NaN. Most cases start from a good model or array and spoil one position at a time,
 * so a check that skips a position fails. Values next to the limits, zeros of both signs and empty
 * inputs fix where each rule begins.
 */
#include "model_checks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// A symmetric 3-spin model with a zero diagonal, every entry finite.
struct Model3 {
    // Entry (k, j) is at k + 3 * j.
    std::vector<double> W{0, 0.3, -0.3, 0.3, 0, 0.15, -0.3, 0.15, 0};
    std::vector<double> b{0.1, -0.2, 0.3};
    ising::IsingModel view() const { return {3, W.data(), b.data()}; }
};

TEST(ModelIsFinite, AnyNaNOrInfinityInAnySlotAndPosition)
{
    EXPECT_TRUE(ising::modelIsFinite(Model3().view()));
    // NaN is tried with both signs, as the sign bit must not matter.
    for (double bad : {nan, -nan, inf, -inf}) {
        for (std::size_t i = 0; i < 9; ++i) {
            Model3 m;
            m.W[i] = bad;
            EXPECT_FALSE(ising::modelIsFinite(m.view())) << "W[" << i << "] = " << bad;
        }
        for (std::size_t j = 0; j < 3; ++j) {
            Model3 m;
            m.b[j] = bad;
            EXPECT_FALSE(ising::modelIsFinite(m.view())) << "b[" << j << "] = " << bad;
        }
    }
    Model3 huge;
    // These are extreme but finite. Adding the two DBL_MAX entries would overflow to infinity, so
    // a check based on a plain sum would wrongly reject this model.
    huge.W[1] = huge.W[3] = DBL_MAX;
    huge.b[2] = -std::numeric_limits<double>::denorm_min();
    EXPECT_TRUE(ising::modelIsFinite(huge.view()));
    EXPECT_TRUE(ising::modelIsFinite({0, nullptr, nullptr}));
}

TEST(IsSymmetricWithZeroDiagonal, EachPairAndEachDiagonalEntry)
{
    EXPECT_TRUE(ising::isSymmetricWithZeroDiagonal(Model3().view()));
    EXPECT_TRUE(ising::isSymmetricWithZeroDiagonal({0, nullptr, nullptr}));
    for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t j = 0; j < 3; ++j) {
            Model3 m;
            double& entry = m.W[k + 3 * j];
            // On the diagonal this turns 0 into the smallest subnormal, so the zero test may not
            // have a tolerance.
            entry = std::nextafter(entry, inf);  // one entry changed, by as little as it can be
            EXPECT_FALSE(ising::isSymmetricWithZeroDiagonal(m.view())) << "W(" << k << "," << j << ")";
            // When k equals j this assigns the entry to itself: it stays nonzero and the model
            // must still be rejected.
            m.W[j + 3 * k] = entry;  // mirrored: symmetric again, unless on the diagonal
            EXPECT_EQ(ising::isSymmetricWithZeroDiagonal(m.view()), k != j) << "mirrored W(" << k << "," << j << ")";
        }
    }
    Model3 negativeZero;
    // Entry (1, 1); -0.0 equals 0.0 and so counts as a zero diagonal.
    negativeZero.W[4] = -0.0;
    EXPECT_TRUE(ising::isSymmetricWithZeroDiagonal(negativeZero.view()));
    Model3 nanPair;
    // The two entries mirror each other, but NaN is not equal to NaN, so the pair is not
    // symmetric.
    nanPair.W[1] = nanPair.W[3] = nan;
    EXPECT_FALSE(ising::isSymmetricWithZeroDiagonal(nanPair.view()));
}

TEST(LeavesUnitInterval, OnlyNaNAndValuesBeyondZeroAndOne)
{
    // The last value is the largest double below 1. Both ends of the interval belong to it.
    for (double p : {0.0, -0.0, 1.0, 0.5, std::numeric_limits<double>::denorm_min(), 1.0 - DBL_EPSILON / 2}) {
        const std::vector<double> P1{0.5, p, 0.5};
        EXPECT_FALSE(ising::leavesUnitInterval(P1.data(), P1.size())) << p;
    }
    // Includes the nearest doubles outside each end. NaN needs care: both p < 0 and p > 1 are
    // false for it.
    for (double p : {nan, -nan, -std::numeric_limits<double>::denorm_min(), 1.0 + DBL_EPSILON, 1.5, inf, -inf}) {
        for (std::size_t j = 0; j < 3; ++j) {
            std::vector<double> P1{0.5, 0.5, 0.5};
            P1[j] = p;
            EXPECT_TRUE(ising::leavesUnitInterval(P1.data(), P1.size())) << p << " at " << j;
        }
    }
    EXPECT_FALSE(ising::leavesUnitInterval(nullptr, 0));
}

TEST(FillWithNaN, EveryElementOfBothResults)
{
    // Filled with 1 first, so an element left untouched is seen.
    std::vector<double> DW(9, 1.0), Db(3, 1.0);
    ising::fillWithNaN({3, DW.data(), Db.data()});
    for (double v : DW)
        EXPECT_TRUE(std::isnan(v));
    for (double v : Db)
        EXPECT_TRUE(std::isnan(v));
}

}  // namespace
