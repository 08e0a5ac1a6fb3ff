// The fast exact pass, written once over a four-lane vector type (Ops:
// SimdPortable, SimdSse2 or SimdAvx2) and included only by the translation
// unit of each target.  Everything here has internal linkage, so each
// target's unit compiles its own copy with its own instruction set and no
// copy can be picked by the linker for another unit.
//
// Every lane does the plain sequence of operations of its state:
//   h_j = (((0 + s_0 W(0,j)) + s_1 W(1,j)) + ...) + s_(n-1) W(n-1,j)
//   E   = ((0 + s_0 (0.5 h_0 + b_0)) + s_1 (0.5 h_1 + b_1)) + ...
//   w   = exp(E - shift),  S = S + w in state order,
// and with moments DW(k,j) += s_k (s_j (w 0.5)), Db(j) += s_j w: products
// by +-1 are exact, so s_k (s_j (w 0.5)) is the plain (d w) 0.5 for k != j.
// The diagonal only ever receives (0 w) 0.5, which is +0, or NaN once a
// weight is NaN or +Inf: it is kept as one such sum, not as zeros.
#ifndef ISING_EXACT_EXACT_KERNEL_BODY_H
#define ISING_EXACT_EXACT_KERNEL_BODY_H

#include "exact_kernels.h"
#include "state_enumerator.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace ising {
namespace {

constexpr std::ptrdiff_t leafSpins = 4;
constexpr std::ptrdiff_t leafStates = 16;

inline std::ptrdiff_t roundUp(std::ptrdiff_t x, std::ptrdiff_t step) { return (x + step - 1) / step * step; }

// Scratch regions, each a whole number of 64-byte lines.  m = n - 4 prefix
// spins; ld = n rounded up to whole vectors, the padded column length.
struct ExactScratch {
    double* prefixRows;   // m x n: prefixRows[k*n + j] = W(k,j), row k of W made contiguous
    double* prefixSums;   // max(m,1) x n: [k*n + j] = h_j over rows 0..k of the current prefix
    double* leafCoupling; // n x 16: column j's leaf rows times their spins, as 4 vectors
    double* leafSign;     // 4 x 16: spin m+i of leaf state t
    double* energy;       // 16 energies of the current leaf
    double* weight;       // 16 weights of the current leaf
    double* columnAddend; // n x 16: s_j (w 0.5) of leaf state t
    double* rowSign;      // 16 x ld: s_k of leaf state t (padding rows +1)
    double* upper;        // ld x n: DW(k,j), k <= j, in whole vectors down column j
    double* dbSum;        // ld: Db
    double* diagonal;     // n: DW(j,j) on entry
};

struct ScratchLayout {
    std::ptrdiff_t n, m, ld;
    std::ptrdiff_t size[11];
};

inline ScratchLayout scratchLayout(std::ptrdiff_t n)
{
    const std::ptrdiff_t m = n - leafSpins;
    const std::ptrdiff_t ld = roundUp(n, 4);
    ScratchLayout L{n, m, ld,
                    {m * n, (m > 0 ? m : 1) * n, leafStates * n, leafSpins * leafStates, leafStates,
                     leafStates, leafStates * n, leafStates * ld, ld * n, ld, n}};
    for (std::ptrdiff_t& s : L.size)
        s = roundUp(s, 8);
    return L;
}

constexpr std::size_t scratchAlignment = 64;

inline std::size_t scratchBytes(std::ptrdiff_t n)
{
    const ScratchLayout L = scratchLayout(n);
    std::size_t doubles = 0;
    for (std::ptrdiff_t s : L.size)
        doubles += static_cast<std::size_t>(s);
    return doubles * sizeof(double) + scratchAlignment;
}

inline ExactScratch carveScratch(void* raw, std::ptrdiff_t n)
{
    const ScratchLayout L = scratchLayout(n);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(raw);
    double* p = reinterpret_cast<double*>((address + scratchAlignment - 1) / scratchAlignment * scratchAlignment);
    double* region[11];
    for (int i = 0; i < 11; ++i) {
        region[i] = p;
        p += L.size[i];
    }
    return {region[0], region[1], region[2], region[3], region[4], region[5],
            region[6], region[7], region[8], region[9], region[10]};
}

// Rows from..m-1 of the prefix sums, after the enumerator changed spins from..m-1.
inline void updatePrefixSums(const ExactScratch& x, const std::int32_t* spins, std::ptrdiff_t n,
                             std::ptrdiff_t from, std::ptrdiff_t m)
{
    for (std::ptrdiff_t k = from; k < m; ++k) {
        const double sk = static_cast<double>(spins[k]);
        const double* row = x.prefixRows + k * n;
        double* sums = x.prefixSums + k * n;
        if (k == 0) {
            for (std::ptrdiff_t j = 0; j < n; ++j)
                sums[j] = 0.0 + sk * row[j];
        } else {
            const double* previous = sums - n;
            for (std::ptrdiff_t j = 0; j < n; ++j)
                sums[j] = previous[j] + sk * row[j];
        }
    }
}

// E of the 16 states of the leaf: state t = 4v + lane in vector v.
template <class Ops>
void leafEnergies(const ExactScratch& x, const IsingModel& model, const std::int32_t* spins,
                  std::ptrdiff_t m)
{
    using V = typename Ops::V;
    const std::ptrdiff_t n = model.n;
    const double* prefix = x.prefixSums + (m > 0 ? (m - 1) * n : 0);
    const V half = Ops::splat(0.5);
    V E0 = Ops::splat(0.0), E1 = E0, E2 = E0, E3 = E0;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        const double* c = x.leafCoupling + leafStates * j;
        // Spin m selects the vector pair, spin m+1 the vector, m+2 and m+3 the lane.
        V level = Ops::add(Ops::splat(prefix[j]), Ops::load(c));
        level = Ops::add(level, Ops::load(c + 4));
        const V third = Ops::load(c + 8);
        const V fourth = Ops::load(c + 12);
        const V bias = Ops::splat(model.b[j]);
        const V h0 = Ops::add(Ops::add(Ops::template lane<0>(level), third), fourth);
        const V h1 = Ops::add(Ops::add(Ops::template lane<1>(level), third), fourth);
        const V h2 = Ops::add(Ops::add(Ops::template lane<2>(level), third), fourth);
        const V h3 = Ops::add(Ops::add(Ops::template lane<3>(level), third), fourth);
        const V t0 = Ops::add(Ops::mul(half, h0), bias);
        const V t1 = Ops::add(Ops::mul(half, h1), bias);
        const V t2 = Ops::add(Ops::mul(half, h2), bias);
        const V t3 = Ops::add(Ops::mul(half, h3), bias);
        if (j < m) {
            const V s = Ops::splat(static_cast<double>(spins[j]));
            E0 = Ops::add(E0, Ops::mul(s, t0));
            E1 = Ops::add(E1, Ops::mul(s, t1));
            E2 = Ops::add(E2, Ops::mul(s, t2));
            E3 = Ops::add(E3, Ops::mul(s, t3));
        } else {
            const double* s = x.leafSign + leafStates * (j - m);
            E0 = Ops::add(E0, Ops::mul(Ops::load(s), t0));
            E1 = Ops::add(E1, Ops::mul(Ops::load(s + 4), t1));
            E2 = Ops::add(E2, Ops::mul(Ops::load(s + 8), t2));
            E3 = Ops::add(E3, Ops::mul(Ops::load(s + 12), t3));
        }
    }
    Ops::store(x.energy, E0);
    Ops::store(x.energy + 4, E1);
    Ops::store(x.energy + 8, E2);
    Ops::store(x.energy + 12, E3);
}

