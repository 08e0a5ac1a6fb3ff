// One pass over the chunks of rows, on one team, in four steps a chunk with
// a barrier after each: the workers read the chunk's states into doubles
// (with a column of ones, so that the biases ride in the products), one
// worker has the BLAS compute its local fields [X 1] [W; b'], the workers
// compute the elementwise terms piece by piece while a piece is in cache,
// and one worker has the BLAS add [X 1]' R into the sums and adds the
// pieces' values in piece order.  The BLAS runs on its own threads, one
// product at a time, while the team waits; the chunks, pieces and every
// product's operands are fixed by M and n alone, so the bits do not depend
// on the team's size.
#include "blas_gemm.h"
#include "pseudo_internal.h"
#include "scratch_carver.h"
#include "team_barrier.h"

#include <algorithm>
#include <atomic>

namespace ising {

using namespace pseudo;

namespace {

// The call's shared arrays: a chunk's states [X 1] (chunkRows x (n + 1)),
// its fields H (chunkRows x columns), its weights and its pieces' values;
// the products' right side F = [W; b'] or [W V; b' vb'] ((n + 1) x columns)
// and the sums S = [X 1]' E ((n + 1) x n).
struct Shared {
    double* X;
    double* H;
    double* w;
    double* pieceValues;
    double* F;
    double* S;
};

struct Pass {
    const PseudoData& data;
    Layout layout;
    std::size_t columns;
    bool curvature;
    double totalWeight;
    const PseudoTermKernels* kernels;
    float* curvatureWeights;
};

// A worker's scratch: a piece's row terms and one column of its weights.
struct WorkerScratch {
    double* rowTerms;
    double* column;
};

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

auto scratchOf(const Layout& layout, std::size_t columns)
{
    const auto n = static_cast<std::ptrdiff_t>(layout.n), cols = static_cast<std::ptrdiff_t>(columns);
    const auto rows = static_cast<std::ptrdiff_t>(layout.chunkRows);
    const auto pieces = static_cast<std::ptrdiff_t>(layout.piecesPerChunk);
    const auto piece = static_cast<std::ptrdiff_t>(layout.pieceRows);
    auto shared = [=](ScratchCarver& c) {
        return Shared{c.take<double>(rows * (n + 1)), c.take<double>(rows * cols), c.take<double>(rows),
                      c.take<double>(pieces),         c.take<double>((n + 1) * cols), c.take<double>((n + 1) * n)};
    };
    auto worker = [=](ScratchCarver& c) { return WorkerScratch{c.take<double>(piece), c.take<double>(piece)}; };
    return makeTeamScratch(shared, worker);
}

// F from the model (and the direction), S zeroed.
void prepareShared(const Shared& s, std::size_t n, const PseudoModel& model, const double* VW, const double* vb)
{
    const std::size_t ld = n + 1;
    for (std::size_t k = 0; k < n; ++k) {
        std::copy(model.W + k * n, model.W + (k + 1) * n, s.F + k * ld);
        s.F[n + k * ld] = model.b[k];
        if (VW) {
            std::copy(VW + k * n, VW + (k + 1) * n, s.F + (n + k) * ld);
            s.F[n + (n + k) * ld] = vb[k];
        }
    }
    std::fill(s.S, s.S + ld * n, 0.0);
}

// Step one for a piece: its states, its column of ones and its weights.
bool loadPiece(const Pass& pass, const Shared& s, std::size_t chunkBegin, const ItemRange& piece)
{
    const std::size_t ld = pass.layout.chunkRows, n = pass.layout.n;
    if (!loadStates(pass.data, chunkBegin + piece.begin, chunkBegin + piece.end, s.X + piece.begin, ld))
        return false;
    std::fill(s.X + n * ld + piece.begin, s.X + n * ld + piece.end, 1.0);
    loadWeights(pass.data, pass.totalWeight, chunkBegin + piece.begin, chunkBegin + piece.end, s.w + piece.begin);
    return true;
}

// Step three for a piece: its residuals (or curvature terms) and value.
void termsOfPiece(const Pass& pass, const Shared& s, const WorkerScratch& mine, std::size_t chunkBegin,
                  std::size_t index, const ItemRange& piece)
{
    const std::size_t ld = pass.layout.chunkRows, n = pass.layout.n, count = piece.end - piece.begin;
    double* H = s.H + piece.begin;
    if (pass.curvature) {
        curvatureTerms(H, H + n * ld, ld, s.w + piece.begin, count, n, *pass.kernels);
        s.pieceValues[index] = 0.0;
    } else {
        float* out = pass.curvatureWeights ? pass.curvatureWeights + chunkBegin + piece.begin : nullptr;
        const WeightsOut weights{out, pass.layout.rows, mine.column};
        s.pieceValues[index] = valueAndResiduals(s.X + piece.begin, H, ld, s.w + piece.begin, count, n,
                                                 mine.rowTerms, weights, *pass.kernels);
    }
}

// The team's task over every chunk; false when the call is to stop.
struct ChunkSteps {
    const Pass& pass;
    const Shared& s;
    TeamBarrier& barrier;
    CallControl& control;
    std::atomic<bool>& outsideCoding;
    double& value;

