// What the files of the three-way split share: the groups and shapes of the
// products, the model in the gauge of its reference state, the tables one
// product is built from, the sums it carries, and the steps each file
// provides.  Not part of the module's interface (split_partition.h).
//
// Notation.  One product has outer groups X (its rows, cut into slabs) and
// Y and the middle group M; a state is (x, m, y).  "High" and "low" are the
// two parts every score is kept in (see GaugedModel).
#ifndef ISING_SPLIT_SPLIT_INTERNAL_H
#define ISING_SPLIT_SPLIT_INTERNAL_H

#include "call_context.h"
#include "scratch_carver.h"
#include "split_partition.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <limits>
#include <vector>

namespace ising {
namespace split {

constexpr double ln2 = 0.693147180559945309417;
constexpr double negativeInfinity = -std::numeric_limits<double>::infinity();

// Groups larger than this would need more than 2^40 doubles.
constexpr int largestFactorBits = 40;

struct Group {
    int first = 0;
    int size = 0;
    std::size_t states() const { return std::size_t{1} << size; }
    std::size_t spins() const { return static_cast<std::size_t>(size); }
};

// 1 where spin i of the group is flipped from the reference in state a.
inline bool flipped(std::size_t a, int size, int i)
{
    return ((a >> (size - 1 - i)) & 1u) != 0;
}

// A score as a high part on the grid of GaugedModel and the rest below it.
struct ScoreParts {
    double high, low;
};

// The model in the gauge of the reference state, every coefficient split
// into a high part on a grid of 2^-e and a low part below it.  e is chosen
// so that every sum of high parts the computation forms (a score or the
// difference of two) is a multiple of 2^-e below 2^53 * 2^-e: such sums
// are exact in any order, the BLAS's included.  The low parts are below
// 2^-e each, so their sums round at that size, far below the scores'.
// Scores stay exact to a rounding of their own size wherever they cancel.
struct GaugedModel {
    int n = 0;
    std::vector<int> reference;   // r_j, +-1
    double referenceScore = 0.0;  // E(r), the diagonal's constant included
    std::vector<double> hHigh, hLow;
    std::vector<double> QHigh, QLow;  // n x n, zero diagonal
    std::size_t at(int j, int k) const
    {
        return static_cast<std::size_t>(j) + static_cast<std::size_t>(k) * static_cast<std::size_t>(n);
    }
};

// split_gauge.cpp: the reference state and the gauged model in parts.
GaugedModel gaugeModel(const IsingModel& model);
// A bound on the error of any score, or difference of two, that the
// gauged model's parts give: the rounding of the low parts' sums.
double scoreErrorBound(const GaugedModel& gauged);
// Whether every entry of W and b is finite.
bool finiteModel(const IsingModel& model);

// The three groups of one product.
struct ProductShape {
    Group x, m, y;
};

// split_plan.cpp: which groups a product takes, and its slabs.
ProductShape productShape(const SplitGroups& groups, int product);
// Rows of X per slab: as asked, or as the budget of one slab allows.
std::size_t slabRowsFor(const ProductShape& shape, std::size_t asked);
// split_products.cpp: the doubles a slab holds per row of X.
std::size_t slabDoublesPerRow(const ProductShape& shape);
// The rows of X that slice `slice` covers: contiguous, as even as can be.
ItemRange sliceRows(std::size_t rows, const SplitSlice& slice);

// The tables of one product, states x spins column-major where they are
// per spin.  Each group's flip indicators u (0/1), gauged spins t = 1 - 2u
// and own score in every state; and the cross factors U(a,k) = sum_i
// u_i(a) Q(i,k) of X-M, X-Y and Y-M (states of the first by spins of the
// second).  Scores in high and low parts.
struct GroupTables {
    double *flips, *spins, *scoreHigh, *scoreLow;
};
struct CrossFactor {
    double *high, *low;
};
struct ProductTables {
    GroupTables x, m, y;
    CrossFactor xm, xy, ym;
};

// split_factors.cpp
void layOutTables(ScratchCarver& carve, const ProductShape& shape, ProductTables& tables);
void fillTables(const GaugedModel& gauged, const ProductShape& shape, const ProductTables& tables);

// The sum of per-spin values v[k] (a cross factor's row, in high and low
// parts) over the flipped spins of every state of a group, from two
// tables over half the spins each: state = (upper half, lower half).
// Sums of high parts are exact in any order, so the tables give the bits
// of any other summation there; the low parts round at their own tiny size.
class HalfSums {
public:
    explicit HalfSums(int size) : size_(size), lowBits_(size / 2) {}
    static std::size_t scratchDoubles(int size)
    {
        return 2 * ((std::size_t{1} << (size - size / 2)) + (std::size_t{1} << (size / 2)));
    }

