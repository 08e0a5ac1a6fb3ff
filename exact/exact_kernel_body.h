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

// One vector of moment sums and where its leaf addends come from: each leaf
// adds sign(t) * addend[t] for t = 0..15, in state order, with sign(t) the
// row spins of state t (at sign + t*ld, or at sign for all t when the rows
// are prefix rows, which the leaf does not change).
struct MomentBlock {
    double* sums;
    const double* sign;
    const double* addend;
};

// Blocks go six at a time, so that six independent sums are in flight.
constexpr std::ptrdiff_t blocksAtOnce = 6;

constexpr std::ptrdiff_t blockDoubles = (sizeof(MomentBlock) + sizeof(double) - 1) / sizeof(double);

inline std::ptrdiff_t momentBlockCount(std::ptrdiff_t n, std::ptrdiff_t ld)
{
    std::ptrdiff_t count = ld / 4;
    for (std::ptrdiff_t j = 0; j < n; ++j)
        count += j / 4 + 1;
    return count + 2 * blocksAtOnce;
}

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
    double* spare;        // 4: where padding blocks add
    MomentBlock* blocks;  // the moment plan (see planMoments)
};

struct ScratchLayout {
    std::ptrdiff_t n, m, ld;
    std::ptrdiff_t size[15];
};

inline ScratchLayout scratchLayout(std::ptrdiff_t n)
{
    const std::ptrdiff_t m = n - leafSpins;
    const std::ptrdiff_t ld = roundUp(n, 4);
    ScratchLayout L{n, m, ld,
                    {m * n, (m > 0 ? m : 1) * n, n, leafStates * n, leafSpins * leafStates, leafSpins * leafStates, leafStates,
                     leafStates, leafStates * n, leafStates * ld, ld * n, ld, n, 4,
                     momentBlockCount(n, ld) * blockDoubles}};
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
    double* region[15];
    for (int i = 0; i < 15; ++i) {
        region[i] = p;
        p += L.size[i];
    }
    return {region[0], region[1], region[2], region[3], region[4], region[5],
            region[6], region[7], region[8], region[9], region[10], region[11], region[12], region[13],
            reinterpret_cast<MomentBlock*>(region[14])};
}

// acc + sign*x with sign +-1: the product is exact, so fusing it into one
// rounding changes nothing.
template <class Ops>
ISING_SIMD_INLINE typename Ops::V addSigned(typename Ops::V acc, typename Ops::V sign, typename Ops::V x)
{
    if constexpr (Ops::hasFma)
        return Ops::fma(sign, x, acc);
    else
        return Ops::add(acc, Ops::mul(sign, x));
}

// 0.5*h + bias.  Fused only when the halving cannot round (see
// halvingIsExact), where one rounding is the plain code's.
template <class Ops, bool fusedHalf>
ISING_SIMD_INLINE typename Ops::V halfPlus(typename Ops::V half, typename Ops::V h, typename Ops::V bias)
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

// Adds column j's terms s_j (0.5 h_j + b_j) to the energies of the leaf,
// finishing h_j from the prefix sum with the leaf rows in c (see below).
template <class Ops, bool fusedHalf>
ISING_SIMD_INLINE void addEnergyColumn(typename Ops::V (&E)[4], const double* c, double prefixSum, double b,
                                       typename Ops::V s0, typename Ops::V s1, typename Ops::V s2,
                                       typename Ops::V s3)
{
    using V = typename Ops::V;
    const V half = Ops::splat(0.5);
    V level = Ops::add(Ops::splat(prefixSum), Ops::load(c));
    level = Ops::add(level, Ops::load(c + 4));
    const V low = Ops::add(level, Ops::splat(c[8]));
    const V high = Ops::add(level, Ops::splat(c[9]));
    const V minus = Ops::splat(c[10]);
    const V plus = Ops::splat(c[11]);
    const V bias = Ops::splat(b);
    E[0] = addSigned<Ops>(E[0], s0, halfPlus<Ops, fusedHalf>(half, Ops::add(low, minus), bias));
    E[1] = addSigned<Ops>(E[1], s1, halfPlus<Ops, fusedHalf>(half, Ops::add(low, plus), bias));
    E[2] = addSigned<Ops>(E[2], s2, halfPlus<Ops, fusedHalf>(half, Ops::add(high, minus), bias));
    E[3] = addSigned<Ops>(E[3], s3, halfPlus<Ops, fusedHalf>(half, Ops::add(high, plus), bias));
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
    V E[4] = {Ops::splat(0.0), Ops::splat(0.0), Ops::splat(0.0), Ops::splat(0.0)};
    for (std::ptrdiff_t j = 0; j < m; ++j) {
        const V s = Ops::splat(static_cast<double>(spins[j]));
        addEnergyColumn<Ops, fusedHalf>(E, x.leafCoupling + leafStates * j, prefix[j], model.b[j], s, s, s, s);
    }
    for (std::ptrdiff_t j = m; j < n; ++j) {
        const double* s = x.energySign + leafStates * (j - m);
        addEnergyColumn<Ops, fusedHalf>(E, x.leafCoupling + leafStates * j, prefix[j], model.b[j], Ops::load(s),
                                        Ops::load(s + 4), Ops::load(s + 8), Ops::load(s + 12));
    }
    for (int v = 0; v < 4; ++v)
        Ops::store(x.energy + 4 * v, E[v]);
}

