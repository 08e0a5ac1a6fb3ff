// The tables one product of the three-way split is built from: each
// group's spins, its own score in every state, and the cross factors
// between groups; and the half-sum tables and the shifted exponentials the
// factors of the product are made of.
#include "split_factors.h"

#include <cmath>
#include <utility>

namespace ising {
namespace split {

namespace {

// Flip indicators u (0/1) and gauged spins t = 1 - 2u of a group:
// states x size, column-major.
void fillGroupSpins(const Group& g, double* flips, double* spins)
{
    const std::size_t states = g.states();
    for (int i = 0; i < g.size; ++i)
        for (std::size_t a = 0; a < states; ++a) {
            const bool f = flipped(a, g.size, i);
            flips[a + static_cast<std::size_t>(i) * states] = f ? 1.0 : 0.0;
            spins[a + static_cast<std::size_t>(i) * states] = f ? -1.0 : 1.0;
        }
}

// The relative score of a group alone in each of its states, in parts.
void fillGroupScores(const GaugedModel& gauged, const Group& g, double* high, double* low)
{
    for (std::size_t a = 0; a < g.states(); ++a) {
        double eh = 0.0, el = 0.0;
        for (int i = 0; i < g.size; ++i) {
            if (!flipped(a, g.size, i))
                continue;
            const int j = g.first + i;
            eh += gauged.hHigh[static_cast<std::size_t>(j)];
            el += gauged.hLow[static_cast<std::size_t>(j)];
            for (int i2 = i + 1; i2 < g.size; ++i2)
                if (flipped(a, g.size, i2)) {
                    eh += gauged.QHigh[gauged.at(j, g.first + i2)];
                    el += gauged.QLow[gauged.at(j, g.first + i2)];
                }
        }
        high[a] = eh;
        low[a] = el;
    }
}

// U(a,k) = sum_i u_i(a) Q(x_i, y_k), in parts: states of x by |y|,
// column-major.  Its product with y's flips is the x-y score.
void fillCrossFactor(const GaugedModel& gauged, const Group& x, const Group& y, double* high, double* low)
{
    const std::size_t xStates = x.states();
    for (int k = 0; k < y.size; ++k)
        for (std::size_t a = 0; a < xStates; ++a) {
            double sh = 0.0, sl = 0.0;
            for (int i = 0; i < x.size; ++i)
                if (flipped(a, x.size, i)) {
                    sh += gauged.QHigh[gauged.at(x.first + i, y.first + k)];
                    sl += gauged.QLow[gauged.at(x.first + i, y.first + k)];
                }
            high[a + static_cast<std::size_t>(k) * xStates] = sh;
            low[a + static_cast<std::size_t>(k) * xStates] = sl;
        }
}

// Spin first + i is bit (bits - 1 - i) of the half's index.
void fillHalfTable(const double* high, const double* low, std::size_t stride, int first, int bits, double* tableHigh,
                   double* tableLow)
{
    for (std::size_t index = 0; index < (std::size_t{1} << bits); ++index) {
        double h = 0.0, l = 0.0;
        for (int i = 0; i < bits; ++i)
            if (flipped(index, bits, i)) {
                h += high[static_cast<std::size_t>(first + i) * stride];
                l += low[static_cast<std::size_t>(first + i) * stride];
            }
        tableHigh[index] = h;
        tableLow[index] = l;
    }
}

}  // namespace

void HalfSums::build(const double* high, const double* low, std::size_t stride, double* scratch)
{
    const std::size_t upperCount = std::size_t{1} << (size_ - lowBits_);
    const std::size_t lowerCount = std::size_t{1} << lowBits_;
    upperHigh_ = scratch;
    upperLow_ = upperHigh_ + upperCount;
    lowerHigh_ = upperLow_ + upperCount;
    lowerLow_ = lowerHigh_ + lowerCount;
    fillHalfTable(high, low, stride, 0, size_ - lowBits_, upperHigh_, upperLow_);
    fillHalfTable(high, low, stride, size_ - lowBits_, lowBits_, lowerHigh_, lowerLow_);
    mask_ = lowerCount - 1;
}

// The first difference is exact, so the exponent
// exp((high - its high) + (low - its low)) is exact to one rounding of its
// own size.
void shiftAndExponentiate(double* high, const double* low, std::size_t count, double& topHigh, double& topLow)
{
    std::size_t best = 0;
    double bestSum = high[0] + low[0];
    for (std::size_t i = 1; i < count; ++i)
        if (high[i] + low[i] > bestSum) {
            bestSum = high[i] + low[i];
            best = i;
        }
    topHigh = high[best];
    topLow = low[best];
    for (std::size_t i = 0; i < count; ++i)
        high[i] = std::exp((high[i] - topHigh) + (low[i] - topLow));
}

void layOutTables(ScratchCarver& carve, const ProductShape& shape, ProductTables& t)
{
    const auto layOutGroup = [&carve](const Group& g, GroupTables& tables) {
        tables.flips = carve.take<double>(g.states() * g.spins());
        tables.spins = carve.take<double>(g.states() * g.spins());
        tables.scoreHigh = carve.take<double>(g.states());
        tables.scoreLow = carve.take<double>(g.states());
    };
    const auto layOutCross = [&carve](const Group& rows, const Group& columns, CrossFactor& factor) {
        factor.high = carve.take<double>(rows.states() * columns.spins());
        factor.low = carve.take<double>(rows.states() * columns.spins());
    };
    layOutGroup(shape.x, t.x);
    layOutGroup(shape.m, t.m);
    layOutGroup(shape.y, t.y);
    layOutCross(shape.x, shape.m, t.xm);
    layOutCross(shape.x, shape.y, t.xy);
    layOutCross(shape.y, shape.m, t.ym);
}

void fillTables(const GaugedModel& gauged, const ProductShape& shape, const ProductTables& t)
{
    for (const auto& [group, tables] : {std::pair{shape.x, t.x}, std::pair{shape.m, t.m}, std::pair{shape.y, t.y}}) {
        fillGroupSpins(group, tables.flips, tables.spins);
        fillGroupScores(gauged, group, tables.scoreHigh, tables.scoreLow);
    }
    fillCrossFactor(gauged, shape.x, shape.m, t.xm.high, t.xm.low);
    fillCrossFactor(gauged, shape.x, shape.y, t.xy.high, t.xy.low);
    fillCrossFactor(gauged, shape.y, shape.m, t.ym.high, t.ym.low);
}

}  // namespace split
}  // namespace ising