    // v: size values at stride `stride`, high parts and low parts.
    void build(const double* high, const double* low, std::size_t stride, double* scratch);
    double high(std::size_t state) const { return upperHigh_[state >> lowBits_] + lowerHigh_[state & mask_]; }
    double low(std::size_t state) const { return upperLow_[state >> lowBits_] + lowerLow_[state & mask_]; }

private:
    int size_, lowBits_;
    std::size_t mask_ = 0;
    double *upperHigh_ = nullptr, *upperLow_ = nullptr, *lowerHigh_ = nullptr, *lowerLow_ = nullptr;
};

// One column of a factor: `count` scores in high and low parts (the low
// parts in `low`, scratch), shifted by the entry of the largest sum, taken
// out as its two parts, and exponentiated in place of the high parts.
void shiftAndExponentiate(double* high, const double* low, std::size_t count, double& topHigh, double& topLow);

// Fills one column of an exponentiated factor over the states of M: the
// cross scores of one row (`cross`, at `stride`) summed over each state's
// flipped spins, with `score(state, high, low)` adding whatever else the
// factor holds, then shifted and exponentiated.  `scratch` holds the low
// parts (count) and the half-sum tables after them.
template <class Score>
void fillShiftedColumn(const double* crossHigh, const double* crossLow, std::size_t stride, int spins,
                       const Score& score, double* column, double* scratch, double& topHigh,
                       double& topLow)
{
    const std::size_t count = std::size_t{1} << spins;
    double* low = scratch;
    HalfSums sums(spins);
    sums.build(crossHigh, crossLow, stride, scratch + 2 * count);
    for (std::size_t b = 0; b < count; ++b) {
        const ScoreParts s = score(b, sums.high(b), sums.low(b));
        column[b] = s.high;
        low[b] = s.low;
    }
    shiftAndExponentiate(column, low, count, topHigh, topLow);
}

// split_rescue.cpp: when an entry of a product is summed again in the log
// domain, and that sum.
struct RescueRule {
    double lostRange;  // a product entry below this may have lost its range
    double floor;      // ... and matters when its log weight is at least this
};
RescueRule rescueRuleFor(const ProductShape& shape);
// Doubles of scratch one rescue needs.
std::size_t rescueScratchDoubles(const ProductShape& shape);
// log sum_m exp(G(a,m) + H(m,c)) from the scores themselves.
ScoreParts rescueEntry(const ProductShape& shape, const ProductTables& tables, std::size_t a, std::size_t c,
                       double* scratch);

// Sums with a common shift: the true values are exp(shift) times these.
struct ProductSums {
    double shift = negativeInfinity;
    double mass = 0.0;
    std::vector<double> first;   // sum w t_j
    std::vector<double> second;  // sum w t_j t_k, j < k at [j + k n]
};

// split_shifts.cpp: adds `part` (with its own shift) into `sums`, rescaling
// whichever has the smaller shift; the column sums travel with them.
void addShifted(ProductSums& sums, double* columns, const ProductSums& part, const double* partColumns,
                std::size_t columnCount, bool moments);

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
