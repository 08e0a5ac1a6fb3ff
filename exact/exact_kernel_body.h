// The fast exact pass, written once over a vector type of four doubles
// (Ops: SimdPortable, SimdSse2 or SimdAvx2) and included only by the
// translation unit of each target.  Everything here has internal linkage,
// so each target's unit compiles its own copy with its own instruction set
// and no copy can be picked by the linker for another unit.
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
#include "scratch_carver.h"
#include "simd_unroll.h"
#include "state_enumerator.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace ising {
namespace {

// Doubles in one vector of every Ops type.
constexpr std::ptrdiff_t lanes = 4;
// The last leafSpins spins form a leaf: its leafStates states share every
// other spin (the prefix), so they are weighed together.
constexpr std::ptrdiff_t leafSpins = 4;
constexpr std::ptrdiff_t leafStates = std::ptrdiff_t{1} << leafSpins;
// A leaf's energies are lanes x lanes: two leaf spins pick the lane, two
// the vector (see leafEnergies).
static_assert(leafStates == lanes * lanes, "the leaf must fill one vector per lane");

inline std::ptrdiff_t roundUp(std::ptrdiff_t count, std::ptrdiff_t step) { return (count + step - 1) / step * step; }

// One vector of moment sums and where its leaf addends come from: each leaf
// adds sign(t) * addend[t] for t = 0..15, in state order, with sign(t) the
// row spins of state t (at sign + t*ld, or at sign for all t when the rows
// are prefix rows, which the leaf does not change).
struct MomentBlock {
    double* sums;
    const double* sign;
    const double* addend;
};

// The blocks of the moment plan: at most one per vector of DW's upper
// triangle and of Db (see planMoments).
inline std::ptrdiff_t momentBlockCount(std::ptrdiff_t n, std::ptrdiff_t ld)
{
    std::ptrdiff_t count = ld / lanes;
    for (std::ptrdiff_t j = 0; j < n; ++j)
        count += j / lanes + 1;
    return count;
}

// The sizes of a model: n spins, m = n - leafSpins prefix spins, ld = n
// rounded up to whole vectors, the padded column length of the moment sums.
struct KernelShape {
    std::ptrdiff_t n, m, ld;
};

inline KernelShape kernelShape(std::ptrdiff_t n) { return {n, n - leafSpins, roundUp(n, lanes)}; }

// What the model gives every task: read only once prepared.
struct LeafConstants {
    double* prefixRows;   // m x n: prefixRows[k*n + j] = W(k,j), row k of W made contiguous
    double* zeroRow;      // n zeros: the sums before row 0
    double* leafCoupling; // 16 x n: column j's leaf rows times their spins (see fillLeafCoupling)
    double* leafSign;     // 4 x 16: spin m+i of leaf state t
    double* energySign;   // 4 x 16: the same in the lane order of leafEnergies
    std::int32_t* halvingExact;  // 1: whether halvingIsExact(W), where FMA can use it
};

// One thread's scratch for weighing runs of leaves.
struct WeighScratch {
    double* prefixSums;   // max(m,1) x n: [k*n + j] = h_j over rows 0..k of the current prefix
    double* energy;       // 16 energies of the current leaf
    std::int32_t* spins;  // max(m,1): the current prefix
};

struct MomentPlan;

// One group of moment sums: some columns of DW's upper triangle (and Db
// for group 0), kept here between the runs of leaves whoever adds them.
struct MomentGroup {
    double* columnAddend; // 16 x n: s_j (w 0.5) of leaf state t, for the group's columns
    double* rowSign;      // 16 x ld: s_k of leaf state t (padding rows +1); of the
                          // vectors of prefix rows alone, only row t = 0 is read
    double* prefixSign;   // ld: s_k for prefix rows, 0 for the others
    double* straddleSign; // 16 x 4: of the vector holding the last prefix row and
                          // leaf rows, 0 for its prefix rows, rowSign's elsewhere
    double* upper;        // ld x n: DW(k,j), k <= j, in whole vectors down column j
    double* dbSum;        // ld: Db
    double* diagonal;     // n: DW(j,j) on entry
    double* weight;       // 16 weights of the current leaf
    double* diagonalSum;  // 4: the diagonal's sum of (0 w), by lane
    std::int32_t* spins;  // max(m,1): the current prefix
    MomentBlock* blocks;  // the group's moment plan (see planMoments)
    MomentPlan* plan;
};

inline LeafConstants layOutConstants(ScratchCarver& carve, const KernelShape& shape)
{
    const std::ptrdiff_t n = shape.n, m = shape.m;
    LeafConstants c;
    c.prefixRows = carve.take<double>(m * n);
    c.zeroRow = carve.take<double>(n);
    c.leafCoupling = carve.take<double>(leafStates * n);
    c.leafSign = carve.take<double>(leafSpins * leafStates);
    c.energySign = carve.take<double>(leafSpins * leafStates);
    c.halvingExact = carve.take<std::int32_t>(1);
    return c;
}

inline WeighScratch layOutWeighScratch(ScratchCarver& carve, const KernelShape& shape)
{
    const std::ptrdiff_t prefix = shape.m > 0 ? shape.m : 1;
    WeighScratch w;
    w.prefixSums = carve.take<double>(prefix * shape.n);
    w.energy = carve.take<double>(leafStates);
    w.spins = carve.take<std::int32_t>(prefix);
    return w;
}

inline MomentGroup layOutMomentGroup(ScratchCarver& carve, const KernelShape& shape)
{
    const std::ptrdiff_t n = shape.n, ld = shape.ld;
    MomentGroup g;
    g.columnAddend = carve.take<double>(leafStates * n);
    g.rowSign = carve.take<double>(leafStates * ld);
    g.prefixSign = carve.take<double>(ld);
    g.straddleSign = carve.take<double>(leafStates * lanes);
    g.upper = carve.take<double>(ld * n);
    g.dbSum = carve.take<double>(ld);
    g.diagonal = carve.take<double>(n);
    g.weight = carve.take<double>(leafStates);
    g.diagonalSum = carve.take<double>(lanes);
    g.spins = carve.take<std::int32_t>(shape.m > 0 ? shape.m : 1);
    g.blocks = carve.take<MomentBlock>(momentBlockCount(n, ld));
    g.plan = carve.take<MomentPlan>(1);
    return g;
}

// Where the parts of one scratch area are: the constants, then one
// WeighScratch per worker, then one MomentGroup per group.  Each part is
// laid out by its one list above; this only adds up their sizes.
class ScratchMap {
public:
    ScratchMap(void* area, std::ptrdiff_t n) : area_(area), shape_(kernelShape(n))
    {
        ScratchCarver sizing(nullptr);
        layOutConstants(sizing, shape_);
        constantBytes_ = sizing.bytesTaken();
        layOutWeighScratch(sizing, shape_);
        workerBytes_ = sizing.bytesTaken() - constantBytes_;
        layOutMomentGroup(sizing, shape_);
        groupBytes_ = sizing.bytesTaken() - constantBytes_ - workerBytes_;
    }

