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
#include <cstring>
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
    double* zeroRow;      // n zeros: the sums before row 0
    double* leafCoupling; // n x 16: column j's leaf rows times their spins (see leafEnergies)
    double* leafSign;     // 4 x 16: spin m+i of leaf state t
    double* energySign;   // 4 x 16: the same in the lane order of leafEnergies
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
    std::ptrdiff_t size[13];
};

inline ScratchLayout scratchLayout(std::ptrdiff_t n)
{
    const std::ptrdiff_t m = n - leafSpins;
    const std::ptrdiff_t ld = roundUp(n, 4);
    ScratchLayout L{n, m, ld,
                    {m * n, (m > 0 ? m : 1) * n, n, leafStates * n, leafSpins * leafStates, leafSpins * leafStates, leafStates,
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
    double* region[13];
    for (int i = 0; i < 13; ++i) {
        region[i] = p;
        p += L.size[i];
    }
    return {region[0], region[1], region[2], region[3], region[4], region[5],
            region[6], region[7], region[8], region[9], region[10], region[11], region[12]};
}

// acc + sign*x with sign +-1: the product is exact, so fusing it into one
// rounding changes nothing.
template <class Ops>
typename Ops::V addSigned(typename Ops::V acc, typename Ops::V sign, typename Ops::V x)
{
    if constexpr (Ops::hasFma)
        return Ops::fma(sign, x, acc);
    else
        return Ops::add(acc, Ops::mul(sign, x));
}

// 0.5*h + bias.  Fused only when the halving cannot round (see
// halvingIsExact), where one rounding is the plain code's.
template <class Ops, bool fusedHalf>
typename Ops::V halfPlus(typename Ops::V half, typename Ops::V h, typename Ops::V bias)
{
    if constexpr (fusedHalf)
        return Ops::fma(half, h, bias);
    else
        return Ops::add(Ops::mul(half, h), bias);
}

// True when 0.5*h is exact for every partial column sum h: every element of
// W is a multiple of 2^-1073 (all but the odd subnormals and the odd
// doubles of [2^-1022, 2^-1021)), so every sum of them is too, and halving
// one only shifts its exponent.
inline bool halvingIsExact(const double* W, std::ptrdiff_t count)
{
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, W + i, sizeof bits);
        const std::uint64_t exponent = (bits >> 52) & 0x7ff;
        if (exponent < 2 && (bits & 1u))
            return false;
    }
    return true;
}

// Rows from..m-1 of the prefix sums, after the enumerator changed spins
// from..m-1.  Row k is row k-1 plus s_k W(k,.), row 0 is 0 + s_0 W(0,.).
template <class Ops>
void updatePrefixSums(const ExactScratch& x, const std::int32_t* spins, std::ptrdiff_t n,
                      std::ptrdiff_t from, std::ptrdiff_t m)
{
    using V = typename Ops::V;
    const std::ptrdiff_t whole = n / 4 * 4;
    for (std::ptrdiff_t k = from; k < m; ++k) {
        const double sk = static_cast<double>(spins[k]);
        const V s = Ops::splat(sk);
        const double* row = x.prefixRows + k * n;
        double* sums = x.prefixSums + k * n;
        const double* previous = k == 0 ? x.zeroRow : sums - n;
        std::ptrdiff_t j = 0;
        for (; j < whole; j += 4)
            Ops::store(sums + j, addSigned<Ops>(Ops::load(previous + j), s, Ops::load(row + j)));
        for (; j < n; ++j)
            sums[j] = previous[j] + sk * row[j];
    }
}

// One step of the enumerator over the prefix spins (the tick of
// state_enumerator.cpp, here so that it inlines): returns the lowest
// position changed on the way to the next prefix, or -1 when all prefixes
// were visited.
inline std::ptrdiff_t nextPrefix(StateEnumerator& e)
{
    std::int32_t lowest = e.p;
    while (e.p >= 0) {
        if (e.p < lowest)
            lowest = e.p;
        std::int32_t& v = e.v[e.p];
        v = v + 2;
        if (v > 1)
            v = spinMark;
        if (v == spinMark) {
            e.p = e.p - 1;
        } else if (e.p == e.n - 1) {
            return lowest;
        } else {
            e.p = e.p + 1;
        }
    }
    return -1;
}

