// One product of the three-way split in named steps (ProductRun), and the
// regions of its scratch.
#ifndef ISING_SPLIT_SPLIT_PRODUCTS_H
#define ISING_SPLIT_SPLIT_PRODUCTS_H

#include "call_context.h"
#include "scratch_carver.h"
#include "split_factors.h"
#include "split_gauge.h"
#include "split_plan.h"
#include "split_rescue.h"
#include "split_shifts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ising {
namespace split {

// Everything a product holds: its tables, factors, product and sums.
struct ProductScratch {
    ProductTables tables;
    double* middleYFactor;                   // exp(H - h): states of M by states of Y
    double *middleYShiftHigh, *middleYShiftLow;       // h, by state of Y
    double* xMiddleFactor;                   // exp(G - g) of a slab: states of M by rows
    double *xMiddleShiftHigh, *xMiddleShiftLow;       // g, by row of the slab
    double* product;                    // P, then the weights: states of Y by rows
    double* rowTop;                     // each row's largest log weight
    double* spinWeights;                // T_Y' w: spins of Y by rows
    double *rowMass, *rowScale;         // by row of the slab
    double *columnMass, *slabColumns;   // by state of Y: the product's and the slab's
};

// The regions of one product's scratch, in one list each: the part the
// team shares, and the part of each worker (the low parts of a column or
// the rescue's two columns, then the half-sum tables of M or of Y).
struct SharedLayOut {
    ProductShape shape;
    std::size_t slabRows;
    ProductScratch operator()(ScratchCarver& carve) const;
};
struct WorkerLayOut {
    ProductShape shape;
    double* operator()(ScratchCarver& carve) const;
};
using ProductTeamScratch = TeamScratch<SharedLayOut, WorkerLayOut>;

// One product of the three-way split, run by a team of workers in steps:
// prepare (one worker), the M-Y factor (all), then for each slab of rows
// of X: its X-M factor (all), the product (one), the log weights (all),
// the rows' scale (one), and with the moments the column sums (all) and
// the row moments (one); then the column moments (one).  Every step
// computes each value the same way whichever worker takes it, so the team
// size changes no bit.  A step looks at the stop flag between rows, and
// the product between BLAS calls of bounded work, so that a stop never
// waits for a whole slab.
class ProductRun {
public:
    ProductRun(const GaugedModel& gauged, const ProductShape& shape, const SplitOptions& options, bool moments,
               CallControl& control);

    // Scratch for `workers` workers and the product's tables; false when
    // the memory cannot be had.
    bool prepare(int workers);
    std::size_t slabCount() const { return (rows_.end - rows_.begin + slabRows_ - 1) / slabRows_; }
    ItemRange slab(std::size_t index) const
    {
        const std::size_t begin = rows_.begin + index * slabRows_;
        return {begin, std::min(begin + slabRows_, rows_.end)};
    }

    void fillMiddleOuterFactor(int worker, int workers);
    void factorSlab(const ItemRange& slab, int worker, int workers);
    void multiplySlab(const ItemRange& slab);
    void logWeights(const ItemRange& slab, int worker, int workers);
    void scaleRows(const ItemRange& slab);
    void sumColumns(const ItemRange& slab, int worker, int workers);
    void rowMoments(const ItemRange& slab);
    void addSlab();
    // The product's sums and the entries it rescued, once every slab is in.
    std::int64_t finish(ProductSums& sums);

    // The bytes of a product's scratch for `workers` workers.
    static std::size_t scratchBytes(const ProductShape& shape, std::size_t slabRows, int workers);

private:
    double* scratchOf(int worker) const { return teamScratch_.worker(worker); }
    void addColumnMoments();

    const GaugedModel& gauged_;
    ProductShape shape_;
    bool moments_;
    CallControl& control_;
    double callMultiplyAdds_;  // of one BLAS call of the product
    ItemRange rows_;
    std::size_t slabRows_;
    ProductTeamScratch teamScratch_;
    ProductScratch scratch_{};
    std::vector<std::int64_t> rescuedBy_;
    RescueRule rescue_{0.0, 0.0};
    ProductSums sums_, slabSums_;
};

}  // namespace split
}  // namespace ising

#endif