    const KernelShape& shape() const { return shape_; }

    std::size_t bytes(int workers, int groups) const
    {
        return constantBytes_ + static_cast<std::size_t>(workers) * workerBytes_ +
               static_cast<std::size_t>(groups) * groupBytes_ + scratchAlignment;
    }

    LeafConstants constants() const
    {
        ScratchCarver carve(area_);
        return layOutConstants(carve, shape_);
    }

    WeighScratch worker(int w) const
    {
        ScratchCarver carve(area_);
        carve.skip(constantBytes_ + static_cast<std::size_t>(w) * workerBytes_);
        return layOutWeighScratch(carve, shape_);
    }

    // Group g of a scratch area laid out for `workers` workers.
    MomentGroup group(int workers, int g) const
    {
        ScratchCarver carve(area_);
        carve.skip(constantBytes_ + static_cast<std::size_t>(workers) * workerBytes_ +
                   static_cast<std::size_t>(g) * groupBytes_);
        return layOutMomentGroup(carve, shape_);
    }

private:
    void* area_;
    KernelShape shape_;
    std::size_t constantBytes_ = 0, workerBytes_ = 0, groupBytes_ = 0;
};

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
// one only shifts its exponent.  Fusing the halving then saves one
// operation per column and state: 8 to 13% of logZ at n = 20 to 24.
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
void updatePrefixSums(const LeafConstants& c, const WeighScratch& w, std::ptrdiff_t n, std::ptrdiff_t from,
                      std::ptrdiff_t m)
{
    using V = typename Ops::V;
    const std::ptrdiff_t whole = n / lanes * lanes;
    for (std::ptrdiff_t k = from; k < m; ++k) {
        const double sk = static_cast<double>(w.spins[k]);
        const V s = Ops::splat(sk);
        const double* row = c.prefixRows + k * n;
        double* sums = w.prefixSums + k * n;
        const double* previous = k == 0 ? c.zeroRow : sums - n;
        std::ptrdiff_t j = 0;
        for (; j < whole; j += lanes)
            Ops::store(sums + j, addSigned<Ops>(Ops::load(previous + j), s, Ops::load(row + j)));
        for (; j < n; ++j)
            sums[j] = previous[j] + sk * row[j];
    }
}

// The leaf rows of column j, W(m+i, j) times spin m+i, laid out for
// addEnergyColumn, where lane l of vector v is leaf state 4l + v (spins m
// and m+1 are the two bits of l, spins m+2 and m+3 those of v):
//   c[0..3]   spin m   times W(m,j),   by lane: -, -, +, +
//   c[4..7]   spin m+1 times W(m+1,j), by lane: -, +, -, +
//   c[8], c[9]   -W(m+2,j), +W(m+2,j): vectors 0,1 and 2,3
//   c[10], c[11] -W(m+3,j), +W(m+3,j): vectors 0,2 and 1,3
//   c[12..15] unused, so that every column starts on a whole vector.
// The first two rows are added lane by lane, once for all four vectors,
// the last two as broadcasts: no lane ever moves.
inline void fillLeafCoupling(double* c, const double* leafRows)
{
    const double minus = -1.0, plus = 1.0;
    const double w0 = leafRows[0], w1 = leafRows[1], w2 = leafRows[2], w3 = leafRows[3];
    const double column[leafStates] = {minus * w0, minus * w0, plus * w0,  plus * w0,
                                       minus * w1, plus * w1,  minus * w1, plus * w1,
                                       minus * w2, plus * w2,  minus * w3, plus * w3,
                                       0.0,        0.0,        0.0,        0.0};
    for (std::ptrdiff_t t = 0; t < leafStates; ++t)
        c[t] = column[t];
}

// Adds column j's terms s_j (0.5 h_j + b_j) to the energies of the leaf,
// finishing h_j from the prefix sum with the leaf rows in c (see
// fillLeafCoupling) in the plain order: rows m, m+1, m+2, m+3.
template <class Ops, bool fusedHalf>
ISING_SIMD_INLINE void addEnergyColumn(typename Ops::V (&E)[lanes], const double* c, double prefixSum, double b,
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

// E of the 16 states of the leaf, lane l of vector v holding state 4l + v
// (see fillLeafCoupling): w.energy[4v + l] receives the energy of state
// 4l + v.
template <class Ops, bool fusedHalf>
void leafEnergies(const LeafConstants& c, const WeighScratch& w, const IsingModel& model, std::ptrdiff_t m)
{
    using V = typename Ops::V;
    const std::ptrdiff_t n = model.n;
    const std::int32_t* spins = w.spins;
    const double* prefix = w.prefixSums + (m > 0 ? (m - 1) * n : 0);
    V E[lanes] = {Ops::splat(0.0), Ops::splat(0.0), Ops::splat(0.0), Ops::splat(0.0)};
    for (std::ptrdiff_t j = 0; j < m; ++j) {
        const V s = Ops::splat(static_cast<double>(spins[j]));
        addEnergyColumn<Ops, fusedHalf>(E, c.leafCoupling + leafStates * j, prefix[j], model.b[j], s, s, s, s);
    }
    for (std::ptrdiff_t j = m; j < n; ++j) {
        const double* s = c.energySign + leafStates * (j - m);
        addEnergyColumn<Ops, fusedHalf>(E, c.leafCoupling + leafStates * j, prefix[j], model.b[j], Ops::load(s),
                             Ops::load(s + 4), Ops::load(s + 8), Ops::load(s + 12));
    }
    for (std::ptrdiff_t v = 0; v < lanes; ++v)
        Ops::store(w.energy + lanes * v, E[v]);
}

// `count` blocks of sums, all kept in registers through the leaf's 16
// states.  count is what the registers hold: six where a vector takes one
// register, three where it takes two (SSE2, and the portable type compiled
// for SSE2).  With prefixSigns the blocks' rows are prefix rows, whose
// signs are the same for every state of the leaf and are loaded once.
template <class Ops, int count, bool prefixSigns>
ISING_SIMD_INLINE void addToBlocks(const MomentBlock* block, std::ptrdiff_t ld)
{
    using V = typename Ops::V;
    V sum[count];
    V sign[count];
    ISING_UNROLL
    for (int i = 0; i < count; ++i) {
        sum[i] = Ops::load(block[i].sums);
        if constexpr (prefixSigns)
            sign[i] = Ops::load(block[i].sign);
    }
    for (std::ptrdiff_t t = 0; t < leafStates; ++t) {
        ISING_UNROLL
        for (int i = 0; i < count; ++i) {
            if constexpr (!prefixSigns)
                sign[i] = Ops::load(block[i].sign + t * ld);
            sum[i] = addSigned<Ops>(sum[i], sign[i], Ops::splat(block[i].addend[t]));
        }
    }
    ISING_UNROLL
    for (int i = 0; i < count; ++i)
        Ops::store(block[i].sums, sum[i]);
}

template <class Ops>
constexpr int blocksInRegisters = Ops::oneRegister ? 6 : 3;

// The last `rest` (< count) blocks of a list, all at once.
template <class Ops, int count, bool prefixSigns>
ISING_SIMD_INLINE void addToLastBlocks(const MomentBlock* block, std::ptrdiff_t rest, std::ptrdiff_t ld)
{
    if constexpr (count > 1) {
        if (rest == count - 1)
            addToBlocks<Ops, count - 1, prefixSigns>(block, ld);
        else
            addToLastBlocks<Ops, count - 1, prefixSigns>(block, rest, ld);
    }
}

// Every block of a list, as many at a time as the registers hold.
template <class Ops, bool prefixSigns>
ISING_SIMD_INLINE void addToEveryBlock(const MomentBlock* block, std::ptrdiff_t count, std::ptrdiff_t ld)
{
    constexpr int inRegisters = blocksInRegisters<Ops>;
    std::ptrdiff_t i = 0;
    for (; i + inRegisters <= count; i += inRegisters)
        addToBlocks<Ops, inRegisters, prefixSigns>(block + i, ld);
    if (i < count)
        addToLastBlocks<Ops, inRegisters, prefixSigns>(block + i, count - i, ld);
}


// The blocks of one leaf's moment additions, in the order that keeps the
// most sums in registers for the fewest loads: DW's upper triangle column
// by column (rows 0..j of column j in whole vectors; the diagonal and the
// rows below it that this takes along are never read), then Db.
//  - pairs: the first prefix-row blocks of columns j and j+1 (j even), four
//    of each, which share their signs: eight sums, four sign vectors and
//    two addends in registers, where a vector takes one register;
//  - prefix-row blocks: the signs are the prefix's spins, unchanged through
//    the leaf, so each is loaded once per leaf;
//  - leaf-row blocks: rows m.. change with the state, so their signs are
//    loaded per state.
// The last two lists go as many blocks at a time as the registers hold,
// their last blocks in one smaller group.
struct MomentPlan {
    MomentBlock* pairs;  // four blocks of column j (j even) at sums, four of j+1 at sums + ld
    std::ptrdiff_t pairCount;
    MomentBlock* prefixRowBlocks;
    std::ptrdiff_t prefixRowCount;
    MomentBlock* leafRowBlocks;
    std::ptrdiff_t leafRowCount;
    std::ptrdiff_t firstColumn, endColumn;  // the group's columns of DW
};

// How many of column j's first blocks go with those of its neighbour in a
// pair (columns 2i and 2i+1, both in the group's columns first..end-1): the
// prefix-row blocks both have, in fours.
inline std::ptrdiff_t pairedBlocks(std::ptrdiff_t j, std::ptrdiff_t first, std::ptrdiff_t end,
                                   std::ptrdiff_t prefixBlocks, bool pairColumns)
{
    const std::ptrdiff_t even = j - j % 2;
    if (!pairColumns || even < first || even + 1 >= end)
        return 0;
    const std::ptrdiff_t blocks = even / lanes + 1;
    const std::ptrdiff_t common = blocks < prefixBlocks ? blocks : prefixBlocks;
    return common / 4 * 4;
}

// The columns of group g of `groups`, with about as many blocks in each
// group (group 0 also holds Db, counted as ld/4 blocks before column 0).
// A group's chain of additions is the longest thing one thread must do in
// order, so the cut is by column, not by pair: a pair cut in two is only
// two columns added apart.
inline void groupColumns(const KernelShape& shape, int groups, int g, std::ptrdiff_t& first, std::ptrdiff_t& end)
{
    const std::ptrdiff_t n = shape.n;
    std::ptrdiff_t total = shape.ld / lanes;
    for (std::ptrdiff_t j = 0; j < n; ++j)
        total += j / lanes + 1;
    auto cut = [&](int k) -> std::ptrdiff_t {
        if (k <= 0)
            return 0;
        if (k >= groups)
            return n;
        std::ptrdiff_t before = shape.ld / lanes;
        std::ptrdiff_t j = 0;
        while (j < n && before * groups < total * k) {
            before += j / lanes + 1;
            ++j;
        }
        return j;
    };
    first = cut(g);
    end = cut(g + 1);
}

inline MomentPlan planMoments(const MomentGroup& group, const KernelShape& shape, std::ptrdiff_t firstColumn,
                              std::ptrdiff_t endColumn, bool withDb, bool pairColumns)
{
    const std::ptrdiff_t ld = shape.ld;
    const std::ptrdiff_t prefixBlocks = shape.m / lanes;  // blocks whose rows are all prefix rows
    std::ptrdiff_t pairCount = 0, prefixRowCount = withDb ? prefixBlocks : 0;  // Db's prefix-row blocks
    for (std::ptrdiff_t j = firstColumn; j < endColumn; ++j) {
        const std::ptrdiff_t blocks = j / lanes + 1;
        const std::ptrdiff_t paired = pairedBlocks(j, firstColumn, endColumn, prefixBlocks, pairColumns);
        if (j % 2 == 0)
            pairCount += paired / 4;
        prefixRowCount += (blocks < prefixBlocks ? blocks : prefixBlocks) - paired;
    }
    MomentBlock* pairs = group.blocks;
    MomentBlock* prefixRowBlocks = pairs + pairCount;
    MomentBlock* leafRowBlocks = prefixRowBlocks + prefixRowCount;
    std::ptrdiff_t p = 0, f = 0, l = 0;
    auto add = [&](double* sums, std::ptrdiff_t b, const double* addend) {
        const MomentBlock block{sums + lanes * b, group.rowSign + lanes * b, addend};
        if (b < prefixBlocks)
            prefixRowBlocks[f++] = block;
        else
            leafRowBlocks[l++] = block;
    };
    for (std::ptrdiff_t j = firstColumn; j < endColumn; ++j) {
        const std::ptrdiff_t paired = pairedBlocks(j, firstColumn, endColumn, prefixBlocks, pairColumns);
        if (j % 2 == 0)
            for (std::ptrdiff_t b = 0; b < paired; b += 4)
                pairs[p++] = {group.upper + j * ld + lanes * b, group.rowSign + lanes * b,
                              group.columnAddend + leafStates * j};
        for (std::ptrdiff_t b = paired; b <= j / lanes; ++b)
            add(group.upper + j * ld, b, group.columnAddend + leafStates * j);
    }
    if (withDb)
        for (std::ptrdiff_t b = 0; b < ld / lanes; ++b)
            add(group.dbSum, b, group.weight);
    return {pairs, p, prefixRowBlocks, f, leafRowBlocks, l, firstColumn, endColumn};
}

// Four prefix-row blocks of column j and the same four of column j+1: the
// signs are shared, eight sums are in flight.
template <class Ops>
ISING_SIMD_INLINE void addToFourBlocksOfTwoColumns(const MomentBlock& pair, std::ptrdiff_t ld)
{
    using V = typename Ops::V;
    double* A = pair.sums;
    double* B = pair.sums + ld;
    const double* hA = pair.addend;
    const double* hB = pair.addend + leafStates;
    V a0 = Ops::load(A), a1 = Ops::load(A + 4), a2 = Ops::load(A + 8), a3 = Ops::load(A + 12);
    V b0 = Ops::load(B), b1 = Ops::load(B + 4), b2 = Ops::load(B + 8), b3 = Ops::load(B + 12);
    const V r0 = Ops::load(pair.sign), r1 = Ops::load(pair.sign + 4);
    const V r2 = Ops::load(pair.sign + 8), r3 = Ops::load(pair.sign + 12);
    for (std::ptrdiff_t t = 0; t < leafStates; ++t) {
        const V ha = Ops::splat(hA[t]);
        const V hb = Ops::splat(hB[t]);
        a0 = addSigned<Ops>(a0, r0, ha);
        b0 = addSigned<Ops>(b0, r0, hb);
        a1 = addSigned<Ops>(a1, r1, ha);
        b1 = addSigned<Ops>(b1, r1, hb);
        a2 = addSigned<Ops>(a2, r2, ha);
        b2 = addSigned<Ops>(b2, r2, hb);
        a3 = addSigned<Ops>(a3, r3, ha);
        b3 = addSigned<Ops>(b3, r3, hb);
    }
    Ops::store(A, a0);
    Ops::store(A + 4, a1);
    Ops::store(A + 8, a2);
    Ops::store(A + 12, a3);
    Ops::store(B, b0);
    Ops::store(B + 4, b1);
    Ops::store(B + 8, b2);
    Ops::store(B + 12, b3);
}

template <class Ops>
void leafMoments(const LeafConstants& c, const MomentGroup& group, const KernelShape& shape,
                 typename Ops::V& diagonalSum)
{
    using V = typename Ops::V;
    const MomentPlan& plan = *group.plan;
    const std::ptrdiff_t m = shape.m, ld = shape.ld;
    const V half = Ops::splat(0.5);
    const V zero = Ops::splat(0.0);
    V halfWeight[lanes];
    for (std::ptrdiff_t v = 0; v < lanes; ++v) {
        const V w = Ops::load(group.weight + lanes * v);
        halfWeight[v] = Ops::mul(w, half);
        diagonalSum = Ops::add(diagonalSum, Ops::mul(zero, w));
    }
    const std::ptrdiff_t prefixEnd = plan.endColumn < m ? plan.endColumn : m;
    for (std::ptrdiff_t j = plan.firstColumn; j < prefixEnd; ++j) {
        const V s = Ops::splat(static_cast<double>(group.spins[j]));
        for (std::ptrdiff_t v = 0; v < lanes; ++v)
            Ops::store(group.columnAddend + leafStates * j + lanes * v, Ops::mul(s, halfWeight[v]));
    }
    for (std::ptrdiff_t j = plan.firstColumn > m ? plan.firstColumn : m; j < plan.endColumn; ++j) {
        const double* s = c.leafSign + leafStates * (j - m);
        for (std::ptrdiff_t v = 0; v < lanes; ++v)
            Ops::store(group.columnAddend + leafStates * j + lanes * v,
                       Ops::mul(Ops::load(s + lanes * v), halfWeight[v]));
    }
    for (std::ptrdiff_t i = 0; i < plan.pairCount; ++i)
        addToFourBlocksOfTwoColumns<Ops>(plan.pairs[i], ld);
    addToEveryBlock<Ops, true>(plan.prefixRowBlocks, plan.prefixRowCount, ld);
    addToEveryBlock<Ops, false>(plan.leafRowBlocks, plan.leafRowCount, ld);
}

// What the model gives every leaf: W's prefix rows made contiguous, the
// leaf rows of every column, and the leaf spins in both lane orders.
inline void prepareLeafConstants(const LeafConstants& c, const IsingModel& model, const KernelShape& shape)
{
    const std::ptrdiff_t n = shape.n, m = shape.m;
    for (std::ptrdiff_t k = 0; k < m; ++k)
        for (std::ptrdiff_t j = 0; j < n; ++j)
            c.prefixRows[k * n + j] = model.W[k + j * n];
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        c.zeroRow[j] = 0.0;
        fillLeafCoupling(c.leafCoupling + leafStates * j, model.W + m + j * n);
    }
    for (std::ptrdiff_t i = 0; i < leafSpins; ++i)
        for (std::ptrdiff_t t = 0; t < leafStates; ++t)
            c.leafSign[leafStates * i + t] = ((t >> (leafSpins - 1 - i)) & 1) ? 1.0 : -1.0;
    for (std::ptrdiff_t i = 0; i < leafSpins; ++i)
        for (std::ptrdiff_t v = 0; v < lanes; ++v)
            for (std::ptrdiff_t l = 0; l < lanes; ++l)
                c.energySign[leafStates * i + lanes * v + l] = c.leafSign[leafStates * i + lanes * l + v];
}

// A group's sums as they are on entry, in the padded layout, its plan, and
// the leaf rows' signs of every state (the prefix rows are set per run).
inline void prepareMomentGroup(const LeafConstants& c, const MomentGroup& group, const MomentSums& moments,
                               const KernelShape& shape, int groups, int g, bool pairColumns)
{
    const std::ptrdiff_t n = shape.n, m = shape.m, ld = shape.ld;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        for (std::ptrdiff_t k = 0; k < ld; ++k)
            group.upper[k + j * ld] = k < n ? moments.DW[k + j * n] : 0.0;
        group.diagonal[j] = moments.DW[j + j * n];
    }
    for (std::ptrdiff_t k = 0; k < ld; ++k) {
        group.dbSum[k] = k < n ? moments.Db[k] : 0.0;
        group.prefixSign[k] = 0.0;
        for (std::ptrdiff_t t = 0; t < leafStates; ++t)
            group.rowSign[t * ld + k] = (k >= m && k < n) ? c.leafSign[leafStates * (k - m) + t] : 1.0;
    }
    const std::ptrdiff_t straddle = m / lanes * lanes;
    for (std::ptrdiff_t t = 0; t < leafStates; ++t)
        for (std::ptrdiff_t l = 0; l < lanes; ++l)
            group.straddleSign[lanes * t + l] = straddle + l < m ? 0.0 : group.rowSign[t * ld + straddle + l];
    for (std::ptrdiff_t l = 0; l < lanes; ++l)
        group.diagonalSum[l] = 0.0;
    std::ptrdiff_t first = 0, end = 0;
    groupColumns(shape, groups, g, first, end);
    *group.plan = planMoments(group, shape, first, end, g == 0, pairColumns);
}

