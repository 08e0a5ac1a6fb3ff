// The product of the split's statistics.  With the factors of
// split_products.cpp, A = exp(G - g) and B = exp(H - h), and the entry
// shift c(x,y) = F + g_x + h_y, a state's score is E = c + G' + H'
// (G' = G - g, H' = H - h), and over the inner states m of an entry
//   P   = sum A B                           (B' A)
//   S1  = sum A B (G' + H')                 (B' (A o G') + (B o H')' A)
//   S2  = sum A B (G' + H')^2               (B' (A o G'^2) + 2 (B o H')' (A o G') + (B o H'^2)' A)
// give its weight exp(c) P and the score's conditional mean c + S1/P and
// variance S2/P - (S1/P)^2; the whole variance is the mean of these plus
// the variance of the means (Chan's form, row by row).  With M's states
// ordered by their count of +1 spins, the product over the states of count
// k, P_k, puts the share P_k / P of an entry's weight in the synchrony's
// bin k + (the count of x) + (the count of y).
#include "split_statistics_run.h"

#include "blas_gemm.h"
#include "split_statistics_rescue.h"

#include <cmath>
#include <new>

namespace ising {
namespace split {

namespace {

std::size_t workerDoubles(const ProductShape& shape)
{
    return rescueDoubles(shape) +
           std::max(2 * shape.m.states() + HalfSums::scratchDoubles(shape.m.size), HalfSums::scratchDoubles(shape.y.size));
}

MomentFactor takeFactor(ScratchCarver& carve, std::size_t count)
{
    return {carve.take<double>(static_cast<std::ptrdiff_t>(count)),
            carve.take<double>(static_cast<std::ptrdiff_t>(count)),
            carve.take<double>(static_cast<std::ptrdiff_t>(count))};
}

// One column of a moment factor over the states of M: the cross scores of
// one row summed over each state's flipped spins, with `score` adding the
// rest, then shifted by the largest (in parts) and exponentiated, in the
// order of `order`.  `scratch`: 2 |M| states, then the half-sum tables.
template <class Score>
void fillMomentColumn(const double* crossHigh, const double* crossLow, std::size_t stride, int spins,
                      const Score& score, const std::uint32_t* order, const MomentFactor& f, std::size_t offset,
                      double* scratch, double& topHigh, double& topLow)
{
    const std::size_t count = std::size_t{1} << spins;
    double *high = scratch, *low = scratch + count;
    HalfSums sums(spins);
    sums.build(crossHigh, crossLow, stride, scratch + 2 * count);
    std::size_t best = 0;
    for (std::size_t b = 0; b < count; ++b) {
        const ScoreParts s = score(b, sums.high(b), sums.low(b));
        high[b] = s.high;
        low[b] = s.low;
        if (high[b] + low[b] > high[best] + low[best])
            best = b;
    }
    topHigh = high[best];
    topLow = low[best];
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t b = order[i];
        const double d = (high[b] - topHigh) + (low[b] - topLow);
        const double e = std::exp(d);
        f.e[offset + i] = e;
        f.e1[offset + i] = e * d;
        f.e2[offset + i] = (e * d) * d;
    }
}

}  // namespace

StatisticsScratch StatisticsLayOut::operator()(ScratchCarver& carve) const
{
    const std::size_t mStates = shape.m.states(), yStates = shape.y.states();
    const std::ptrdiff_t rows = static_cast<std::ptrdiff_t>(slabRows);
    StatisticsScratch s;
    layOutTables(carve, shape, s.tables);
    layOutCounts(carve, shape, s.counts);
    s.right = takeFactor(carve, mStates * yStates);
    s.rightShiftHigh = carve.take<double>(static_cast<std::ptrdiff_t>(yStates));
    s.rightShiftLow = carve.take<double>(static_cast<std::ptrdiff_t>(yStates));
    s.left = takeFactor(carve, mStates * slabRows);
    s.leftShiftHigh = carve.take<double>(rows);
    s.leftShiftLow = carve.take<double>(rows);
    for (double** p : {&s.product, &s.weight, &s.first, &s.second})
        *p = carve.take<double>(static_cast<std::ptrdiff_t>(yStates * slabRows));
    for (double** p : {&s.rowTop, &s.rowMass, &s.rowScale, &s.rowMean, &s.rowDeviation})
        *p = carve.take<double>(rows);
    s.rowBins = carve.take<double>(static_cast<std::ptrdiff_t>(static_cast<std::size_t>(n + 1) * slabRows));
    return s;
}

double* StatisticsWorkerLayOut::operator()(ScratchCarver& carve) const
{
    return carve.take<double>(static_cast<std::ptrdiff_t>(workerDoubles(shape)));
}

std::size_t StatisticsRun::scratchBytes(const ProductShape& shape, int n, std::size_t slabRows, int workers)
{
    return StatisticsTeamScratch(StatisticsLayOut{shape, n, slabRows}, StatisticsWorkerLayOut{shape}).bytes(workers);
}

// Every region is whole cache lines: 64 rows more add exactly 64 rows.
std::size_t StatisticsRun::slabRowsFor(const ProductShape& shape, int n)
{
    const std::size_t rows = scratchAlignment;
    const std::size_t perRow = (scratchBytes(shape, n, rows + 1, 1) - scratchBytes(shape, n, 1, 1)) / rows;
    return std::min(slabRowsWithinBudget(shape, perRow), shape.x.states());
}

// Slab rows as asked (the tests), else as the budget allows.
StatisticsRun::StatisticsRun(const GaugedModel& gauged, const ProductShape& shape, bool synchrony,
                             std::size_t slabRows, CallControl& control)
    : gauged_(gauged), shape_(shape), synchrony_(synchrony), control_(control),
      bins_(static_cast<std::size_t>(gauged.n) + 1), callMultiplyAdds_(blasCallMultiplyAdds()),
      slabRows_(slabRows > 0 ? std::min(slabRows, shape.x.states()) : slabRowsFor(shape, gauged.n)),
      teamScratch_(StatisticsLayOut{shape, gauged.n, slabRows_}, StatisticsWorkerLayOut{shape})
{
}

bool StatisticsRun::prepare(int workers)
{
    try {
        rescuedBy_.assign(static_cast<std::size_t>(workers), 0);
        sums_.bins.assign(bins_, 0.0);
        slabSums_.bins.assign(bins_, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!teamScratch_.allocate(workers))
        return false;
    scratch_ = teamScratch_.shared();
    fillTables(gauged_, shape_, scratch_.tables);
    fillCounts(gauged_, shape_, scratch_.counts);
    rescue_ = rescueRuleFor(shape_);
    momentRescue_ = momentRescueRuleFor(shape_);
    return true;
}

// B over H(m,y), the m-y score alone.
void StatisticsRun::fillRightFactor(int worker, int workers)
{
    const StatisticsScratch& s = scratch_;
    const std::size_t mStates = shape_.m.states(), yStates = shape_.y.states();
    const ItemRange share = rangeOf(yStates, worker, workers);
    const auto crossOnly = [](std::size_t, double high, double low) { return ScoreParts{high, low}; };
    for (std::size_t c = share.begin; c < share.end && !control_.stopRequested(); ++c)
        fillMomentColumn(s.tables.ym.high + c, s.tables.ym.low + c, yStates, shape_.m.size, crossOnly,
                         s.counts.order, s.right, c * mStates, scratchOf(worker) + rescueDoubles(shape_),
                         s.rightShiftHigh[c], s.rightShiftLow[c]);
}

// A over G(x,m) = x score + m score + x-m score.
void StatisticsRun::factorSlab(const ItemRange& slab, int worker, int workers)
{
    const StatisticsScratch& s = scratch_;
    const ProductTables& t = s.tables;
    const std::size_t mStates = shape_.m.states(), xStates = shape_.x.states();
    const ItemRange share = rangeOf(slab.end - slab.begin, worker, workers);
    for (std::size_t r = share.begin; r < share.end && !control_.stopRequested(); ++r) {
        const std::size_t a = slab.begin + r;
        const double xHigh = t.x.scoreHigh[a], xLow = t.x.scoreLow[a];
        const auto withScores = [&](std::size_t b, double high, double low) {
            return ScoreParts{(xHigh + t.m.scoreHigh[b]) + high, (xLow + t.m.scoreLow[b]) + low};
        };
        fillMomentColumn(t.xm.high + a, t.xm.low + a, xStates, shape_.m.size, withScores, s.counts.order, s.left,
                         r * mStates, scratchOf(worker) + rescueDoubles(shape_), s.leftShiftHigh[r],
                         s.leftShiftLow[r]);
    }
}

// out (Y by slab rows) = alpha * right' * left + beta * out over the inner
// states first .. first + inner, in calls over runs of the states of Y
// whose length depends on the shape and the machine alone.
void StatisticsRun::multiply(const ItemRange& slab, const double* right, const double* left, std::size_t first,
                             std::size_t inner, double alpha, double beta, double* out)
{
    const std::size_t mStates = shape_.m.states(), yStates = shape_.y.states(), rows = slab.end - slab.begin;
    const double rowWork = static_cast<double>(mStates) * static_cast<double>(rows);
    const std::size_t run = static_cast<std::size_t>(std::max(1.0, callMultiplyAdds_ / rowWork));
    for (std::size_t c = 0; c < yStates && !control_.stopRequested(); c += run)
        gemmScaled('T', 'N', std::min(run, yStates - c), rows, inner, alpha, right + first + c * mStates, mStates,
                   left + first, mStates, beta, out + c, yStates);
}

void StatisticsRun::multiplyWhole(const ItemRange& slab)
{
    multiply(slab, scratch_.right.e, scratch_.left.e, 0, shape_.m.states(), 1.0, 0.0, scratch_.product);
}

void StatisticsRun::multiplyClass(const ItemRange& slab, std::size_t k)
{
    const std::size_t* start = scratch_.counts.classStart;
    multiply(slab, scratch_.right.e, scratch_.left.e, start[k], start[k + 1] - start[k], 1.0, 0.0, scratch_.first);
}

void StatisticsRun::multiplyMoments(const ItemRange& slab)
{
    const StatisticsScratch& s = scratch_;
    const std::size_t m = shape_.m.states();
    multiply(slab, s.right.e, s.left.e1, 0, m, 1.0, 0.0, s.first);
    multiply(slab, s.right.e1, s.left.e, 0, m, 1.0, 1.0, s.first);
    multiply(slab, s.right.e, s.left.e2, 0, m, 1.0, 0.0, s.second);
    multiply(slab, s.right.e1, s.left.e1, 0, m, 2.0, 1.0, s.second);
    multiply(slab, s.right.e2, s.left.e, 0, m, 1.0, 1.0, s.second);
}

std::int64_t StatisticsRun::rescued() const
{
    std::int64_t total = 0;
    for (std::int64_t r : rescuedBy_)
        total += r;
    return total;
}

}  // namespace split
}  // namespace ising
