// The importance sampler's kernels, written once over a four-lane vector
// type (Ops: SimdPortable, SimdSse2 or SimdAvx2) and included only by the
// translation unit of each target.  Everything here has internal linkage,
// so each target's unit compiles its own copy with its own instruction set.
//
// Energies, one sample per lane, exactly the plain sequence:
//   h_j = (((0 + s_0 W(0,j)) + s_1 W(1,j)) + ...) + s_(n-1) W(n-1,j)
//   E   = ((0 + s_0 (0.5 h_0 + b_0)) + s_1 (0.5 h_1 + b_1)) + ...
// Moments, elements of a column in the lanes: DW(k,j) += s_k (s_j (w 0.5)).
// Products by +-1 are exact, so this is the plain (d w) 0.5 for k != j.  The
// diagonal receives the plain (0 w) 0.5 (+0, or NaN once w is NaN or Inf),
// computed apart; Db(j) += s_j w.
#ifndef ISING_IMPORTANCE_IMPORTANCE_KERNEL_BODY_H
#define ISING_IMPORTANCE_IMPORTANCE_KERNEL_BODY_H

#include "importance_kernels.h"

#include "philox_lanes.h"
#include "simd_unroll.h"

#include <cstddef>
#include <cstdint>

namespace ising {
namespace {

constexpr std::ptrdiff_t batchLanes = importanceBatch;
constexpr int batchVectors = importanceBatch / 4;

// Adds to E the terms s_j (0.5 h_j + b_j) of columns j .. j + Columns - 1
// for every sample of the batch, each h_j summed over the rows in order.
// Each spin vector loaded once serves every column.
template <class Ops, int Columns>
ISING_SIMD_INLINE void addColumnEnergies(const IsingModel& model, const double* laneSpins, std::ptrdiff_t j,
                                         typename Ops::V (&E)[batchVectors])
{
    using V = typename Ops::V;
    const std::ptrdiff_t n = model.n;
    const V half = Ops::splat(0.5);
    V h[Columns][batchVectors];
    ISING_UNROLL
    for (int c = 0; c < Columns; ++c)
        ISING_UNROLL
        for (int u = 0; u < batchVectors; ++u)
            h[c][u] = Ops::splat(0.0);
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        const double* s = laneSpins + k * batchLanes;
        V spin[batchVectors];
        ISING_UNROLL
        for (int u = 0; u < batchVectors; ++u)
            spin[u] = Ops::load(s + 4 * u);
        ISING_UNROLL
        for (int c = 0; c < Columns; ++c) {
            const V w = Ops::splat(model.W[k + (j + c) * n]);
            ISING_UNROLL
            for (int u = 0; u < batchVectors; ++u)
                h[c][u] = Ops::add(h[c][u], Ops::mul(spin[u], w));
        }
    }
    ISING_UNROLL
    for (int c = 0; c < Columns; ++c) {
        const double* s = laneSpins + (j + c) * batchLanes;
        const V bias = Ops::splat(model.b[j + c]);
        ISING_UNROLL
        for (int u = 0; u < batchVectors; ++u)
            E[u] = Ops::add(E[u], Ops::mul(Ops::load(s + 4 * u), Ops::add(Ops::mul(half, h[c][u]), bias)));
    }
}

// The energies of a batch, columns in order.  Columns of W run together in
// groups of `Columns`: two need 8 accumulators, which fit the AVX2
// registers but not the SSE2 ones (two halves each).
template <class Ops, int Columns>
void batchEnergiesFast(const IsingModel& model, const double* laneSpins, double* energies)
{
    using V = typename Ops::V;
    const std::ptrdiff_t n = model.n;
    V E[batchVectors];
    ISING_UNROLL
    for (int u = 0; u < batchVectors; ++u)
        E[u] = Ops::splat(0.0);
    std::ptrdiff_t j = 0;
    for (; j + Columns <= n; j += Columns)
        addColumnEnergies<Ops, Columns>(model, laneSpins, j, E);
    for (; j < n; ++j)
        addColumnEnergies<Ops, 1>(model, laneSpins, j, E);
    ISING_UNROLL
    for (int u = 0; u < batchVectors; ++u)
        Ops::store(energies + 4 * u, E[u]);
}

// Elements k .. k + 4 Blocks - 1 of one column of DW through every sample
// of the batch: coefficient[i] = s_j (w_i 0.5) of sample i.
template <class Ops, int Blocks, bool Scaled>
void addColumnBlock(double* column, const double* sampleSpins, std::ptrdiff_t n, std::int32_t count,
                    const double* coefficient, const double* factors)
{
    using V = typename Ops::V;
    V acc[Blocks];
    ISING_UNROLL
    for (int u = 0; u < Blocks; ++u)
        acc[u] = Ops::load(column + 4 * u);
    for (std::int32_t i = 0; i < count; ++i) {
        const double* s = sampleSpins + i * n;
        const V c = Ops::splat(coefficient[i]);
        if (Scaled) {
            const V f = Ops::splat(factors[i]);
            ISING_UNROLL
            for (int u = 0; u < Blocks; ++u)
                acc[u] = Ops::mul(acc[u], f);
        }
        ISING_UNROLL
        for (int u = 0; u < Blocks; ++u)
            acc[u] = Ops::add(acc[u], Ops::mul(Ops::load(s + 4 * u), c));
    }
    ISING_UNROLL
    for (int u = 0; u < Blocks; ++u)
        Ops::store(column + 4 * u, acc[u]);
}

template <class Ops, int Blocks, bool Scaled>
void addBatchMomentsOf(const MomentSums& sums, std::int32_t firstColumn, std::int32_t endColumn,
                       const double* sampleSpins, std::int32_t count, const double* weights, const double* factors)
{
    const std::ptrdiff_t n = sums.n;
    double halfWeight[importanceBatch], diagonalAddend[importanceBatch], coefficient[importanceBatch];
    for (std::int32_t i = 0; i < count; ++i) {
        halfWeight[i] = weights[i] * 0.5;
        diagonalAddend[i] = (0.0 * weights[i]) * 0.5;
    }
    for (std::ptrdiff_t j = firstColumn; j < endColumn; ++j) {
        double* column = sums.DW + j * n;
        for (std::int32_t i = 0; i < count; ++i)
            coefficient[i] = sampleSpins[i * n + j] * halfWeight[i];
        // The blocks also pass over the diagonal element with a wrong
        // addend; it is summed apart and written back after them.
        double diagonal = column[j];
        std::ptrdiff_t k = 0;
        for (; k + 4 * Blocks <= n; k += 4 * Blocks)
            addColumnBlock<Ops, Blocks, Scaled>(column + k, sampleSpins + k, n, count, coefficient, factors);
        for (; k + 4 <= n; k += 4)
            addColumnBlock<Ops, 1, Scaled>(column + k, sampleSpins + k, n, count, coefficient, factors);
        for (; k < n; ++k) {
            double a = column[k];
            for (std::int32_t i = 0; i < count; ++i) {
                if (Scaled)
                    a = a * factors[i];
                a = a + sampleSpins[i * n + k] * coefficient[i];
            }
            column[k] = a;
        }
        double db = sums.Db[j];
        for (std::int32_t i = 0; i < count; ++i) {
            if (Scaled) {
                diagonal = diagonal * factors[i];
                db = db * factors[i];
            }
            diagonal = diagonal + diagonalAddend[i];
            db = db + sampleSpins[i * n + j] * weights[i];
        }
        column[j] = diagonal;
        sums.Db[j] = db;
    }
}

template <class Ops, int Blocks>
void addBatchMomentsFast(const MomentSums& sums, std::int32_t firstColumn, std::int32_t endColumn,
                         const double* sampleSpins, std::int32_t count, const double* weights, const double* factors)
{
    if (factors)
        addBatchMomentsOf<Ops, Blocks, true>(sums, firstColumn, endColumn, sampleSpins, count, weights, factors);
    else
        addBatchMomentsOf<Ops, Blocks, false>(sums, firstColumn, endColumn, sampleSpins, count, weights, nullptr);
}

}  // namespace
}  // namespace ising

#endif