// E of the 16 states of the leaf.  Lane l of vector v holds state 4l + v:
// spins m and m+1 pick the lane and spins m+2 and m+3 the vector, so the
// first two leaf rows are added lane by lane, once for all four vectors, and
// the last two as broadcasts, and no lane ever moves.  x.energy[4v + l]
// receives the energy of state 4l + v.
template <class Ops, bool fusedHalf>
void leafEnergies(const ExactScratch& x, const IsingModel& model, const std::int32_t* spins,
                  std::ptrdiff_t m)
{
    using V = typename Ops::V;
    const std::ptrdiff_t n = model.n;
    const double* prefix = x.prefixSums + (m > 0 ? (m - 1) * n : 0);
    const V half = Ops::splat(0.5);
    V E0 = Ops::splat(0.0), E1 = E0, E2 = E0, E3 = E0;
    auto addColumn = [&](std::ptrdiff_t j, V s0, V s1, V s2, V s3) {
        const double* c = x.leafCoupling + leafStates * j;
        V level = Ops::add(Ops::splat(prefix[j]), Ops::load(c));
        level = Ops::add(level, Ops::load(c + 4));
        const V low = Ops::add(level, Ops::splat(c[8]));
        const V high = Ops::add(level, Ops::splat(c[9]));
        const V minus = Ops::splat(c[10]);
        const V plus = Ops::splat(c[11]);
        const V bias = Ops::splat(model.b[j]);
        E0 = addSigned<Ops>(E0, s0, halfPlus<Ops, fusedHalf>(half, Ops::add(low, minus), bias));
        E1 = addSigned<Ops>(E1, s1, halfPlus<Ops, fusedHalf>(half, Ops::add(low, plus), bias));
        E2 = addSigned<Ops>(E2, s2, halfPlus<Ops, fusedHalf>(half, Ops::add(high, minus), bias));
        E3 = addSigned<Ops>(E3, s3, halfPlus<Ops, fusedHalf>(half, Ops::add(high, plus), bias));
    };
    for (std::ptrdiff_t j = 0; j < m; ++j) {
        const V s = Ops::splat(static_cast<double>(spins[j]));
        addColumn(j, s, s, s, s);
    }
    for (std::ptrdiff_t j = m; j < n; ++j) {
        const double* s = x.energySign + leafStates * (j - m);
        addColumn(j, Ops::load(s), Ops::load(s + 4), Ops::load(s + 8), Ops::load(s + 12));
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
        a0 = addSigned<Ops>(a0, r0, h);
        a1 = addSigned<Ops>(a1, r1, h);
        a2 = addSigned<Ops>(a2, r2, h);
        a3 = addSigned<Ops>(a3, r3, h);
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
        a = addSigned<Ops>(a, r, Ops::splat(addend[t]));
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
        a = addSigned<Ops>(a, Ops::load(sign + t * ld), Ops::splat(addend[t]));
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

template <class Ops, bool fusedHalf>
ExactPass weighAllStatesWith(const IsingModel& model, std::int32_t* spins, double shift, double* table,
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
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        x.zeroRow[j] = 0.0;
        if (m == 0)
            x.prefixSums[j] = 0.0;
    }
    const double minus = -1.0, plus = 1.0;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        const double* w = model.W + m + j * n;
        const double c[leafStates] = {minus * w[0], minus * w[0], plus * w[0], plus * w[0],
                                      minus * w[1], plus * w[1],  minus * w[1], plus * w[1],
                                      minus * w[2], plus * w[2],  minus * w[3], plus * w[3],
                                      0.0,          0.0,          0.0,          0.0};
        for (std::ptrdiff_t t = 0; t < leafStates; ++t)
            x.leafCoupling[leafStates * j + t] = c[t];
    }
    for (std::ptrdiff_t i = 0; i < leafSpins; ++i)
        for (std::ptrdiff_t t = 0; t < leafStates; ++t)
            x.leafSign[leafStates * i + t] = ((t >> (leafSpins - 1 - i)) & 1) ? plus : minus;
    for (std::ptrdiff_t i = 0; i < leafSpins; ++i)
        for (std::ptrdiff_t v = 0; v < 4; ++v)
            for (std::ptrdiff_t l = 0; l < 4; ++l)
                x.energySign[leafStates * i + 4 * v + l] = x.leafSign[leafStates * i + 4 * l + v];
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
            const std::ptrdiff_t lowest = nextPrefix(prefix);
            if (lowest < 0)
                break;
            updatePrefixSums<Ops>(x, spins, n, lowest, m);
            if (wantMoments)
                for (std::ptrdiff_t k = lowest; k < m; ++k)
                    for (std::ptrdiff_t t = 0; t < leafStates; ++t)
                        x.rowSign[t * ld + k] = static_cast<double>(spins[k]);
        }
        leafEnergies<Ops, fusedHalf>(x, model, spins, m);
        for (std::ptrdiff_t t = 0; t < leafStates; ++t) {
            const double E = x.energy[4 * (t & 3) + (t >> 2)];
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
ExactPass weighAllStatesFast(const IsingModel& model, std::int32_t* spins, double shift, double* table,
                             const MomentSums* moments, void* scratchArea)
{
    if constexpr (Ops::hasFma)
        if (halvingIsExact(model.W, static_cast<std::ptrdiff_t>(model.n) * model.n))
            return weighAllStatesWith<Ops, true>(model, spins, shift, table, moments, scratchArea);
    return weighAllStatesWith<Ops, false>(model, spins, shift, table, moments, scratchArea);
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