// Puts the prefix of leaf `first` in spins (spin k is bit m-1-k of the
// leaf's number, +1 for a one) and an enumerator over the prefix spins on
// it, as if it had just reached that leaf.
inline StateEnumerator enumeratorAtLeaf(std::int32_t* spins, std::ptrdiff_t m, std::uint64_t first)
{
    for (std::ptrdiff_t k = 0; k < m; ++k)
        spins[k] = ((first >> (m - 1 - k)) & 1u) ? 1 : -1;
    return StateEnumerator{static_cast<std::int32_t>(m), spins, static_cast<std::int32_t>(m - 1)};
}

template <class Ops>
void prepareFast(void* area, const IsingModel& model, const MomentSums* moments, int workers, int groups)
{
    static_assert(sizeof(typename Ops::V) == lanes * sizeof(double), "every vector holds four doubles");
    const ScratchMap map(area, model.n);
    const LeafConstants c = map.constants();
    prepareLeafConstants(c, model, map.shape());
    *c.halvingExact = Ops::hasFma && halvingIsExact(model.W, static_cast<std::ptrdiff_t>(model.n) * model.n);
    if (moments)
        for (int g = 0; g < groups; ++g)
            prepareMomentGroup(c, map.group(workers, g), *moments, map.shape(), groups, g, Ops::oneRegister);
}

