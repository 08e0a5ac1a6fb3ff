// Arithmetic on one Ising model: n spins s_j in {-1, +1}, couplings W
// (n x n, column-major) and biases b.  Score E(s) = 1/2 s'Ws + b's.
//
// Host-free: plain arrays, caller allocates, nothing here allocates.  The
// order of every floating-point operation is fixed and documented beside
// each function; the bits of every result depend on it.
#ifndef ISING_CORE_ISING_MODEL_H
#define ISING_CORE_ISING_MODEL_H

#include <cstdint>

namespace ising {

// Sums of weights below this have lost too many bits to subnormal weights
// (or are 0): a result that rests on one is weighed again with a larger
// shift.  Its mirror bounds the weights a sum may take without overflow.
constexpr double smallestTrustedSum = 0x1p-600;
constexpr double largestTrustedWeight = 0x1p600;

// Read-only view of the two argument arrays for the length of one call.
// W(k,j), row k and column j, is at W[k + j*n].  W need not be symmetric.
struct IsingModel {
    std::int32_t n;
    const double* W;
    const double* b;
};

// n spins, each -1 or +1 in a complete state.
struct SpinState {
    std::int32_t n;
    std::int32_t* s;
};

// Accumulators of the two derivative results: DW (n x n, column-major like
// W) and Db (n).  They start at zero and are added to in place.
struct MomentSums {
    std::int32_t n;
    double* DW;
    double* Db;
};

// M = sum_i (|b_i| + 0.5 * sum_j |W(j,i)|), columns outer, W in storage
// order.  M bounds |E(s)| for every state, so exp(E(s) - M) <= 1.
double energyOffset(const IsingModel& model);

// E(s) = sum_j s_j * (0.5 * h_j + b_j), h_j = sum_k s_k * W(k,j), rows in
// increasing order within a column, columns in increasing order.
double stateEnergy(const IsingModel& model, const std::int32_t* s);

// Adds one state of weight w: DW(k,j) += (d*w)*0.5 with d = s_j*s_k - [k==j]
// (so the diagonal only ever receives zeros), then Db(j) += s_j*w, column
// by column.
void addMoments(const MomentSums& sums, const std::int32_t* s, double w);

// Divides every DW(k,j) by dwDivisor, column by column, each column followed
// by Db(j) / dbDivisor.  A true division, never a reciprocal multiply.
void normaliseMoments(const MomentSums& sums, double dwDivisor, double dbDivisor);

}  // namespace ising

#endif
