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

#include "exact_kernel_layout.h"
#include "simd_unroll.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace ising {
namespace exact_kernel {
namespace {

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

// Rows from..m-1 of the prefix sums, after the enumerator changed spins
// from..m-1.  Row k is row k-1 plus s_k W(k,.), row 0 is 0 + s_0 W(0,.).
template <class Ops>
void updatePrefixSums(const LeafConstants& constants, const WeighScratch& scratch, std::ptrdiff_t n, std::ptrdiff_t from,
                      std::ptrdiff_t m)
{
    using V = typename Ops::V;
    const std::ptrdiff_t whole = n / lanes * lanes;
    for (std::ptrdiff_t k = from; k < m; ++k) {
        const double sk = static_cast<double>(scratch.spins[k]);
        const V s = Ops::splat(sk);
        const double* row = constants.prefixRows + k * n;
        double* sums = scratch.prefixSums + k * n;
        const double* previous = k == 0 ? constants.zeroRow : sums - n;
        std::ptrdiff_t j = 0;
        for (; j < whole; j += lanes)
            Ops::store(sums + j, addSigned<Ops>(Ops::load(previous + j), s, Ops::load(row + j)));
        for (; j < n; ++j)
            sums[j] = previous[j] + sk * row[j];
    }
}

// Adds column j's terms s_j (0.5 h_j + b_j) to the energies of the leaf,
// finishing h_j from the prefix sum with the leaf rows in coupling (see
// fillLeafCoupling) in the plain order: rows m, m+1, m+2, m+3.
template <class Ops, bool fusedHalf>
ISING_SIMD_INLINE void addEnergyColumn(typename Ops::V (&E)[lanes], const double* coupling, double prefixSum, double b,
                                       typename Ops::V s0, typename Ops::V s1, typename Ops::V s2,
                                       typename Ops::V s3)
{
    using V = typename Ops::V;
    const V half = Ops::splat(0.5);
    V level = Ops::add(Ops::splat(prefixSum), Ops::load(coupling));
    level = Ops::add(level, Ops::load(coupling + 4));
    const V low = Ops::add(level, Ops::splat(coupling[8]));
    const V high = Ops::add(level, Ops::splat(coupling[9]));
    const V minus = Ops::splat(coupling[10]);
    const V plus = Ops::splat(coupling[11]);
    const V bias = Ops::splat(b);
    E[0] = addSigned<Ops>(E[0], s0, halfPlus<Ops, fusedHalf>(half, Ops::add(low, minus), bias));
    E[1] = addSigned<Ops>(E[1], s1, halfPlus<Ops, fusedHalf>(half, Ops::add(low, plus), bias));
    E[2] = addSigned<Ops>(E[2], s2, halfPlus<Ops, fusedHalf>(half, Ops::add(high, minus), bias));
    E[3] = addSigned<Ops>(E[3], s3, halfPlus<Ops, fusedHalf>(half, Ops::add(high, plus), bias));
}

// E of the 16 states of the leaf, lane l of vector v holding state 4l + v
// (see fillLeafCoupling): scratch.energy[4v + l] receives the energy of state
// 4l + v.
template <class Ops, bool fusedHalf>
void leafEnergies(const LeafConstants& constants, const WeighScratch& scratch, const IsingModel& model, std::ptrdiff_t m)
{
    using V = typename Ops::V;
    const std::ptrdiff_t n = model.n;
    const std::int32_t* spins = scratch.spins;
    const double* prefix = scratch.prefixSums + (m > 0 ? (m - 1) * n : 0);
    V E[lanes] = {Ops::splat(0.0), Ops::splat(0.0), Ops::splat(0.0), Ops::splat(0.0)};
    for (std::ptrdiff_t j = 0; j < m; ++j) {
        const V s = Ops::splat(static_cast<double>(spins[j]));
        addEnergyColumn<Ops, fusedHalf>(E, constants.leafCoupling + leafStates * j, prefix[j], model.b[j], s, s, s, s);
    }
    for (std::ptrdiff_t j = m; j < n; ++j) {
        const double* s = constants.energySign + leafStates * (j - m);
        addEnergyColumn<Ops, fusedHalf>(E, constants.leafCoupling + leafStates * j, prefix[j], model.b[j], Ops::load(s),
                             Ops::load(s + 4), Ops::load(s + 8), Ops::load(s + 12));
    }
    for (std::ptrdiff_t v = 0; v < lanes; ++v)
        Ops::store(scratch.energy + lanes * v, E[v]);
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

// Every block of a list, as many at a time as the registers hold, from
// block `from` on.
template <class Ops, bool prefixSigns>
ISING_SIMD_INLINE void addToEveryBlock(const MomentBlock* block, std::ptrdiff_t from, std::ptrdiff_t count,
                                       std::ptrdiff_t ld)
{
    constexpr int inRegisters = blocksInRegisters<Ops>;
    std::ptrdiff_t i = from;
    for (; i + inRegisters <= count; i += inRegisters)
        addToBlocks<Ops, inRegisters, prefixSigns>(block + i, ld);
    if (i < count)
        addToLastBlocks<Ops, inRegisters, prefixSigns>(block + i, count - i, ld);
}

// Blocks in one mixed batch: each sum's 16 additions of a leaf are a chain,
// so a batch of few blocks waits on that chain; the last prefix-row blocks
// and the first leaf-row blocks go together to keep more chains in flight.
template <class Ops>
constexpr int mixedBlocksInRegisters = Ops::oneRegister ? 8 : 4;

// `prefixCount` prefix-row blocks (signs in registers) and `leafCount`
// leaf-row blocks (signs loaded per state), all at once.
template <class Ops, int prefixCount, int leafCount>
void addToMixedBlocks(const MomentBlock* prefix, const MomentBlock* leaf, std::ptrdiff_t ld)
{
    using V = typename Ops::V;
    V prefixSum[prefixCount > 0 ? prefixCount : 1];
    V prefixSign[prefixCount > 0 ? prefixCount : 1];
    V leafSum[leafCount > 0 ? leafCount : 1];
    ISING_UNROLL
    for (int i = 0; i < prefixCount; ++i) {
        prefixSum[i] = Ops::load(prefix[i].sums);
        prefixSign[i] = Ops::load(prefix[i].sign);
    }
    ISING_UNROLL
    for (int i = 0; i < leafCount; ++i)
        leafSum[i] = Ops::load(leaf[i].sums);
    for (std::ptrdiff_t t = 0; t < leafStates; ++t) {
        ISING_UNROLL
        for (int i = 0; i < prefixCount; ++i)
            prefixSum[i] = addSigned<Ops>(prefixSum[i], prefixSign[i], Ops::splat(prefix[i].addend[t]));
        ISING_UNROLL
        for (int i = 0; i < leafCount; ++i)
            leafSum[i] = addSigned<Ops>(leafSum[i], Ops::load(leaf[i].sign + t * ld), Ops::splat(leaf[i].addend[t]));
    }
    ISING_UNROLL
    for (int i = 0; i < prefixCount; ++i)
        Ops::store(prefix[i].sums, prefixSum[i]);
    ISING_UNROLL
    for (int i = 0; i < leafCount; ++i)
        Ops::store(leaf[i].sums, leafSum[i]);
}

template <class Ops, int prefixCount, int leafCount>
void addToMixedBlocksOf(const MomentBlock* prefix, const MomentBlock* leaf, std::ptrdiff_t leafTaken, std::ptrdiff_t ld)
{
    if (leafTaken == leafCount)
        addToMixedBlocks<Ops, prefixCount, leafCount>(prefix, leaf, ld);
    else if constexpr (prefixCount + leafCount < mixedBlocksInRegisters<Ops>)
        addToMixedBlocksOf<Ops, prefixCount, leafCount + 1>(prefix, leaf, leafTaken, ld);
}

template <class Ops, int prefixCount>
void addToMixedBlocksFrom(const MomentBlock* prefix, std::ptrdiff_t prefixTaken, const MomentBlock* leaf,
                          std::ptrdiff_t leafTaken, std::ptrdiff_t ld)
{
    if (prefixTaken == prefixCount)
        addToMixedBlocksOf<Ops, prefixCount, 0>(prefix, leaf, leafTaken, ld);
    else if constexpr (prefixCount + 1 < blocksInRegisters<Ops>)
        addToMixedBlocksFrom<Ops, prefixCount + 1>(prefix, prefixTaken, leaf, leafTaken, ld);
}

// The prefix-row blocks in whole batches, then their rest (fewer than a
// batch) with as many leaf-row blocks as one mixed batch holds, then the
// other leaf-row blocks in whole batches.
template <class Ops>
void addToPrefixAndLeafBlocks(const MomentPlan& plan, std::ptrdiff_t ld)
{
    constexpr std::ptrdiff_t inRegisters = blocksInRegisters<Ops>;
    const std::ptrdiff_t wholePrefix = plan.prefixRowCount / inRegisters * inRegisters;
    addToEveryBlock<Ops, true>(plan.prefixRowBlocks, 0, wholePrefix, ld);
    const std::ptrdiff_t prefixRest = plan.prefixRowCount - wholePrefix;
    const std::ptrdiff_t room = mixedBlocksInRegisters<Ops> - prefixRest;
    const std::ptrdiff_t leafTaken = plan.leafRowCount < room ? plan.leafRowCount : room;
    if (prefixRest + leafTaken > 0)
        addToMixedBlocksFrom<Ops, 0>(plan.prefixRowBlocks + wholePrefix, prefixRest, plan.leafRowBlocks, leafTaken,
                                     ld);
    addToEveryBlock<Ops, false>(plan.leafRowBlocks, leafTaken, plan.leafRowCount, ld);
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

// The moments of one leaf of weights.  Only the group with Db keeps the
// diagonal's sum, the one that finishMoments reads.
template <class Ops>
void leafMoments(const LeafConstants& constants, const MomentGroup& group, const KernelShape& shape,
                 const double* leafWeights, typename Ops::V& diagonalSum)
{
    using V = typename Ops::V;
    const MomentPlan& plan = *group.plan;
    const std::ptrdiff_t m = shape.m, ld = shape.ld;
    const V half = Ops::splat(0.5);
    const V zero = Ops::splat(0.0);
    V halfWeight[lanes];
    for (std::ptrdiff_t v = 0; v < lanes; ++v) {
        const V weight = Ops::load(leafWeights + lanes * v);
        halfWeight[v] = Ops::mul(weight, half);
        if (plan.withDb)
            diagonalSum = Ops::add(diagonalSum, Ops::mul(zero, weight));
    }
    const std::ptrdiff_t prefixEnd = plan.endColumn < m ? plan.endColumn : m;
    for (std::ptrdiff_t j = plan.firstColumn; j < prefixEnd; ++j) {
        const V s = Ops::splat(static_cast<double>(group.spins[j]));
        for (std::ptrdiff_t v = 0; v < lanes; ++v)
            Ops::store(group.columnAddend + leafStates * j + lanes * v, Ops::mul(s, halfWeight[v]));
    }
    for (std::ptrdiff_t j = plan.firstColumn > m ? plan.firstColumn : m; j < plan.endColumn; ++j) {
        const double* s = constants.leafSign + leafStates * (j - m);
        for (std::ptrdiff_t v = 0; v < lanes; ++v)
            Ops::store(group.columnAddend + leafStates * j + lanes * v,
                       Ops::mul(Ops::load(s + lanes * v), halfWeight[v]));
    }
    for (std::ptrdiff_t i = 0; i < plan.pairCount; ++i)
        addToFourBlocksOfTwoColumns<Ops>(plan.pairs[i], ld);
    addToPrefixAndLeafBlocks<Ops>(plan, ld);
}

template <class Ops>
void prepareFast(void* area, const IsingModel& model, const MomentSums* moments, int workers, int groups)
{
    static_assert(sizeof(typename Ops::V) == lanes * sizeof(double), "every vector holds four doubles");
    prepareScratch(area, model, moments, workers, groups, Ops::hasFma, Ops::oneRegister);
}

// With addToSum, each weight is also added to *sum as it is made, which
// hides the chain of S behind the exponentials where one thread does both.
template <class Ops, bool fusedHalf, bool addToSum>
double weighLeavesWith(const LeafConstants& constants, const WeighScratch& scratch, const KernelShape& shape,
                       const IsingModel& model, double shift, std::uint64_t first, std::uint64_t count,
                       double* weights, double* sum)
{
    const std::ptrdiff_t n = shape.n, m = shape.m;
    double maxEnergy = -std::numeric_limits<double>::infinity();
    double S = addToSum ? *sum : 0.0;
    StateEnumerator prefix = enumeratorAtLeaf(scratch.spins, m, first);
    if (m == 0)
        for (std::ptrdiff_t j = 0; j < n; ++j)
            scratch.prefixSums[j] = 0.0;  // the sums of no prefix rows
    updatePrefixSums<Ops>(constants, scratch, n, 0, m);
    for (std::uint64_t leaf = 0; leaf < count; ++leaf) {
        if (leaf > 0)
            updatePrefixSums<Ops>(constants, scratch, n, nextStateLowestChange(prefix), m);
        leafEnergies<Ops, fusedHalf>(constants, scratch, model, m);
        double* out = weights + leafStates * leaf;
        for (std::ptrdiff_t t = 0; t < leafStates; ++t) {
            const double E = scratch.energy[lanes * (t % lanes) + t / lanes];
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
    const LeafConstants constants = map.constants();
    const WeighScratch scratch = map.worker(worker);
    const KernelShape& shape = map.shape();
    if constexpr (Ops::hasFma)
        if (*constants.halvingExact)
            return sum ? weighLeavesWith<Ops, true, true>(constants, scratch, shape, model, shift, first, count, weights, sum)
                       : weighLeavesWith<Ops, true, false>(constants, scratch, shape, model, shift, first, count, weights, sum);
    return sum ? weighLeavesWith<Ops, false, true>(constants, scratch, shape, model, shift, first, count, weights, sum)
               : weighLeavesWith<Ops, false, false>(constants, scratch, shape, model, shift, first, count, weights, sum);
}

// Lane i of row i is 1, every other lane 0.
alignas(32) constexpr double laneUnit[lanes * lanes] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The signs of prefix rows v..v+3 (0 for rows m.. among them), made in
// registers from the spins: a vector load of scalar stores just made would
// wait for each of them.  Every product and sum is of 0 and +-1, so exact.
template <class Ops>
ISING_SIMD_INLINE typename Ops::V prefixSignVector(const std::int32_t* spins, std::ptrdiff_t v, std::ptrdiff_t m)
{
    typename Ops::V sign = Ops::splat(0.0);
    for (std::ptrdiff_t i = 0; i < lanes && v + i < m; ++i)
        sign = Ops::add(sign, Ops::mul(Ops::splat(static_cast<double>(spins[v + i])), Ops::load(laneUnit + lanes * i)));
    return sign;
}

// The signs of prefix rows lowest..m-1, which the enumerator just changed,
// as far as the group's blocks read them (plan.signRows), written a vector
// at a time: row 0 alone of the vectors of prefix rows,
// every row of the vector shared with leaf rows (its prefix signs plus the
// others, one of each pair being 0, which is exact).
template <class Ops>
void updatePrefixSigns(const MomentGroup& group, const KernelShape& shape, std::ptrdiff_t lowest)
{
    const std::ptrdiff_t ld = shape.ld;
    const std::ptrdiff_t m = shape.m, end = group.plan->signRows < m ? group.plan->signRows : m;
    for (std::ptrdiff_t v = lowest / lanes * lanes; v < end; v += lanes) {
        const typename Ops::V prefix = prefixSignVector<Ops>(group.spins, v, m);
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
    const LeafConstants constants = map.constants();
    const MomentGroup group = map.group(workers, g);
    const bool withDb = group.plan->withDb;
    if (!withDb && group.plan->firstColumn == group.plan->endColumn)
        return;  // a group the cut left without columns
    StateEnumerator prefix = enumeratorAtLeaf(group.spins, m, first);
    typename Ops::V diagonalSum = Ops::load(group.diagonalSum);
    std::ptrdiff_t lowest = 0;
    for (std::uint64_t leaf = 0; leaf < count; ++leaf) {
        if (leaf > 0)
            lowest = nextStateLowestChange(prefix);
        updatePrefixSigns<Ops>(group, shape, lowest);
        // Db's blocks take the weights as their addends from the group's
        // copy, made a vector at a time: the blocks read them so, and a
        // vector load of four scalar stores would wait for all of them.
        const double* leafWeights = weights + leafStates * leaf;
        if (withDb)
            for (std::ptrdiff_t v = 0; v < lanes; ++v)
                Ops::store(group.weight + lanes * v, Ops::load(leafWeights + lanes * v));
        leafMoments<Ops>(constants, group, shape, leafWeights, diagonalSum);
    }
    Ops::store(group.diagonalSum, diagonalSum);
}

template <class Ops>
void divideTableFast(double* table, std::size_t count, double S)
{
    const typename Ops::V divisor = Ops::splat(S);
    for (std::size_t k = 0; k < count; k += lanes)
        Ops::store(table + k, Ops::div(Ops::load(table + k), divisor));
}

// The entry points of the kernel on Ops: the one table every target's
// unit instantiates.
template <class Ops>
constexpr ExactKernel exactKernelOf()
{
    return {&prepareFast<Ops>, &weighLeavesFast<Ops>, &addMomentsFast<Ops>, &finishMoments, &divideTableFast<Ops>};
}

}  // namespace
}  // namespace exact_kernel
}  // namespace ising

#endif
