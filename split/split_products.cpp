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
#include "split_internal.h"

#include "blas_gemm.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace ising {
namespace split {

namespace {

// Scratch of one worker: the low parts of a column or the rescue's two
// columns, then the half-sum tables of M or of Y.
std::size_t workerDoubles(const ProductShape& shape)
{
    return rescueScratchDoubles(shape) +
           std::max(HalfSums::scratchDoubles(shape.m.size), HalfSums::scratchDoubles(shape.y.size));
}

// The part of `count` items that worker `worker` of `workers` takes.
RowRange shareOf(std::size_t count, int worker, int workers)
{
    return {count * static_cast<std::size_t>(worker) / static_cast<std::size_t>(workers),
            count * static_cast<std::size_t>(worker + 1) / static_cast<std::size_t>(workers)};
}

}  // namespace

void ProductRun::layOut(RegionCarver& carve, const ProductShape& shape, std::size_t slabRows, int workers,
                        ProductScratch& s)
{
    const std::size_t mStates = shape.m.states(), yStates = shape.y.states();
    layOutTables(carve, shape, s.tables);
    s.myFactor = carve.take(mStates * yStates);
    s.myTopHigh = carve.take(yStates);
    s.myTopLow = carve.take(yStates);
    s.columnMass = carve.take(yStates);
    s.slabColumns = carve.take(yStates);
    s.xmFactor = carve.take(mStates * slabRows);
    s.xmTopHigh = carve.take(slabRows);
    s.xmTopLow = carve.take(slabRows);
    s.product = carve.take(yStates * slabRows);
    s.spinWeights = carve.take(shape.y.spins() * slabRows);
    s.rowTop = carve.take(slabRows);
    s.rowMass = carve.take(slabRows);
    s.rowScale = carve.take(slabRows);
    s.workerDoubles = workerDoubles(shape);
    s.workers = carve.take(s.workerDoubles * static_cast<std::size_t>(workers));
}

std::size_t ProductRun::scratchDoubles(const ProductShape& shape, std::size_t slabRows, int workers)
{
    RegionCarver sizes(nullptr);
    ProductScratch s;
    layOut(sizes, shape, slabRows, workers, s);
    return sizes.doublesTaken();
}

std::size_t slabDoublesPerRow(const ProductShape& shape)
{
    return ProductRun::scratchDoubles(shape, 2, 1) - ProductRun::scratchDoubles(shape, 1, 1);
}

bool ProductRun::prepare(int workers)
{
    rows_ = sliceRows(shape_.x.states(), options_.slice);
    slabRows_ = std::max<std::size_t>(1, std::min(slabRowsFor(shape_, options_.slabRows), rows_.end - rows_.begin));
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
    const std::size_t doubles = scratchDoubles(shape_, slabRows_, workers);
    area_.reset(new (std::nothrow) double[doubles > 0 ? doubles : 1]);
    if (!area_)
        return false;
    RegionCarver carve(area_.get());
    layOut(carve, shape_, slabRows_, workers, scratch_);
    fillTables(gauged_, shape_, scratch_.tables);
    rescue_ = rescueRuleFor(shape_);
    std::fill(scratch_.columnMass, scratch_.columnMass + shape_.y.states(), 0.0);
    return true;
}

double* ProductRun::scratchOf(int worker) const
{
    return scratch_.workers + static_cast<std::size_t>(worker) * scratch_.workerDoubles;
}

// H(m,y) = the m-y score, shifted by its column maxima and exponentiated.
void ProductRun::fillMiddleOuterFactor(int worker, int workers)
{
    const ProductScratch& s = scratch_;
    const std::size_t mStates = shape_.m.states(), yStates = shape_.y.states();
    const RowRange share = shareOf(yStates, worker, workers);
    const auto crossOnly = [](std::size_t, double high, double low) { return ScoreParts{high, low}; };
    for (std::size_t c = share.begin; c < share.end; ++c)
        fillShiftedColumn(s.tables.crossYMHigh + c, s.tables.crossYMLow + c, yStates, shape_.m.size, crossOnly,
                          s.myFactor + c * mStates, scratchOf(worker), s.myTopHigh[c], s.myTopLow[c]);
}

// G' (m by slab rows) = x score + m score + x-m score in parts, then
// shifted by its column maxima and exponentiated.
void ProductRun::factorSlab(const RowRange& slab, int worker, int workers)
{
    const ProductScratch& s = scratch_;
    const ProductTables& t = s.tables;
    const std::size_t mStates = shape_.m.states(), xStates = shape_.x.states();
    const RowRange share = shareOf(slab.end - slab.begin, worker, workers);
    for (std::size_t r = share.begin; r < share.end; ++r) {
        const std::size_t a = slab.begin + r;
        const double xHigh = t.scoreXHigh[a], xLow = t.scoreXLow[a];
        const auto withScores = [&](std::size_t b, double high, double low) {
            return ScoreParts{(xHigh + t.scoreMHigh[b]) + high, (xLow + t.scoreMLow[b]) + low};
        };
        fillShiftedColumn(t.crossXMHigh + a, t.crossXMLow + a, xStates, shape_.m.size, withScores,
                          s.xmFactor + r * mStates, scratchOf(worker), s.xmTopHigh[r], s.xmTopLow[r]);
    }
}

// The product P' (y by slab rows).
void ProductRun::multiplySlab(const RowRange& slab)
{
    const std::size_t mStates = shape_.m.states(), yStates = shape_.y.states();
    gemm('T', 'N', yStates, slab.end - slab.begin, mStates, scratch_.myFactor, mStates, scratch_.xmFactor, mStates,
         0.0, scratch_.product, yStates);
}

// Each entry's log weight: the y and x-y scores (F), the shifts and the
// product, exact high parts first and then the small rest; rescued where
// it lost range.  Then the weights under the row's largest, and their row
// sums.
void ProductRun::logWeights(const RowRange& slab, int worker, int workers)
{
    const ProductScratch& s = scratch_;
    const ProductTables& t = s.tables;
    const std::size_t yStates = shape_.y.states(), xStates = shape_.x.states();
    double* scratch = scratchOf(worker);
    HalfSums sums(shape_.y.size);
    const RowRange share = shareOf(slab.end - slab.begin, worker, workers);
    for (std::size_t r = share.begin; r < share.end; ++r) {
        const std::size_t a = slab.begin + r;
        sums.build(t.crossXYHigh + a, t.crossXYLow + a, xStates, scratch + rescueScratchDoubles(shape_));
        double* column = s.product + r * yStates;
        for (std::size_t c = 0; c < yStates; ++c) {
            const double yh = t.scoreYHigh[c] + sums.high(c), yl = t.scoreYLow[c] + sums.low(c);
            const double high = (yh + s.xmTopHigh[r]) + s.myTopHigh[c];
            const double low = (yl + s.xmTopLow[r]) + s.myTopLow[c];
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
void ProductRun::scaleRows(const RowRange& slab)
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
void ProductRun::sumColumns(const RowRange& slab, int worker, int workers)
{
    const ProductScratch& s = scratch_;
    const std::size_t yStates = shape_.y.states();
    const RowRange share = shareOf(yStates, worker, workers);
    std::fill(s.slabColumns + share.begin, s.slabColumns + share.end, 0.0);
    for (std::size_t r = 0; r < slab.end - slab.begin; ++r) {
        const double* column = s.product + r * yStates;
        const double scale = s.rowScale[r];
        for (std::size_t c = share.begin; c < share.end; ++c)
            s.slabColumns[c] += column[c] * scale;
    }
}

// X singles and pairs from the row sums; X-Y pairs from T_Y' w T_X.
void ProductRun::rowMoments(const RowRange& slab)
{
    const ProductScratch& s = scratch_;
    const std::size_t rows = slab.end - slab.begin, xStates = shape_.x.states(), yStates = shape_.y.states();
    const std::size_t ySpins = shape_.y.spins(), xSpins = shape_.x.spins();
    gemm('T', 'N', ySpins, rows, yStates, s.tables.spinsY, yStates, s.product, yStates, 0.0, s.spinWeights,
         ySpins > 0 ? ySpins : 1);
    const std::size_t n = static_cast<std::size_t>(gauged_.n), xFirst = static_cast<std::size_t>(shape_.x.first);
    for (std::size_t i = 0; i < xSpins; ++i) {
        const std::size_t j = xFirst + i;
        const double* ti = s.tables.spinsX + i * xStates + slab.begin;
        double s1 = 0.0;
        for (std::size_t r = 0; r < rows; ++r)
            s1 += ti[r] * s.rowMass[r];
        slabSums_.first[j] = s1;
        for (std::size_t i2 = i + 1; i2 < xSpins; ++i2) {
            const double* tk = s.tables.spinsX + i2 * xStates + slab.begin;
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
        const double* tk = s.tables.spinsY + k * yStates;
        double s1 = 0.0;
        for (std::size_t c = 0; c < yStates; ++c)
            s1 += tk[c] * s.columnMass[c];
        sums_.first[j] = s1;
        for (std::size_t k2 = k + 1; k2 < ySpins; ++k2) {
            const double* tl = s.tables.spinsY + k2 * yStates;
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
    area_.reset();
    return rescued;
}

}  // namespace split

std::size_t splitPeakBytes(const SplitGroups& groups, bool moments, int workers, std::size_t slabRows)
{
    std::size_t peak = 0;
    for (int p = 0; p < (moments ? splitProductsForMoments : splitProductsForLogZ); ++p) {
        const split::ProductShape shape = split::productShape(groups, p);
        const std::size_t rows = std::min(split::slabRowsFor(shape, slabRows), shape.x.states());
        peak = std::max(peak, split::ProductRun::scratchDoubles(shape, rows, workers) * sizeof(double));
    }
    return peak;
}

}  // namespace ising