// With addToSum, each weight is also added to *sum as it is made, which
// hides the chain of S behind the exponentials where one thread does both.
template <class Ops, bool fusedHalf, bool addToSum>
double weighLeavesWith(const LeafConstants& c, const WeighScratch& w, const KernelShape& shape,
                       const IsingModel& model, double shift, std::uint64_t first, std::uint64_t count,
                       double* weights, double* sum)
{
    const std::ptrdiff_t n = shape.n, m = shape.m;
    double maxEnergy = -std::numeric_limits<double>::infinity();
    double S = addToSum ? *sum : 0.0;
    StateEnumerator prefix = enumeratorAtLeaf(w.spins, m, first);
    if (m == 0)
        for (std::ptrdiff_t j = 0; j < n; ++j)
            w.prefixSums[j] = 0.0;  // the sums of no prefix rows
    updatePrefixSums<Ops>(c, w, n, 0, m);
    for (std::uint64_t leaf = 0; leaf < count; ++leaf) {
        if (leaf > 0)
            updatePrefixSums<Ops>(c, w, n, nextStateLowestChange(prefix), m);
        leafEnergies<Ops, fusedHalf>(c, w, model, m);
        double* out = weights + leafStates * leaf;
        for (std::ptrdiff_t t = 0; t < leafStates; ++t) {
            const double E = w.energy[lanes * (t % lanes) + t / lanes];
            const double weight = std::exp(E - shift);
            if constexpr (addToSum)
                S = S + weight;
            out[t] = weight;
            if (E > maxEnergy)
                maxEnergy = E;
        }
    }
    if constexpr (addToSum)
        *sum = S;
    return maxEnergy;
}

