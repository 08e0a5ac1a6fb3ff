// One pass over the blocks of rows, on a team.  Each worker claims whole
// slots from a cursor and fills each slot's partial sums block after block:
// its states as doubles, the local fields by one BLAS product, the
// elementwise terms in cache, and X' times the block's residuals by a
// second product added into the slot.  The calling thread adds the slots up
// in slot order.  Every block's products have the same operands and shapes
// whatever the team, and each slot's sums the same order, so the bits do
// not depend on the thread count.
#include "blas_gemm.h"
#include "pseudo_internal.h"
#include "scratch_carver.h"

#include <algorithm>
#include <atomic>

namespace ising {

using namespace pseudo;

namespace {

// A slot's partial sums: X'E (n x n), sum(E) (n) and the value.
struct SlotSums {
    double* XE;
    double* columnSums;
    double* value;
};

// What every block of one call reads.  `fields` is W (n x n), or [W V]
// (n x 2n) for a curvature product, whose first n columns give the local
// fields and the next n the direction's; `offsets` the matching b or [b vb].
struct Pass {
    const PseudoData& data;
    Layout layout;
    const double* fields;
    const double* offsets;
    std::size_t columns;
    bool curvature;
    double totalWeight;
    const SamplerMathKernels* math;
};

struct WorkerScratch {
    double* X;
    double* H;
    double* w;
    ColumnScratch columns;
};

SlotSums slotSums(double* area, const Layout& layout, std::size_t slot)
{
    const std::size_t n = layout.n, stride = n * n + n + 1;
    double* base = area + slot * stride;
    return {base, base + n * n, base + n * n + n};
}

// The weights' total in row order (M without weights).
double totalWeightOf(const PseudoData& data)
{
    if (!data.weights)
        return static_cast<double>(data.rows);
    double total = 0.0;
    for (std::size_t i = 0; i < data.rows; ++i)
        total += data.weights[i];
    return total;
}

// One block into its slot; false when a state is outside its coding.
bool addBlock(const Pass& pass, std::size_t block, const WorkerScratch& s, const SlotSums& sums)
{
    const std::size_t n = pass.layout.n;
    const ItemRange rows = rowsOfBlock(pass.layout, block);
    const std::size_t count = rows.end - rows.begin;
    if (!loadStates(pass.data, rows.begin, rows.end, s.X))
        return false;
    loadWeights(pass.data, pass.totalWeight, rows.begin, rows.end, s.w);
    gemm('N', 'N', count, pass.columns, n, s.X, count, pass.fields, n, 0.0, s.H, count);
    for (std::size_t j = 0; j < pass.columns; ++j)
        for (std::size_t i = 0; i < count; ++i)
            s.H[j * count + i] += pass.offsets[j];
    double* E = s.H;
    if (pass.curvature) {
        E = s.H + n * count;
        curvatureTerms(s.H, E, s.w, count, n, s.columns, *pass.math);
    } else {
        *sums.value += valueAndResiduals(s.X, s.H, s.w, count, n, s.columns, *pass.math);
    }
    gemm('T', 'N', n, n, count, s.X, count, E, count, 1.0, sums.XE, n);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < count; ++i)
            sums.columnSums[j] += E[j * count + i];
    return true;
}

// One slot's blocks in order; false when the call is to stop.
bool fillSlot(const Pass& pass, double* area, std::size_t slot, const WorkerScratch& s, CallControl& control,
              std::atomic<bool>& outsideCoding)
{
    const SlotSums sums = slotSums(area, pass.layout, slot);
    const std::size_t n = pass.layout.n;
    std::fill(sums.XE, sums.XE + n * n + n + 1, 0.0);
    const ItemRange blocks = blocksOfSlot(pass.layout, slot);
    for (std::size_t block = blocks.begin; block < blocks.end; ++block) {
        if (control.stopRequested())
            return false;
        if (!addBlock(pass, block, s, sums)) {
            outsideCoding.store(true, std::memory_order_relaxed);
            control.requestStop();
            return false;
        }
    }
    return true;
}

// The slots added in slot order into the first, then the caller's result:
// -(X'R + R'X) off the diagonal for the gradient, +(X'E + E'X) for the
// curvature product.
void addSlots(const Pass& pass, double* area, PseudoResult& result)
{
    const std::size_t n = pass.layout.n, stride = n * n + n + 1;
    const SlotSums total = slotSums(area, pass.layout, 0);
    for (std::size_t slot = 1; slot < pass.layout.slots; ++slot) {
        const double* part = slotSums(area, pass.layout, slot).XE;
        for (std::size_t e = 0; e < stride; ++e)
            total.XE[e] += part[e];
    }
    const double sign = pass.curvature ? 1.0 : -1.0;
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            result.GW[j + k * n] = j == k ? 0.0 : sign * (total.XE[j + k * n] + total.XE[k + j * n]);
    for (std::size_t j = 0; j < n; ++j)
        result.gb[j] = sign * total.columnSums[j];
    result.value = pass.curvature ? 0.0 : -*total.value;
}

// The call's scratch: the slots' sums and, for a curvature product, [W V]
// and [b vb] (shared); each worker's block arrays.
auto scratchOf(const Layout& layout, std::size_t columns, bool curvature)
{
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(layout.n);
    const std::ptrdiff_t slots = static_cast<std::ptrdiff_t>(layout.slots);
    const std::ptrdiff_t rows = static_cast<std::ptrdiff_t>(layout.blockRows);
    const std::ptrdiff_t cols = static_cast<std::ptrdiff_t>(columns);
    struct Shared {
        double* slots;
        double* fields;
        double* offsets;
    };
    auto shared = [=](ScratchCarver& c) {
        Shared s{c.take<double>(slots * (n * n + n + 1)), nullptr, nullptr};
        if (curvature) {
            s.fields = c.take<double>(n * cols);
            s.offsets = c.take<double>(cols);
        }
        return s;
    };
    auto worker = [=](ScratchCarver& c) {
        WorkerScratch s{c.take<double>(rows * n), c.take<double>(rows * cols), c.take<double>(rows), {}};
        s.columns = {c.take<double>(rows), c.take<double>(rows), c.take<double>(rows)};
        return s;
    };
    return makeTeamScratch(shared, worker);
}

// At least this many multiply-adds of the products per worker: about a
// millisecond, which a thread's start does not eat up.
constexpr double leastWorkPerWorker = 4194304.0;

int teamSizeOf(const Layout& layout, std::size_t columns, int threads)
{
    const double work = static_cast<double>(layout.rows) * static_cast<double>(layout.n) *
                        static_cast<double>(layout.n + columns);
    return std::min(workersFor(work, leastWorkPerWorker, threads), static_cast<int>(layout.slots));
}

PseudoStatus runPass(const PseudoData& data, const PseudoModel& model, const double* VW, const double* vb,
                     PseudoResult& result, const CallContext& call)
{
    const bool curvature = VW != nullptr;
    const std::size_t n = data.n, columns = curvature ? 2 * n : n;
    Pass pass{data, layoutOf(data.rows, n), model.W, model.b, columns, curvature, totalWeightOf(data),
              samplerMathFor(widestSimdTarget())};
    auto scratch = scratchOf(pass.layout, columns, curvature);
    ControlOr control(call);
    std::atomic<bool> outsideCoding{false};
    WorkCursor cursor(pass.layout.slots);
    const auto prepare = [&](int workers) {
        if (!scratch.allocate(workers))
            return false;
        if (curvature) {
            const auto s = scratch.shared();
            std::copy(model.W, model.W + n * n, s.fields);
            std::copy(VW, VW + n * n, s.fields + n * n);
            std::copy(model.b, model.b + n, s.offsets);
            std::copy(vb, vb + n, s.offsets + n);
            pass.fields = s.fields;
            pass.offsets = s.offsets;
        }
        return true;
    };
    const auto task = [&](int worker, int) {
        const WorkerScratch s = scratch.worker(worker);
        double* slots = scratch.shared().slots;
        std::uint64_t begin, end;
        while (cursor.claimNext(begin, end))
            for (std::uint64_t slot = begin; slot < end; ++slot)
                if (!fillSlot(pass, slots, slot, s, control, outsideCoding))
                    return;
    };
    if (runTeam(teamSizeOf(pass.layout, columns, callThreads(call)), control, prepare, task) == 0)
        return PseudoStatus::outOfMemory;
    if (outsideCoding.load())
        return PseudoStatus::notInCoding;
    if (control.get().stopped())
        return PseudoStatus::stopped;
    addSlots(pass, scratch.shared().slots, result);
    return PseudoStatus::ok;
}

// The result of no rows or no spins: zero value and derivatives.
void emptyResult(const PseudoData& data, PseudoResult& result)
{
    std::fill(result.GW, result.GW + data.n * data.n, 0.0);
    std::fill(result.gb, result.gb + data.n, 0.0);
    result.value = 0.0;
}

}  // namespace

PseudoStatus pseudoObjective(const PseudoData& data, const PseudoModel& model, PseudoResult& result,
                             const CallContext& call)
{
    if (data.rows == 0 || data.n == 0) {
        emptyResult(data, result);
        return PseudoStatus::ok;
    }
    return runPass(data, model, nullptr, nullptr, result, call);
}

PseudoStatus pseudoCurvatureProduct(const PseudoData& data, const PseudoModel& model, const double* VW,
                                    const double* vb, PseudoResult& result, const CallContext& call)
{
    if (data.rows == 0 || data.n == 0) {
        emptyResult(data, result);
        return PseudoStatus::ok;
    }
    return runPass(data, model, VW, vb, result, call);
}

double pseudoScratchBytes(std::size_t rows, std::size_t n, int threads, bool curvature)
{
    const Layout layout = layoutOf(rows, n);
    const std::size_t columns = curvature ? 2 * n : n;
    return static_cast<double>(scratchOf(layout, columns, curvature).bytes(teamSizeOf(layout, columns, threads)));
}

}  // namespace ising
