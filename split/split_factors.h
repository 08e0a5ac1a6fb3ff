// The tables one product of the split is built from (each group's flips,
// gauged spins and scores; the cross factors between groups), the sums
// over half a group's spins, and one exponentiated column of a factor.
#ifndef ISING_SPLIT_SPLIT_FACTORS_H
#define ISING_SPLIT_SPLIT_FACTORS_H

#include "scratch_carver.h"
#include "split_gauge.h"
#include "split_plan.h"

#include <cstddef>

namespace ising {
namespace split {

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

// The tables' regions, and their contents.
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

}  // namespace split
}  // namespace ising

#endif