template <class Ops>
double weighLeavesFast(void* area, const IsingModel& model, double shift, int worker, std::uint64_t first,
                       std::uint64_t count, double* weights, double* sum)
{
    const ScratchMap map(area, model.n);
    const LeafConstants c = map.constants();
    const WeighScratch w = map.worker(worker);
    const KernelShape& shape = map.shape();
    if constexpr (Ops::hasFma)
        if (*c.halvingExact)
            return sum ? weighLeavesWith<Ops, true, true>(c, w, shape, model, shift, first, count, weights, sum)
                       : weighLeavesWith<Ops, true, false>(c, w, shape, model, shift, first, count, weights, sum);
    return sum ? weighLeavesWith<Ops, false, true>(c, w, shape, model, shift, first, count, weights, sum)
               : weighLeavesWith<Ops, false, false>(c, w, shape, model, shift, first, count, weights, sum);
}

// The signs of prefix rows lowest..m-1, which the enumerator just changed,
// written a vector at a time (a vector load of scalar stores would wait for
// each of them): row 0 alone of the vectors of prefix rows, every row of
// the vector shared with leaf rows (its prefix signs plus the others, one
// of each pair being 0, which is exact).
template <class Ops>
void updatePrefixSigns(const MomentGroup& group, const KernelShape& shape, std::ptrdiff_t lowest)
{
    const std::ptrdiff_t m = shape.m, ld = shape.ld;
    for (std::ptrdiff_t k = lowest; k < m; ++k)
        group.prefixSign[k] = static_cast<double>(group.spins[k]);
    for (std::ptrdiff_t v = lowest / lanes * lanes; v < m; v += lanes) {
        const typename Ops::V prefix = Ops::load(group.prefixSign + v);
        if (v + lanes <= m) {
            Ops::store(group.rowSign + v, prefix);
        } else {
            for (std::ptrdiff_t t = 0; t < leafStates; ++t)
                Ops::store(group.rowSign + t * ld + v, Ops::add(prefix, Ops::load(group.straddleSign + lanes * t)));
        }
    }
}