    bool run(int worker, int workers, const WorkerScratch& scratch)
    {
        const Layout& layout = pass.layout;
        const std::size_t n = layout.n, ld = layout.chunkRows;
        for (std::size_t chunk = 0; chunk < layout.chunks; ++chunk) {
            const ItemRange rows = rowsOfChunk(layout, chunk);
            const std::size_t count = rows.end - rows.begin;
            const ItemRange mine = rangeOf((count + layout.pieceRows - 1) / layout.pieceRows, worker, workers);
            for (std::size_t p = mine.begin; p < mine.end; ++p)
                if (!loadPiece(pass, s, rows.begin, rowsOfPiece(layout, count, p))) {
                    outsideCoding.store(true, std::memory_order_relaxed);
                    control.requestStop();
                }
            if (!barrier.arriveAndWait(workers, control))
                return false;
            if (worker == 0)
                gemm('N', 'N', count, pass.columns, n + 1, s.X, ld, s.F, n + 1, 0.0, s.H, ld);
            if (!barrier.arriveAndWait(workers, control))
                return false;
            for (std::size_t p = mine.begin; p < mine.end; ++p)
                termsOfPiece(pass, s, scratch, rows.begin, p, rowsOfPiece(layout, count, p));
            if (!barrier.arriveAndWait(workers, control))
                return false;
            if (worker == 0) {
                const double* E = pass.curvature ? s.H + n * ld : s.H;
                gemm('T', 'N', n + 1, n, count, s.X, ld, E, ld, 1.0, s.S, n + 1);
                for (std::size_t p = 0; p * layout.pieceRows < count; ++p)
                    value += s.pieceValues[p];
            }
            if (!barrier.arriveAndWait(workers, control))
                return false;
        }
        return true;
    }
};

// The sums as the caller's result: -(X'R + R'X) off the diagonal for the
// gradient, +(X'E + E'X) for the curvature product; the row of ones' sums
// for the biases.
void writeResult(const Pass& pass, const double* S, double value, PseudoResult& result)
{
    const std::size_t n = pass.layout.n, ld = n + 1;
    const double sign = pass.curvature ? 1.0 : -1.0;
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            result.GW[j + k * n] = j == k ? 0.0 : sign * (S[j + k * ld] + S[k + j * ld]);
    for (std::size_t j = 0; j < n; ++j)
        result.gb[j] = sign * S[n + j * ld];
    result.value = pass.curvature ? 0.0 : -value;
}

// At least this many entries of elementwise work a worker: about a
// millisecond, which a thread's start does not eat up.
constexpr double leastEntriesPerWorker = 65536.0;

int teamSizeOf(const Layout& layout, int threads)
{
    const double entries = static_cast<double>(layout.rows) * static_cast<double>(layout.n);
    return std::min(workersFor(entries, leastEntriesPerWorker, threads), static_cast<int>(layout.piecesPerChunk));
}

CallOutcome runPass(const PseudoData& data, const PseudoModel& model, const double* VW, const double* vb,
                     PseudoResult& result, const CallContext& call)
{
    const bool curvature = VW != nullptr;
    const Pass pass{data, layoutOf(data.rows, data.n), curvature ? 2 * data.n : data.n, curvature,
                    totalWeightOf(data), pseudoTermsFor(widestSimdTarget()),
                    curvature ? nullptr : result.curvatureWeights};
    auto scratch = scratchOf(pass.layout, pass.columns);
    CallerOrOwnControl control(call);
    std::atomic<bool> outsideCoding{false};
    TeamBarrier barrier;
    double value = 0.0;
    const auto prepare = [&](int workers) {
        if (!scratch.allocate(workers))
            return false;
        prepareShared(scratch.shared(), data.n, model, VW, vb);
        return true;
    };
    const auto task = [&](int worker, int workers) {
        const Shared s = scratch.shared();
        ChunkSteps steps{pass, s, barrier, control, outsideCoding, value};
        if (!steps.run(worker, workers, scratch.worker(worker)))
            control.get().requestStop();
    };
    if (runTeam(teamSizeOf(pass.layout, callThreads(call)), control, prepare, task) == 0)
        return CallOutcome::noScratch;
    if (outsideCoding.load())
        return CallOutcome::statesNotInCoding;
    if (control.get().stopped())
        return CallOutcome::stopped;
    writeResult(pass, scratch.shared().S, value, result);
    return CallOutcome::done;
}

// The result of no rows or no spins: zero value and derivatives.
CallOutcome emptyResult(const PseudoData& data, PseudoResult& result)
{
    std::fill(result.GW, result.GW + data.n * data.n, 0.0);
    std::fill(result.gb, result.gb + data.n, 0.0);
    result.value = 0.0;
    return CallOutcome::done;
}

}  // namespace

CallOutcome pseudoObjective(const PseudoData& data, const PseudoModel& model, PseudoResult& result,
                             const CallContext& call)
{
    if (data.rows == 0 || data.n == 0)
        return emptyResult(data, result);
    return runPass(data, model, nullptr, nullptr, result, call);
}

CallOutcome pseudoCurvatureProduct(const PseudoData& data, const PseudoModel& model, const double* VW,
                                    const double* vb, PseudoResult& result, const CallContext& call)
{
    if (data.rows == 0 || data.n == 0)
        return emptyResult(data, result);
    return runPass(data, model, VW, vb, result, call);
}

double pseudoScratchBytes(std::size_t rows, std::size_t n, int threads, bool curvature)
{
    const Layout layout = layoutOf(rows, n);
    return static_cast<double>(scratchOf(layout, curvature ? 2 * n : n).bytes(teamSizeOf(layout, threads)));
}

}  // namespace ising