// sums[0..3] += sign * addend[t] for t = 0..15, for four vectors of rows
// whose spins the leaf does not change.
template <class Ops>
void addToFourFixedBlocks(double* sums, const double* sign, const double* addend)
{
    using V = typename Ops::V;
    V a0 = Ops::load(sums), a1 = Ops::load(sums + 4), a2 = Ops::load(sums + 8), a3 = Ops::load(sums + 12);
    const V r0 = Ops::load(sign), r1 = Ops::load(sign + 4), r2 = Ops::load(sign + 8), r3 = Ops::load(sign + 12);
    for (std::ptrdiff_t t = 0; t < leafStates; ++t) {
        const V h = Ops::splat(addend[t]);
        a0 = Ops::add(a0, Ops::mul(r0, h));
        a1 = Ops::add(a1, Ops::mul(r1, h));
        a2 = Ops::add(a2, Ops::mul(r2, h));
        a3 = Ops::add(a3, Ops::mul(r3, h));
    }
    Ops::store(sums, a0);
    Ops::store(sums + 4, a1);
    Ops::store(sums + 8, a2);
    Ops::store(sums + 12, a3);
}

template <class Ops>
void addToFixedBlock(double* sums, const double* sign, const double* addend)
{
    using V = typename Ops::V;
    V a = Ops::load(sums);
    const V r = Ops::load(sign);
    for (std::ptrdiff_t t = 0; t < leafStates; ++t)
        a = Ops::add(a, Ops::mul(r, Ops::splat(addend[t])));
    Ops::store(sums, a);
}