template <class Ops>
void addMomentsFast(void* area, std::int32_t n, int workers, int g, std::uint64_t first, std::uint64_t count,
                    const double* weights)
{
    const ScratchMap map(area, n);
    const KernelShape& shape = map.shape();
    const std::ptrdiff_t m = shape.m;
    const LeafConstants c = map.constants();
    const MomentGroup group = map.group(workers, g);
    StateEnumerator prefix = enumeratorAtLeaf(group.spins, m, first);
    typename Ops::V diagonalSum = Ops::load(group.diagonalSum);
    std::ptrdiff_t lowest = 0;
    for (std::uint64_t leaf = 0; leaf < count; ++leaf) {
        if (leaf > 0)
            lowest = nextStateLowestChange(prefix);
        updatePrefixSigns<Ops>(group, shape, lowest);
        // Copied a vector at a time: the blocks read them so, and a vector
        // load of four scalar stores would wait for all of them.
        const double* leafWeights = weights + leafStates * leaf;
        for (std::ptrdiff_t v = 0; v < lanes; ++v)
            Ops::store(group.weight + lanes * v, Ops::load(leafWeights + lanes * v));
        leafMoments<Ops>(c, group, shape, diagonalSum);
    }
    Ops::store(group.diagonalSum, diagonalSum);
}