// The sums stay in registers: written out, not as arrays in loops, which
// the compiler may leave in memory.  Three at a time where a vector takes
// two registers (SSE2, and the portable type compiled for SSE2), six where
// it takes one.
template <class Ops, bool fixedSigns>
ISING_SIMD_INLINE void addToThreeBlocks(const MomentBlock* block, std::ptrdiff_t ld)
{
    using V = typename Ops::V;
    V a0 = Ops::load(block[0].sums), a1 = Ops::load(block[1].sums), a2 = Ops::load(block[2].sums);
    const double *s0 = block[0].sign, *s1 = block[1].sign, *s2 = block[2].sign;
    const double *h0 = block[0].addend, *h1 = block[1].addend, *h2 = block[2].addend;
    if constexpr (fixedSigns) {
        const V r0 = Ops::load(s0), r1 = Ops::load(s1), r2 = Ops::load(s2);
        for (std::ptrdiff_t t = 0; t < leafStates; ++t) {
            a0 = addSigned<Ops>(a0, r0, Ops::splat(h0[t]));
            a1 = addSigned<Ops>(a1, r1, Ops::splat(h1[t]));
            a2 = addSigned<Ops>(a2, r2, Ops::splat(h2[t]));
        }
    } else {
        for (std::ptrdiff_t t = 0; t < leafStates; ++t) {
            const std::ptrdiff_t row = t * ld;
            a0 = addSigned<Ops>(a0, Ops::load(s0 + row), Ops::splat(h0[t]));
            a1 = addSigned<Ops>(a1, Ops::load(s1 + row), Ops::splat(h1[t]));
            a2 = addSigned<Ops>(a2, Ops::load(s2 + row), Ops::splat(h2[t]));
        }
    }
    Ops::store(block[0].sums, a0);
    Ops::store(block[1].sums, a1);
    Ops::store(block[2].sums, a2);
}

template <class Ops, bool fixedSigns>
ISING_SIMD_INLINE void addToSixBlocks(const MomentBlock* block, std::ptrdiff_t ld)
{
    using V = typename Ops::V;
    if constexpr (!Ops::oneRegister) {
        addToThreeBlocks<Ops, fixedSigns>(block, ld);
        addToThreeBlocks<Ops, fixedSigns>(block + 3, ld);
        return;
    }
    V a0 = Ops::load(block[0].sums), a1 = Ops::load(block[1].sums), a2 = Ops::load(block[2].sums);
    V a3 = Ops::load(block[3].sums), a4 = Ops::load(block[4].sums), a5 = Ops::load(block[5].sums);
    const double *s0 = block[0].sign, *s1 = block[1].sign, *s2 = block[2].sign;
    const double *s3 = block[3].sign, *s4 = block[4].sign, *s5 = block[5].sign;
    const double *h0 = block[0].addend, *h1 = block[1].addend, *h2 = block[2].addend;
    const double *h3 = block[3].addend, *h4 = block[4].addend, *h5 = block[5].addend;
    if constexpr (fixedSigns) {
        const V r0 = Ops::load(s0), r1 = Ops::load(s1), r2 = Ops::load(s2);
        const V r3 = Ops::load(s3), r4 = Ops::load(s4), r5 = Ops::load(s5);
        for (std::ptrdiff_t t = 0; t < leafStates; ++t) {
            a0 = addSigned<Ops>(a0, r0, Ops::splat(h0[t]));
            a1 = addSigned<Ops>(a1, r1, Ops::splat(h1[t]));
            a2 = addSigned<Ops>(a2, r2, Ops::splat(h2[t]));
            a3 = addSigned<Ops>(a3, r3, Ops::splat(h3[t]));
            a4 = addSigned<Ops>(a4, r4, Ops::splat(h4[t]));
            a5 = addSigned<Ops>(a5, r5, Ops::splat(h5[t]));
        }
    } else {
        for (std::ptrdiff_t t = 0; t < leafStates; ++t) {
            const std::ptrdiff_t row = t * ld;
            a0 = addSigned<Ops>(a0, Ops::load(s0 + row), Ops::splat(h0[t]));
            a1 = addSigned<Ops>(a1, Ops::load(s1 + row), Ops::splat(h1[t]));
            a2 = addSigned<Ops>(a2, Ops::load(s2 + row), Ops::splat(h2[t]));
            a3 = addSigned<Ops>(a3, Ops::load(s3 + row), Ops::splat(h3[t]));
            a4 = addSigned<Ops>(a4, Ops::load(s4 + row), Ops::splat(h4[t]));
            a5 = addSigned<Ops>(a5, Ops::load(s5 + row), Ops::splat(h5[t]));
        }
    }
    Ops::store(block[0].sums, a0);
    Ops::store(block[1].sums, a1);
    Ops::store(block[2].sums, a2);
    Ops::store(block[3].sums, a3);
    Ops::store(block[4].sums, a4);
    Ops::store(block[5].sums, a5);
}