// The same for a vector of rows holding leaf spins: the signs of state t
// are at sign + t*ld.
template <class Ops>
void addToLeafBlock(double* sums, const double* sign, std::ptrdiff_t ld, const double* addend)
{
    using V = typename Ops::V;
    V a = Ops::load(sums);
    for (std::ptrdiff_t t = 0; t < leafStates; ++t)
        a = Ops::add(a, Ops::mul(Ops::load(sign + t * ld), Ops::splat(addend[t])));
    Ops::store(sums, a);
}

// Adds the leaf's 16 addends, each times the row spins of its state, to the
// first `blocks` vectors of a column of sums.
template <class Ops>
void addToColumn(double* sums, std::ptrdiff_t blocks, std::ptrdiff_t fixedBlocks,
                 const double* rowSign, std::ptrdiff_t ld, const double* addend)
{
    const std::ptrdiff_t fixed = blocks < fixedBlocks ? blocks : fixedBlocks;
    std::ptrdiff_t b = 0;
    for (; b + 4 <= fixed; b += 4)
        addToFourFixedBlocks<Ops>(sums + 4 * b, rowSign + 4 * b, addend);
    for (; b < fixed; ++b)
        addToFixedBlock<Ops>(sums + 4 * b, rowSign + 4 * b, addend);
    for (; b < blocks; ++b)
        addToLeafBlock<Ops>(sums + 4 * b, rowSign + 4 * b, ld, addend);
}

template <class Ops>
void leafMoments(const ExactScratch& x, const std::int32_t* spins, std::ptrdiff_t n, std::ptrdiff_t m,
                 std::ptrdiff_t ld, typename Ops::V& diagonalSum)
{
    using V = typename Ops::V;
    const V half = Ops::splat(0.5);
    const V zero = Ops::splat(0.0);
    V halfWeight[4];
    for (int v = 0; v < 4; ++v) {
        const V w = Ops::load(x.weight + 4 * v);
        halfWeight[v] = Ops::mul(w, half);
        diagonalSum = Ops::add(diagonalSum, Ops::mul(zero, w));
    }
    for (std::ptrdiff_t j = 0; j < m; ++j) {
        const V s = Ops::splat(static_cast<double>(spins[j]));
        for (int v = 0; v < 4; ++v)
            Ops::store(x.columnAddend + leafStates * j + 4 * v, Ops::mul(s, halfWeight[v]));
    }
    for (std::ptrdiff_t j = m; j < n; ++j) {
        const double* s = x.leafSign + leafStates * (j - m);
        for (int v = 0; v < 4; ++v)
            Ops::store(x.columnAddend + leafStates * j + 4 * v, Ops::mul(Ops::load(s + 4 * v), halfWeight[v]));
    }
    const std::ptrdiff_t fixedBlocks = m / 4;
    for (std::ptrdiff_t j = 0; j < n; ++j)
        addToColumn<Ops>(x.upper + j * ld, j / 4 + 1, fixedBlocks, x.rowSign, ld, x.columnAddend + leafStates * j);
    addToColumn<Ops>(x.dbSum, ld / 4, fixedBlocks, x.rowSign, ld, x.weight);
}

