// The product of the split's statistics in named steps (StatisticsRun),
// and the regions of its scratch.
#ifndef ISING_SPLIT_SPLIT_STATISTICS_RUN_H
#define ISING_SPLIT_SPLIT_STATISTICS_RUN_H

#include "call_context.h"
#include "scratch_carver.h"
#include "split_counts.h"
#include "split_factors.h"
#include "split_gauge.h"
#include "split_plan.h"
#include "split_rescue.h"
#include "split_statistics_rescue.h"
#include "split_statistics_sums.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ising {
namespace split {

// A factor and its score-weighted copies: e = exp(d), e1 = e d, e2 = e d^2,
// d the factor's score less its column's largest; rows in the order of
// CountTables::order.
struct MomentFactor {
    double *e, *e1, *e2;
};

struct StatisticsScratch {
    ProductTables tables;
    CountTables counts;
    MomentFactor right;                        // states of M by states of Y
    double *rightShiftHigh, *rightShiftLow;    // h, by state of Y
    MomentFactor left;                         // states of M by rows of the slab
    double *leftShiftHigh, *leftShiftLow;      // g, by row
    // States of Y by rows: the product P (-1 where rescued), the weights,
    // then the products with the scores (and each count's product before
    // them; in `second` each entry's weight per unit of P before them),
    // then each entry's conditional mean and variance of the score.
    double *product, *weight, *first, *second;
    double *rowTop, *rowMass, *rowScale, *rowMean, *rowDeviation;
    double* rowBins;                           // n + 1 by rows
};

// A worker's scratch: the rescue's (its scores and the counts' shares),
// then a factor column's scores or the half sums of Y.
inline std::size_t rescueDoubles(const ProductShape& shape) { return 2 * shape.m.states() + shape.m.spins() + 1; }

struct StatisticsLayOut {
    ProductShape shape;
    int n;
    std::size_t slabRows;
    StatisticsScratch operator()(ScratchCarver& carve) const;
};
struct StatisticsWorkerLayOut {
    ProductShape shape;
    double* operator()(ScratchCarver& carve) const;
};
using StatisticsTeamScratch = TeamScratch<StatisticsLayOut, StatisticsWorkerLayOut>;

// One product over (x, m, y): prepare (one worker), the M-Y factor (all),
// then for each slab of rows of X: its X-M factor (all), the product
// (one), the log weights (all), the rows' scale (one), with the synchrony
// for each count k of M the product over its states (one) and its bins
// (all), the products with the scores (one), each entry's moments (all)
// and the slab's sums (one).  Every value is computed the same way
// whichever worker takes it; BLAS calls have shapes fixed by the model's
// size and the machine; the stop flag is looked at between rows and calls.
class StatisticsRun {
public:
    StatisticsRun(const GaugedModel& gauged, const ProductShape& shape, bool synchrony, std::size_t slabRows,
                  CallControl& control);

    bool prepare(int workers);
    std::size_t slabCount() const { return (shape_.x.states() + slabRows_ - 1) / slabRows_; }
    ItemRange slab(std::size_t index) const
    {
        const std::size_t begin = index * slabRows_;
        return {begin, std::min(begin + slabRows_, shape_.x.states())};
    }
    std::size_t classCount() const { return synchrony_ ? shape_.m.spins() + 1 : 0; }

    void fillRightFactor(int worker, int workers);
    void factorSlab(const ItemRange& slab, int worker, int workers);
    void multiplyWhole(const ItemRange& slab);
    void logWeights(const ItemRange& slab, int worker, int workers);
    void scaleRows(const ItemRange& slab);
    void multiplyClass(const ItemRange& slab, std::size_t k);
    void binClass(const ItemRange& slab, std::size_t k, int worker, int workers);
    void multiplyMoments(const ItemRange& slab);
    void entryMoments(const ItemRange& slab, int worker, int workers);
    void addSlab(const ItemRange& slab);
    const StatisticsSums& sums() const { return sums_; }
    std::int64_t rescued() const;

    static std::size_t scratchBytes(const ProductShape& shape, int n, std::size_t slabRows, int workers);
    static std::size_t slabRowsFor(const ProductShape& shape, int n);

private:
    double* scratchOf(int worker) const { return teamScratch_.worker(worker); }
    void multiply(const ItemRange& slab, const double* right, const double* left, std::size_t first,
                  std::size_t inner, double alpha, double beta, double* out);
    void rowMoments(std::size_t row, std::size_t a, double* scratch);

    const GaugedModel& gauged_;
    ProductShape shape_;
    bool synchrony_;
    CallControl& control_;
    std::size_t bins_;
    double callMultiplyAdds_;
    std::size_t slabRows_;
    StatisticsTeamScratch teamScratch_;
    StatisticsScratch scratch_{};
    std::vector<std::int64_t> rescuedBy_;
    RescueRule rescue_{0.0, 0.0};
    MomentRescueRule momentRescue_{0.0, 0.0};
    StatisticsSums sums_, slabSums_;
};

}  // namespace split
}  // namespace ising

#endif
