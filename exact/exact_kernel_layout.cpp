#include "exact_kernel_layout.h"

#include "scratch_carver.h"

#include <cstring>

namespace ising {
namespace exact_kernel {

namespace {

std::ptrdiff_t roundUp(std::ptrdiff_t count, std::ptrdiff_t step) { return (count + step - 1) / step * step; }

LeafConstants layOutConstants(ScratchCarver& carve, const KernelShape& shape)
{
    const std::ptrdiff_t n = shape.n, m = shape.m;
    LeafConstants constants;
    constants.prefixRows = carve.take<double>(m * n);
    constants.zeroRow = carve.take<double>(n);
    constants.leafCoupling = carve.take<double>(leafStates * n);
    constants.leafSign = carve.take<double>(leafSpins * leafStates);
    constants.energySign = carve.take<double>(leafSpins * leafStates);
    constants.halvingExact = carve.take<std::int32_t>(1);
    return constants;
}

WeighScratch layOutWeighScratch(ScratchCarver& carve, const KernelShape& shape)
{
    const std::ptrdiff_t prefix = shape.m > 0 ? shape.m : 1;
    WeighScratch scratch;
    scratch.prefixSums = carve.take<double>(prefix * shape.n);
    scratch.energy = carve.take<double>(leafStates);
    scratch.spins = carve.take<std::int32_t>(prefix);
    return scratch;
}

MomentGroup layOutMomentGroup(ScratchCarver& carve, const KernelShape& shape)
{
    const std::ptrdiff_t n = shape.n, ld = shape.ld;
    MomentGroup g;
    g.columnAddend = carve.take<double>(leafStates * n);
    g.rowSign = carve.take<double>(leafStates * ld);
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

// True when 0.5*h is exact for every partial column sum h: every element of
// W is a multiple of 2^-1073 (all but the odd subnormals and the odd
// doubles of [2^-1022, 2^-1021)), so every sum of them is too, and halving
// one only shifts its exponent.  Fusing the halving then saves one
// operation per column and state (doc/benchmarks.md has its worth).
bool halvingIsExact(const double* W, std::ptrdiff_t count)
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

// The leaf rows of column j, W(m+i, j) times spin m+i, laid out for
// addEnergyColumn, where lane l of vector v is leaf state 4l + v (spins m
// and m+1 are the two bits of l, spins m+2 and m+3 those of v):
//   [0..3]    spin m   times W(m,j),   by lane: -, -, +, +
//   [4..7]    spin m+1 times W(m+1,j), by lane: -, +, -, +
//   [8], [9]  -W(m+2,j), +W(m+2,j): vectors 0,1 and 2,3
//   [10], [11] -W(m+3,j), +W(m+3,j): vectors 0,2 and 1,3
//   [12..15]  unused, so that every column starts on a whole vector.
// The first two rows are added lane by lane, once for all four vectors,
// the last two as broadcasts: no lane ever moves.
void fillLeafCoupling(double* coupling, const double* leafRows)
{
    const double minus = -1.0, plus = 1.0;
    const double w0 = leafRows[0], w1 = leafRows[1], w2 = leafRows[2], w3 = leafRows[3];
    const double column[leafStates] = {minus * w0, minus * w0, plus * w0,  plus * w0,
                                       minus * w1, plus * w1,  minus * w1, plus * w1,
                                       minus * w2, plus * w2,  minus * w3, plus * w3,
                                       0.0,        0.0,        0.0,        0.0};
    for (std::ptrdiff_t t = 0; t < leafStates; ++t)
        coupling[t] = column[t];
}

}  // namespace

KernelShape kernelShape(std::ptrdiff_t n) { return {n, n - leafSpins, roundUp(n, lanes)}; }

std::ptrdiff_t momentBlockCount(std::ptrdiff_t n, std::ptrdiff_t ld)
{
    std::ptrdiff_t count = ld / lanes;
    for (std::ptrdiff_t j = 0; j < n; ++j)
        count += j / lanes + 1;
    return count;
}

ScratchMap::ScratchMap(void* area, std::ptrdiff_t n) : area_(area), shape_(kernelShape(n))
{
    ScratchCarver sizing(nullptr);
    layOutConstants(sizing, shape_);
    constantBytes_ = sizing.bytesTaken();
    layOutWeighScratch(sizing, shape_);
    workerBytes_ = sizing.bytesTaken() - constantBytes_;
    layOutMomentGroup(sizing, shape_);
    groupBytes_ = sizing.bytesTaken() - constantBytes_ - workerBytes_;
}

std::size_t ScratchMap::bytes(int workers, int groups) const
{
    return constantBytes_ + static_cast<std::size_t>(workers) * workerBytes_ +
           static_cast<std::size_t>(groups) * groupBytes_ + scratchAlignment;
}

LeafConstants ScratchMap::constants() const
{
    ScratchCarver carve(area_);
    return layOutConstants(carve, shape_);
}

WeighScratch ScratchMap::worker(int index) const
{
    ScratchCarver carve(area_);
    carve.skip(constantBytes_ + static_cast<std::size_t>(index) * workerBytes_);
    return layOutWeighScratch(carve, shape_);
}

MomentGroup ScratchMap::group(int workers, int g) const
{
    ScratchCarver carve(area_);
    carve.skip(constantBytes_ + static_cast<std::size_t>(workers) * workerBytes_ +
               static_cast<std::size_t>(g) * groupBytes_);
    return layOutMomentGroup(carve, shape_);
}

namespace {

// How many of column j's first blocks go with those of its neighbour in a
// pair (columns 2i and 2i+1, both in the group's columns first..end-1): the
// prefix-row blocks both have, in fours.
std::ptrdiff_t pairedBlocks(std::ptrdiff_t j, std::ptrdiff_t first, std::ptrdiff_t end,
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
void groupColumns(const KernelShape& shape, int groups, int g, std::ptrdiff_t& first, std::ptrdiff_t& end)
{
    const std::ptrdiff_t n = shape.n;
    const std::ptrdiff_t total = momentBlockCount(n, shape.ld);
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

MomentPlan planMoments(const MomentGroup& group, const KernelShape& shape, std::ptrdiff_t firstColumn,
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
    // Column j's blocks cover rows 0 .. j in whole vectors, Db's every row.
    const std::ptrdiff_t signRows =
        withDb ? ld : endColumn > firstColumn ? roundUp(endColumn, lanes) : 0;
    return {pairs, p, prefixRowBlocks, f, leafRowBlocks, l, firstColumn, endColumn, withDb, signRows};
}

// What the model gives every leaf: W's prefix rows made contiguous, the
// leaf rows of every column, and the leaf spins in both lane orders.
void prepareLeafConstants(const LeafConstants& constants, const IsingModel& model, const KernelShape& shape)
{
    const std::ptrdiff_t n = shape.n, m = shape.m;
    for (std::ptrdiff_t k = 0; k < m; ++k)
        for (std::ptrdiff_t j = 0; j < n; ++j)
            constants.prefixRows[k * n + j] = model.W[k + j * n];
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        constants.zeroRow[j] = 0.0;
        fillLeafCoupling(constants.leafCoupling + leafStates * j, model.W + m + j * n);
    }
    for (std::ptrdiff_t i = 0; i < leafSpins; ++i)
        for (std::ptrdiff_t t = 0; t < leafStates; ++t)
            constants.leafSign[leafStates * i + t] = ((t >> (leafSpins - 1 - i)) & 1) ? 1.0 : -1.0;
    for (std::ptrdiff_t i = 0; i < leafSpins; ++i)
        for (std::ptrdiff_t v = 0; v < lanes; ++v)
            for (std::ptrdiff_t l = 0; l < lanes; ++l)
                constants.energySign[leafStates * i + lanes * v + l] = constants.leafSign[leafStates * i + lanes * l + v];
}

// A group's sums as they are on entry, in the padded layout, its plan, and
// the leaf rows' signs of every state (the prefix rows are set per run).
void prepareMomentGroup(const LeafConstants& constants, const MomentGroup& group, const MomentSums& moments,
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
        for (std::ptrdiff_t t = 0; t < leafStates; ++t)
            group.rowSign[t * ld + k] = (k >= m && k < n) ? constants.leafSign[leafStates * (k - m) + t] : 1.0;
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

}  // namespace

void prepareScratch(void* area, const IsingModel& model, const MomentSums* moments, int workers, int groups,
                    bool fusedHalving, bool pairColumns)
{
    const ScratchMap map(area, model.n);
    const LeafConstants constants = map.constants();
    prepareLeafConstants(constants, model, map.shape());
    *constants.halvingExact = fusedHalving && halvingIsExact(model.W, static_cast<std::ptrdiff_t>(model.n) * model.n);
    if (moments)
        for (int g = 0; g < groups; ++g)
            prepareMomentGroup(constants, map.group(workers, g), *moments, map.shape(), groups, g, pairColumns);
}

StateEnumerator enumeratorAtLeaf(std::int32_t* spins, std::ptrdiff_t m, std::uint64_t first)
{
    for (std::ptrdiff_t k = 0; k < m; ++k)
        spins[k] = ((first >> (m - 1 - k)) & 1u) ? 1 : -1;
    return StateEnumerator{static_cast<std::int32_t>(m), spins, static_cast<std::int32_t>(m - 1)};
}

void finishMoments(void* area, const MomentSums& moments, int workers, int groups)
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


}  // namespace exact_kernel

std::size_t exactKernelScratchBytes(std::int32_t n, int workers, int groups)
{
    return exact_kernel::ScratchMap(nullptr, n).bytes(workers, groups);
}

int exactKernelMostGroups(std::int32_t n) { return n; }

}  // namespace ising