template <class Ops>
ExactPass weighAllStatesFast(const IsingModel& model, std::int32_t* spins, double shift, double* table,
                             const MomentSums* moments, void* scratchArea)
{
    using V = typename Ops::V;
    const std::ptrdiff_t n = model.n;
    const std::ptrdiff_t m = n - leafSpins;
    const std::ptrdiff_t ld = roundUp(n, 4);
    const ExactScratch x = carveScratch(scratchArea, n);
    const bool wantMoments = !table && moments;

    for (std::ptrdiff_t k = 0; k < m; ++k)
        for (std::ptrdiff_t j = 0; j < n; ++j)
            x.prefixRows[k * n + j] = model.W[k + j * n];
    if (m == 0)
        for (std::ptrdiff_t j = 0; j < n; ++j)
            x.prefixSums[j] = 0.0;
    const double minus = -1.0, plus = 1.0;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        const double* w = model.W + m + j * n;
        const double c[leafStates] = {minus * w[0], minus * w[0], plus * w[0], plus * w[0],
                                      minus * w[1], plus * w[1],  minus * w[1], plus * w[1],
                                      minus * w[2], minus * w[2], plus * w[2], plus * w[2],
                                      minus * w[3], plus * w[3],  minus * w[3], plus * w[3]};
        for (std::ptrdiff_t t = 0; t < leafStates; ++t)
            x.leafCoupling[leafStates * j + t] = c[t];
    }
    for (std::ptrdiff_t i = 0; i < leafSpins; ++i)
        for (std::ptrdiff_t t = 0; t < leafStates; ++t)
            x.leafSign[leafStates * i + t] = ((t >> (leafSpins - 1 - i)) & 1) ? plus : minus;
    if (wantMoments) {
        for (std::ptrdiff_t j = 0; j < n; ++j) {
            for (std::ptrdiff_t k = 0; k < ld; ++k)
                x.upper[k + j * ld] = k < n ? moments->DW[k + j * n] : 0.0;
            x.diagonal[j] = moments->DW[j + j * n];
        }
        for (std::ptrdiff_t k = 0; k < ld; ++k) {
            x.dbSum[k] = k < n ? moments->Db[k] : 0.0;
            for (std::ptrdiff_t t = 0; t < leafStates; ++t)
                x.rowSign[t * ld + k] = (k >= m && k < n) ? x.leafSign[leafStates * (k - m) + t] : plus;
        }
    }

    V diagonalSum = Ops::splat(0.0);
    double S = 0.0;
    double maxEnergy = -std::numeric_limits<double>::infinity();
    double* cursor = table;
    StateEnumerator prefix{static_cast<std::int32_t>(m), spins, 0};
    if (m > 0)
        startEnumeration(prefix);
    for (;;) {
        if (m > 0) {
            // Run the odometer over the prefix; every position it ticks has changed.
            std::ptrdiff_t lowest = prefix.p;
            bool ready = false;
            while (prefix.p >= 0) {
                if (prefix.p < lowest)
                    lowest = prefix.p;
                if (enumeratorTick(prefix)) {
                    ready = true;
                    break;
                }
            }
            if (!ready)
                break;
            updatePrefixSums(x, spins, n, lowest, m);
            if (wantMoments)
                for (std::ptrdiff_t k = lowest; k < m; ++k)
                    for (std::ptrdiff_t t = 0; t < leafStates; ++t)
                        x.rowSign[t * ld + k] = static_cast<double>(spins[k]);
        }
        leafEnergies<Ops>(x, model, spins, m);
        for (std::ptrdiff_t t = 0; t < leafStates; ++t) {
            const double E = x.energy[t];
            const double w = std::exp(E - shift);
            S = S + w;
            if (E > maxEnergy)
                maxEnergy = E;
            x.weight[t] = w;
        }
        if (table) {
            for (std::ptrdiff_t t = 0; t < leafStates; ++t)
                cursor[t] = x.weight[t];
            cursor += leafStates;
        } else if (wantMoments) {
            leafMoments<Ops>(x, spins, n, m, ld, diagonalSum);
        }
        if (m == 0)
            break;
    }

    if (wantMoments) {
        double lanes[4];
        Ops::store(lanes, diagonalSum);
        const double zeroOrNan = ((0.0 + lanes[0]) + lanes[1]) + (lanes[2] + lanes[3]);
        for (std::ptrdiff_t j = 0; j < n; ++j) {
            for (std::ptrdiff_t k = 0; k < j; ++k) {
                const double v = x.upper[k + j * ld];
                moments->DW[k + j * n] = v;
                moments->DW[j + k * n] = v;
            }
            moments->DW[j + j * n] = x.diagonal[j] + zeroOrNan;
            moments->Db[j] = x.dbSum[j];
        }
    }
    return {S, maxEnergy};
}

template <class Ops>
void divideTableFast(double* table, std::size_t count, double S)
{
    const typename Ops::V divisor = Ops::splat(S);
    for (std::size_t k = 0; k < count; k += 4)
        Ops::store(table + k, Ops::div(Ops::load(table + k), divisor));
}

}  // namespace
}  // namespace ising

#endif