// The upper triangle of each group copied to both triangles of DW, Db from
// group 0, and the diagonal's one sum of zeros (or NaN) added to what the
// diagonal held on entry.
inline void finishMomentsFast(void* area, const MomentSums& moments, int workers, int groups)
{
    const ScratchMap map(area, moments.n);
    const std::ptrdiff_t n = moments.n, ld = map.shape().ld;
    const MomentGroup first = map.group(workers, 0);
    const double* lane = first.diagonalSum;
    const double zeroOrNan = ((0.0 + lane[0]) + lane[1]) + (lane[2] + lane[3]);
    for (int g = 0; g < groups; ++g) {
        const MomentGroup group = map.group(workers, g);
        for (std::ptrdiff_t j = group.plan->firstColumn; j < group.plan->endColumn; ++j)
            for (std::ptrdiff_t k = 0; k < j; ++k) {
                const double v = group.upper[k + j * ld];
                moments.DW[k + j * n] = v;
                moments.DW[j + k * n] = v;
            }
    }
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        moments.DW[j + j * n] = first.diagonal[j] + zeroOrNan;
        moments.Db[j] = first.dbSum[j];
    }
}

template <class Ops>
void divideTableFast(double* table, std::size_t count, double S)
{
    const typename Ops::V divisor = Ops::splat(S);
    for (std::size_t k = 0; k < count; k += lanes)
        Ops::store(table + k, Ops::div(Ops::load(table + k), divisor));
}

}  // namespace
}  // namespace ising

#endif