// The blocks of one pass: DW's upper triangle column by column (rows 0..j
// of column j in whole vectors; the diagonal and the rows below it that
// this takes along are never read), then Db.  Blocks of prefix rows come
// first, padded to a multiple of six with blocks that add into a spare
// vector, then the blocks holding leaf rows, padded likewise.
struct MomentPlan {
    MomentBlock* fixed;
    std::ptrdiff_t fixedCount;
    MomentBlock* leaf;
    std::ptrdiff_t leafCount;
};

inline MomentPlan planMoments(const ExactScratch& x, std::ptrdiff_t n, std::ptrdiff_t m, std::ptrdiff_t ld)
{
    const std::ptrdiff_t fixedBlocks = m / 4;
    std::ptrdiff_t fixedCount = 0;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        const std::ptrdiff_t blocks = j / 4 + 1;
        fixedCount += blocks < fixedBlocks ? blocks : fixedBlocks;
    }
    fixedCount += fixedBlocks;
    MomentBlock* fixed = x.blocks;
    MomentBlock* leaf = x.blocks + roundUp(fixedCount, blocksAtOnce);
    std::ptrdiff_t f = 0, l = 0;
    auto add = [&](double* sums, std::ptrdiff_t b, const double* addend) {
        const MomentBlock block{sums + 4 * b, x.rowSign + 4 * b, addend};
        if (b < fixedBlocks)
            fixed[f++] = block;
        else
            leaf[l++] = block;
    };
    for (std::ptrdiff_t j = 0; j < n; ++j)
        for (std::ptrdiff_t b = 0; b <= j / 4; ++b)
            add(x.upper + j * ld, b, x.columnAddend + leafStates * j);
    for (std::ptrdiff_t b = 0; b < ld / 4; ++b)
        add(x.dbSum, b, x.weight);
    const MomentBlock spare{x.spare, x.rowSign, x.weight};
    while (f % blocksAtOnce)
        fixed[f++] = spare;
    while (l % blocksAtOnce)
        leaf[l++] = spare;
    return {fixed, f, leaf, l};
}

template <class Ops>
void leafMoments(const ExactScratch& x, const MomentPlan& plan, const std::int32_t* spins, std::ptrdiff_t n,
                 std::ptrdiff_t m, std::ptrdiff_t ld, typename Ops::V& diagonalSum)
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
    for (std::ptrdiff_t i = 0; i < plan.fixedCount; i += blocksAtOnce)
        addToSixBlocks<Ops, true>(plan.fixed + i, ld);
    for (std::ptrdiff_t i = 0; i < plan.leafCount; i += blocksAtOnce)
        addToSixBlocks<Ops, false>(plan.leaf + i, ld);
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

    const MomentPlan plan = wantMoments ? planMoments(x, n, m, ld) : MomentPlan{nullptr, 0, nullptr, 0};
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
            leafMoments<Ops>(x, plan, spins, n, m, ld, diagonalSum);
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
