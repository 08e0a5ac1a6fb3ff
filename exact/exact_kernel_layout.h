// The parts of the fast exact pass that are the same on every target: the
// leaf, the scratch layout, the moment plan, and the preparation and finish
// of a pass.  They are compiled once, for the baseline, in
// exact_kernel_layout.cpp; the body of each target (exact_kernel_body.h)
// holds only what works on its vectors.
#ifndef ISING_EXACT_EXACT_KERNEL_LAYOUT_H
#define ISING_EXACT_EXACT_KERNEL_LAYOUT_H

#include "exact_kernels.h"
#include "state_enumerator.h"

#include <cstddef>
#include <cstdint>

namespace ising {
namespace exact_kernel {

// Doubles in one vector of every Ops type.
constexpr std::ptrdiff_t lanes = 4;
// The leaf (see exactLeafSpins), in the kernels' index type.
constexpr std::ptrdiff_t leafSpins = exactLeafSpins;
constexpr std::ptrdiff_t leafStates = static_cast<std::ptrdiff_t>(exactLeafStates);
// A leaf's energies are lanes x lanes: two leaf spins pick the lane, two
// the vector (see leafEnergies).
static_assert(leafStates == lanes * lanes, "the leaf must fill one vector per lane");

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
std::ptrdiff_t momentBlockCount(std::ptrdiff_t n, std::ptrdiff_t ld);

// The sizes of a model: n spins, m = n - leafSpins prefix spins, ld = n
// rounded up to whole vectors, the padded column length of the moment sums.
struct KernelShape {
    std::ptrdiff_t n, m, ld;
};

KernelShape kernelShape(std::ptrdiff_t n);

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
    double* straddleSign; // 16 x 4: of the vector holding the last prefix row and
                          // leaf rows, 0 for its prefix rows, rowSign's elsewhere
    double* upper;        // ld x n: DW(k,j), k <= j, in whole vectors down column j
    double* dbSum;        // ld: Db
    double* diagonal;     // n: DW(j,j) on entry
    double* weight;       // 16 weights of the current leaf, for Db (group 0 alone)
    double* diagonalSum;  // 4: the diagonal's sum of (0 w), by lane
    std::int32_t* spins;  // max(m,1): the current prefix
    MomentBlock* blocks;  // the group's moment plan (see planMoments)
    MomentPlan* plan;
};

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
    bool withDb;                            // the group holds Db and the diagonal's sum
    std::ptrdiff_t signRows;                // the rows whose signs its blocks read
};


// Where the parts of one scratch area are: the constants, then one
// WeighScratch per worker, then one MomentGroup per group, each part laid
// out by its one list (exact_kernel_layout.cpp).
class ScratchMap {
public:
    ScratchMap(void* area, std::ptrdiff_t n);

    const KernelShape& shape() const { return shape_; }
    std::size_t bytes(int workers, int groups) const;
    LeafConstants constants() const;
    WeighScratch worker(int index) const;
    // Group g of a scratch area laid out for `workers` workers.
    MomentGroup group(int workers, int g) const;

private:
    void* area_;
    KernelShape shape_;
    std::size_t constantBytes_ = 0, workerBytes_ = 0, groupBytes_ = 0;
};

// Fills the scratch with what every task reads (see ExactKernel::prepare).
// fusedHalving: the target fuses 0.5*h + b where that is exact;
// pairColumns: its registers hold the moment plan's pairs of columns.
void prepareScratch(void* area, const IsingModel& model, const MomentSums* moments, int workers, int groups,
                    bool fusedHalving, bool pairColumns);

// Puts the prefix of leaf `first` in spins (spin k is bit m-1-k of the
// leaf's number, +1 for a one) and an enumerator over the prefix spins on
// it, as if it had just reached that leaf.
StateEnumerator enumeratorAtLeaf(std::int32_t* spins, std::ptrdiff_t m, std::uint64_t first);

// The upper triangle of each group copied to both triangles of DW, Db from
// group 0, and the diagonal's one sum of zeros (or NaN) added to what the
// diagonal held on entry.
void finishMoments(void* area, const MomentSums& moments, int workers, int groups);

}  // namespace exact_kernel
}  // namespace ising

#endif
