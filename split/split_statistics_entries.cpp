// The entries of the statistics' product: their log weights (rescued where
// the product lost range), their shares of the synchrony's bins, their
// conditional moments, and the sums of a slab, row by row in order.
#include "split_statistics_run.h"

#include "split_statistics_rescue.h"

#include <cmath>

namespace ising {
namespace split {

namespace {

// An entry's shift c(x,y) = F + g + h in parts, F from the y score and the
// row's x-y half sums.
struct EntryShifts {
    const ProductTables& t;
    const StatisticsScratch& s;
    const HalfSums& xy;
    std::size_t r;
    ScoreParts outer(std::size_t c) const { return {t.y.scoreHigh[c] + xy.high(c), t.y.scoreLow[c] + xy.low(c)}; }
    ScoreParts shift(const ScoreParts& f, std::size_t c) const
    {
        return {(f.high + s.leftShiftHigh[r]) + s.rightShiftHigh[c], (f.low + s.leftShiftLow[r]) + s.rightShiftLow[c]};
    }
};

}  // namespace

// Each entry's log weight c + log P, or the rescue's; then the weights
// under the row's largest, their sum, and each one's weight per unit of
// its product (in `second` until the score products; 0 for the rescued
// entries, whose P becomes -1, and for the others below lostRange, which
// cannot matter: see split_rescue.cpp).
void StatisticsRun::logWeights(const ItemRange& slab, int worker, int workers)
{
    const StatisticsScratch& s = scratch_;
    const ProductTables& t = s.tables;
    const std::size_t yStates = shape_.y.states(), xStates = shape_.x.states();
    double* scratch = scratchOf(worker);
    HalfSums xy(shape_.y.size);
    const ItemRange rows = rangeOf(slab.end - slab.begin, worker, workers);
    for (std::size_t r = rows.begin; r < rows.end && !control_.stopRequested(); ++r) {
        const std::size_t a = slab.begin + r;
        xy.build(t.xy.high + a, t.xy.low + a, xStates, scratch + rescueDoubles(shape_));
        const EntryShifts entries{t, s, xy, r};
        double *product = s.product + r * yStates, *weight = s.weight + r * yStates;
        for (std::size_t c = 0; c < yStates; ++c) {
            const ScoreParts f = entries.outer(c), e = entries.shift(f, c);
            const double p = product[c];
            const double logWeight = e.high + (e.low + std::log(p));
            if ((p < rescue_.lostRange && e.high + e.low >= rescue_.floor) || momentRescue_.rescues(p, logWeight)) {
                const ScoreParts middle = rescueEntry(shape_, t, a, c, scratch);
                weight[c] = (f.high + middle.high) + (f.low + middle.low);
                product[c] = -1.0;
                ++rescuedBy_[static_cast<std::size_t>(worker)];
            } else {
                weight[c] = logWeight;
            }
        }
        const double top = *std::max_element(weight, weight + yStates);
        double mass = 0.0;
        double* share = s.second + r * yStates;
        for (std::size_t c = 0; c < yStates; ++c) {
            weight[c] = top == negativeInfinity ? 0.0 : std::exp(weight[c] - top);
            mass += weight[c];
            share[c] = product[c] >= rescue_.lostRange ? weight[c] / product[c] : 0.0;
        }
        s.rowTop[r] = top;
        s.rowMass[r] = mass;
        std::fill(s.rowBins + r * bins_, s.rowBins + (r + 1) * bins_, 0.0);
    }
}

// Every row against the slab's largest weight.
void StatisticsRun::scaleRows(const ItemRange& slab)
{
    const StatisticsScratch& s = scratch_;
    const std::size_t rows = slab.end - slab.begin;
    slabSums_.shift = *std::max_element(s.rowTop, s.rowTop + rows);
    for (std::size_t r = 0; r < rows; ++r)
        s.rowScale[r] = s.rowTop[r] == negativeInfinity ? 0.0 : std::exp(s.rowTop[r] - slabSums_.shift);
}

// Count k's part P_k of each entry's product, at the entry's weight per
// unit of product, into its bin.
void StatisticsRun::binClass(const ItemRange& slab, std::size_t k, int worker, int workers)
{
    const StatisticsScratch& s = scratch_;
    const std::size_t yStates = shape_.y.states();
    const ItemRange rows = rangeOf(slab.end - slab.begin, worker, workers);
    for (std::size_t r = rows.begin; r < rows.end && !control_.stopRequested(); ++r) {
        const double *share = s.second + r * yStates, *part = s.first + r * yStates;
        double* bins = s.rowBins + r * bins_ + k + static_cast<std::size_t>(s.counts.x[slab.begin + r]);
        for (std::size_t c = 0; c < yStates; ++c)
            bins[s.counts.y[c]] += share[c] * part[c];
    }
}

void StatisticsRun::entryMoments(const ItemRange& slab, int worker, int workers)
{
    const ItemRange share = rangeOf(slab.end - slab.begin, worker, workers);
    for (std::size_t r = share.begin; r < share.end && !control_.stopRequested(); ++r)
        rowMoments(r, slab.begin + r, scratchOf(worker));
}

// Each entry's conditional mean (in `first`) and variance (in `second`) of
// the score relative to the reference, then the row's mean and squared
// deviations about it: the entries' variances and their means' spread.
void StatisticsRun::rowMoments(std::size_t r, std::size_t a, double* scratch)
{
    const StatisticsScratch& s = scratch_;
    const ProductTables& t = s.tables;
    const std::size_t yStates = shape_.y.states();
    HalfSums xy(shape_.y.size);
    xy.build(t.xy.high + a, t.xy.low + a, shape_.x.states(), scratch + rescueDoubles(shape_));
    const EntryShifts entries{t, s, xy, r};
    const double *product = s.product + r * yStates, *weight = s.weight + r * yStates;
    double *mean = s.first + r * yStates, *variance = s.second + r * yStates;
    double* bins = s.rowBins + r * bins_ + static_cast<std::size_t>(s.counts.x[a]);
    double* fractions = synchrony_ ? scratch + 2 * shape_.m.states() : nullptr;
    double first = 0.0;
    for (std::size_t c = 0; c < yStates; ++c) {
        const ScoreParts f = entries.outer(c);
        if (product[c] < 0.0) {
            const RescuedMoments m = rescueMoments(shape_, t, s.counts.m, a, c, scratch, fractions);
            mean[c] = ((f.high + m.best.high) + (f.low + m.best.low)) + m.mean;
            variance[c] = m.variance;
            for (std::size_t k = 0; fractions && k <= shape_.m.spins(); ++k)
                bins[k + static_cast<std::size_t>(s.counts.y[c])] += weight[c] * fractions[k];
        } else if (product[c] > 0.0) {
            const ScoreParts e = entries.shift(f, c);
            const double m1 = mean[c] / product[c];
            mean[c] = (e.high + e.low) + m1;
            variance[c] = std::max(0.0, variance[c] / product[c] - m1 * m1);
        } else {
            mean[c] = variance[c] = 0.0;
        }
        first += weight[c] * mean[c];
    }
    const double rowMean = s.rowMass[r] > 0.0 ? first / s.rowMass[r] : 0.0;
    double deviations = 0.0;
    for (std::size_t c = 0; c < yStates; ++c)
        deviations += weight[c] * ((mean[c] - rowMean) * (mean[c] - rowMean) + variance[c]);
    s.rowMean[r] = rowMean;
    s.rowDeviation[r] = deviations;
}

// The slab's rows in order, then the slab into the call's sums.
void StatisticsRun::addSlab(const ItemRange& slab)
{
    const StatisticsScratch& s = scratch_;
    slabSums_.moments = ScoreMoments{};
    std::fill(slabSums_.bins.begin(), slabSums_.bins.end(), 0.0);
    for (std::size_t r = 0; r < slab.end - slab.begin; ++r) {
        const double scale = s.rowScale[r];
        slabSums_.moments =
            combined(slabSums_.moments, {s.rowMass[r] * scale, s.rowMean[r], s.rowDeviation[r] * scale});
        for (std::size_t k = 0; synchrony_ && k < bins_; ++k)
            slabSums_.bins[k] += s.rowBins[r * bins_ + k] * scale;
    }
    addShifted(sums_, slabSums_);
}

}  // namespace split
}  // namespace ising
