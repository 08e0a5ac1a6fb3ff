// The products of the three-way split.  For one product with outer groups
// X (cut into slabs of rows) and Y and middle group M,
//
//   Z = sum_{x,y} exp(F(x,y)) * sum_m exp(G(x,m)) * exp(H(m,y)),
//
// G holding the terms of X, of M and of X-M, H those of M-Y, F those of Y
// and of X-Y.  With g_x = max_m G(x,m) and h_y = max_m H(m,y) the middle
// sum is exp(g_x + h_y) * P(x,y), P = exp(G - g) * exp(H - h) one BLAS
// product of entries in [0, 1]; entries that lost their range there are
// rescued (split_rescue.cpp).
//
// Moments.  A product's weights w(x,y) give every moment of spins in X and
// Y: within X from the row sums, within Y from the column sums, X-Y from
// T_Y' * w * T_X (one more BLAS product per slab, T the +-1 spins).
#include "split_products.h"

#include "blas_gemm.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace ising {
namespace split {

namespace {

std::size_t workerDoubles(const ProductShape& shape)
{
    return rescueScratchDoubles(shape) +
           std::max(HalfSums::scratchDoubles(shape.m.size), HalfSums::scratchDoubles(shape.y.size));
}

// A product's slabs: as many rows as asked or as the budget allows, within
// the rows of its slice.
std::size_t slabRowsWithin(const ItemRange& rows, const ProductShape& shape, std::size_t asked)
{
    return std::max<std::size_t>(1, std::min(slabRowsFor(shape, asked), rows.end - rows.begin));
}

}  // namespace

// The work of one BLAS call of a product, what a stop waits for: in
// proportion to the CPUs the BLAS may run on, so that a call takes about
// the same time on any machine, between 2^33 and 2^37 multiply-adds.  A
// call packs the whole slab factor again, so smaller calls cost time.
double blasCallMultiplyAdds()
{
    const double perCpu = 4294967296.0;  // 2^32
    return std::min(std::max(perCpu * usableCpuCount(), 2.0 * perCpu), 32.0 * perCpu);
}

ProductScratch SharedLayOut::operator()(ScratchCarver& carve) const
{
    const std::size_t mStates = shape.m.states(), yStates = shape.y.states();
    ProductScratch s;
    layOutTables(carve, shape, s.tables);
    s.middleYFactor = carve.take<double>(mStates * yStates);
    s.middleYShiftHigh = carve.take<double>(yStates);
    s.middleYShiftLow = carve.take<double>(yStates);
    s.columnMass = carve.take<double>(yStates);
    s.slabColumns = carve.take<double>(yStates);
    s.xMiddleFactor = carve.take<double>(mStates * slabRows);
    s.xMiddleShiftHigh = carve.take<double>(slabRows);
    s.xMiddleShiftLow = carve.take<double>(slabRows);
    s.product = carve.take<double>(yStates * slabRows);
    s.spinWeights = carve.take<double>(shape.y.spins() * slabRows);
    s.rowTop = carve.take<double>(slabRows);
    s.rowMass = carve.take<double>(slabRows);
    s.rowScale = carve.take<double>(slabRows);
    return s;
}

double* WorkerLayOut::operator()(ScratchCarver& carve) const { return carve.take<double>(workerDoubles(shape)); }

std::size_t ProductRun::scratchBytes(const ProductShape& shape, std::size_t slabRows, int workers)
{
    return ProductTeamScratch(SharedLayOut{shape, slabRows}, WorkerLayOut{shape}).bytes(workers);
}

// Every region is whole cache lines: 64 rows more add exactly 64 rows'
// doubles.
std::size_t slabDoublesPerRow(const ProductShape& shape)
{
    const std::size_t rows = scratchAlignment;
    return (ProductRun::scratchBytes(shape, rows + 1, 1) - ProductRun::scratchBytes(shape, 1, 1)) /
           (rows * sizeof(double));
}

ProductRun::ProductRun(const GaugedModel& gauged, const ProductShape& shape, const SplitOptions& options,
                       bool moments, CallControl& control)
    : gauged_(gauged), shape_(shape), moments_(moments), control_(control), callMultiplyAdds_(blasCallMultiplyAdds()),
      rows_(sliceRows(shape.x.states(), options.slice)), slabRows_(slabRowsWithin(rows_, shape, options.slabRows)),
      teamScratch_(SharedLayOut{shape, slabRows_}, WorkerLayOut{shape})
{
}

bool ProductRun::prepare(int workers)
{
    const std::size_t n = static_cast<std::size_t>(gauged_.n);
    try {
        rescuedBy_.assign(static_cast<std::size_t>(workers), 0);
        if (moments_) {
            sums_.first.assign(n, 0.0);
            sums_.second.assign(n * n, 0.0);
            slabSums_.first.assign(n, 0.0);
            slabSums_.second.assign(n * n, 0.0);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!teamScratch_.allocate(workers))
        return false;
    scratch_ = teamScratch_.shared();
    fillTables(gauged_, shape_, scratch_.tables);
    rescue_ = rescueRuleFor(shape_);
    std::fill(scratch_.columnMass, scratch_.columnMass + shape_.y.states(), 0.0);
    return true;
}

// H(m,y) = the m-y score, shifted by its column maxima and exponentiated.
void ProductRun::fillMiddleOuterFactor(int worker, int workers)
{
    const ProductScratch& s = scratch_;
    const std::size_t mStates = shape_.m.states(), yStates = shape_.y.states();
    const ItemRange share = rangeOf(yStates, worker, workers);
    const auto crossOnly = [](std::size_t, double high, double low) { return ScoreParts{high, low}; };
    for (std::size_t c = share.begin; c < share.end && !control_.stopRequested(); ++c)
        fillShiftedColumn(s.tables.ym.high + c, s.tables.ym.low + c, yStates, shape_.m.size, crossOnly,
                          s.middleYFactor + c * mStates, scratchOf(worker), s.middleYShiftHigh[c], s.middleYShiftLow[c]);
}

// G' (m by slab rows) = x score + m score + x-m score in parts, then
// shifted by its column maxima and exponentiated.
void ProductRun::factorSlab(const ItemRange& slab, int worker, int workers)
{
    const ProductScratch& s = scratch_;
    const ProductTables& t = s.tables;
    const std::size_t mStates = shape_.m.states(), xStates = shape_.x.states();
    const ItemRange share = rangeOf(slab.end - slab.begin, worker, workers);
    for (std::size_t r = share.begin; r < share.end && !control_.stopRequested(); ++r) {
        const std::size_t a = slab.begin + r;
        const double xHigh = t.x.scoreHigh[a], xLow = t.x.scoreLow[a];
        const auto withScores = [&](std::size_t b, double high, double low) {
            return ScoreParts{(xHigh + t.m.scoreHigh[b]) + high, (xLow + t.m.scoreLow[b]) + low};
        };
        fillShiftedColumn(t.xm.high + a, t.xm.low + a, xStates, shape_.m.size, withScores,
                          s.xMiddleFactor + r * mStates, scratchOf(worker), s.xMiddleShiftHigh[r], s.xMiddleShiftLow[r]);
    }
}

// The product P' (y by slab rows), in BLAS calls of at most
// callMultiplyAdds_ each, over runs of the states of Y and every row of the
// slab, with a look at the stop flag between them.  The runs depend on the
// shape and the machine's CPUs alone: the BLAS may add an entry in another
// order in a call of another shape, so they must not follow a clock.
void ProductRun::multiplySlab(const ItemRange& slab)
{
    const std::size_t mStates = shape_.m.states(), yStates = shape_.y.states(), rows = slab.end - slab.begin;
    const double rowWork = static_cast<double>(mStates) * static_cast<double>(rows);
    const std::size_t run = static_cast<std::size_t>(std::max(1.0, callMultiplyAdds_ / rowWork));
    for (std::size_t c = 0; c < yStates && !control_.stopRequested(); c += run)
        gemm('T', 'N', std::min(run, yStates - c), rows, mStates, scratch_.middleYFactor + c * mStates, mStates,
             scratch_.xMiddleFactor, mStates, 0.0, scratch_.product + c, yStates);
}

// Each entry's log weight: the y and x-y scores (F), the shifts and the
// product, exact high parts first and then the small rest; rescued where
// it lost range.  Then the weights under the row's largest, and their row
// sums.
void ProductRun::logWeights(const ItemRange& slab, int worker, int workers)
{
    const ProductScratch& s = scratch_;
    const ProductTables& t = s.tables;
    const std::size_t yStates = shape_.y.states(), xStates = shape_.x.states();
    double* scratch = scratchOf(worker);
    HalfSums sums(shape_.y.size);
    const ItemRange share = rangeOf(slab.end - slab.begin, worker, workers);
    for (std::size_t r = share.begin; r < share.end && !control_.stopRequested(); ++r) {
        const std::size_t a = slab.begin + r;
        sums.build(t.xy.high + a, t.xy.low + a, xStates, scratch + rescueScratchDoubles(shape_));
        double* column = s.product + r * yStates;
        for (std::size_t c = 0; c < yStates; ++c) {
            const double yh = t.y.scoreHigh[c] + sums.high(c), yl = t.y.scoreLow[c] + sums.low(c);
            const double high = (yh + s.xMiddleShiftHigh[r]) + s.middleYShiftHigh[c];
            const double low = (yl + s.xMiddleShiftLow[r]) + s.middleYShiftLow[c];
            const double p = column[c];
            if (p < rescue_.lostRange && high + low >= rescue_.floor) {
                const ScoreParts middle = rescueEntry(shape_, t, a, c, scratch);
                column[c] = (yh + middle.high) + (yl + middle.low);
                ++rescuedBy_[static_cast<std::size_t>(worker)];
            } else {
                column[c] = high + (low + std::log(p));
            }
        }
        const double top = *std::max_element(column, column + yStates);
        double mass = 0.0;
        for (std::size_t c = 0; c < yStates; ++c) {
            column[c] = std::exp(column[c] - top);
            mass += column[c];
        }
        s.rowTop[r] = top;
        s.rowMass[r] = mass;
    }
}

// Every row brought to the slab's largest weight: the slab's shift and mass.
void ProductRun::scaleRows(const ItemRange& slab)
{
    const ProductScratch& s = scratch_;
    const std::size_t rows = slab.end - slab.begin;
    const double shift = *std::max_element(s.rowTop, s.rowTop + rows);
    slabSums_.shift = shift;
    slabSums_.mass = 0.0;
    for (std::size_t r = 0; r < rows; ++r) {
        s.rowScale[r] = s.rowTop[r] == negativeInfinity ? 0.0 : std::exp(s.rowTop[r] - shift);
        s.rowMass[r] *= s.rowScale[r];
        slabSums_.mass += s.rowMass[r];
    }
}

// Column sums, row by row in order within each column.
void ProductRun::sumColumns(const ItemRange& slab, int worker, int workers)
{
    const ProductScratch& s = scratch_;
    const std::size_t yStates = shape_.y.states();
    const ItemRange share = rangeOf(yStates, worker, workers);
    std::fill(s.slabColumns + share.begin, s.slabColumns + share.end, 0.0);
    for (std::size_t r = 0; r < slab.end - slab.begin && !control_.stopRequested(); ++r) {
        const double* column = s.product + r * yStates;
        const double scale = s.rowScale[r];
        for (std::size_t c = share.begin; c < share.end; ++c)
            s.slabColumns[c] += column[c] * scale;
    }
}

// X singles and pairs from the row sums; X-Y pairs from T_Y' w T_X.
void ProductRun::rowMoments(const ItemRange& slab)
{
    const ProductScratch& s = scratch_;
    const std::size_t rows = slab.end - slab.begin, xStates = shape_.x.states(), yStates = shape_.y.states();
    const std::size_t ySpins = shape_.y.spins(), xSpins = shape_.x.spins();
    gemm('T', 'N', ySpins, rows, yStates, s.tables.y.spins, yStates, s.product, yStates, 0.0, s.spinWeights,
         ySpins > 0 ? ySpins : 1);
    const std::size_t n = static_cast<std::size_t>(gauged_.n), xFirst = static_cast<std::size_t>(shape_.x.first);
    for (std::size_t i = 0; i < xSpins; ++i) {
        const std::size_t j = xFirst + i;
        const double* ti = s.tables.x.spins + i * xStates + slab.begin;
        double s1 = 0.0;
        for (std::size_t r = 0; r < rows; ++r)
            s1 += ti[r] * s.rowMass[r];
        slabSums_.first[j] = s1;
        for (std::size_t i2 = i + 1; i2 < xSpins; ++i2) {
            const double* tk = s.tables.x.spins + i2 * xStates + slab.begin;
            double s2 = 0.0;
            for (std::size_t r = 0; r < rows; ++r)
                s2 += ti[r] * tk[r] * s.rowMass[r];
            slabSums_.second[j + (xFirst + i2) * n] = s2;
        }
        for (std::size_t k = 0; k < ySpins; ++k) {
            double s2 = 0.0;
            for (std::size_t r = 0; r < rows; ++r)
                s2 += ti[r] * (s.spinWeights[k + r * ySpins] * s.rowScale[r]);
            const std::size_t l = static_cast<std::size_t>(shape_.y.first) + k;
            slabSums_.second[std::min(j, l) + std::max(j, l) * n] = s2;
        }
    }
}

void ProductRun::addSlab()
{
    addShifted(sums_, scratch_.columnMass, slabSums_, scratch_.slabColumns, shape_.y.states(), moments_);
}

// Y singles and pairs from the column sums of the whole product.
void ProductRun::addColumnMoments()
{
    const ProductScratch& s = scratch_;
    const std::size_t n = static_cast<std::size_t>(gauged_.n), yStates = shape_.y.states();
    const std::size_t ySpins = shape_.y.spins(), yFirst = static_cast<std::size_t>(shape_.y.first);
    for (std::size_t k = 0; k < ySpins; ++k) {
        const std::size_t j = yFirst + k;
        const double* tk = s.tables.y.spins + k * yStates;
        double s1 = 0.0;
        for (std::size_t c = 0; c < yStates; ++c)
            s1 += tk[c] * s.columnMass[c];
        sums_.first[j] = s1;
        for (std::size_t k2 = k + 1; k2 < ySpins; ++k2) {
            const double* tl = s.tables.y.spins + k2 * yStates;
            double s2 = 0.0;
            for (std::size_t c = 0; c < yStates; ++c)
                s2 += tk[c] * tl[c] * s.columnMass[c];
            sums_.second[j + (yFirst + k2) * n] = s2;
        }
    }
}

std::int64_t ProductRun::finish(ProductSums& sums)
{
    if (moments_ && sums_.shift != negativeInfinity)
        addColumnMoments();
    std::int64_t rescued = 0;
    for (std::int64_t r : rescuedBy_)
        rescued += r;
    sums = std::move(sums_);
    return rescued;
}

}  // namespace split

std::size_t splitPeakBytes(const SplitGroups& groups, bool moments, int workers, std::size_t slabRows)
{
    std::size_t peak = 0;
    for (int p = 0; p < (moments ? splitProductsForMoments : splitProductsForLogZ); ++p) {
        const split::ProductShape shape = split::productShape(groups, p);
        const std::size_t rows = std::min(split::slabRowsFor(shape, slabRows), shape.x.states());
        peak = std::max(peak, split::ProductRun::scratchBytes(shape, rows, workers));
    }
    return peak;
}

}  // namespace ising
