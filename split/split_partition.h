// Exact log partition function and derivatives of an Ising model by the
// three-way split: the spins fall into groups A, B, C; the score splits into
// terms of one group and of each pair of groups, and the sum over 2^n states
// becomes matrix products of 2^|X| x 2^|M| by 2^|M| x 2^|Y| matrices (X, Y
// the outer groups, M the middle one) done by the BLAS.
//
// Exact to rounding, not to the bit: the BLAS chooses its own order of
// additions.  Every product is shifted in the log domain (row maxima of the
// X-M factor, column maxima of the M-Y factor), and an entry whose product
// lost its range where its weight could still matter next to Z is summed
// again in the log domain (see split_rescue.cpp for the bound).
//
// A call may compute one slice of the work: the rows of each product's
// outer group X cut into `count` contiguous ranges.  Slices are independent
// and merge by their log masses (mergeSplitSlices, and the .m merge of the
// plug-in).
//
// Host-free: the caller allocates the results; the core allocates its own
// scratch and reports when it cannot.
#ifndef ISING_SPLIT_SPLIT_PARTITION_H
#define ISING_SPLIT_SPLIT_PARTITION_H

#include "ising_model.h"
#include "call_context.h"

#include <cstddef>
#include <cstdint>

namespace ising {

// Group sizes: spins 0 .. a-1 form A, the next b spins B, the last c spins C.
struct SplitGroups {
    int size[3];
};

// The split the plug-in uses: sizes within one of each other, the larger
// groups first (A is the one cut into slabs and slices).
SplitGroups defaultSplitGroups(int n);

// Products: 1 for logZ alone, 3 with the derivatives (the middle group
// rotates, so every pair of spins lies in the outer groups of one product).
constexpr int splitProductsForLogZ = 1;
constexpr int splitProductsForMoments = 3;

// The product (0 .. 2) whose sums give <s_j s_k> (j != k), and the one that
// gives <s_j>.  Product 0 has middle B, product 1 middle C, product 2
// middle A.
int splitPairOwner(const SplitGroups& groups, int j, int k);
int splitSpinOwner(const SplitGroups& groups, int j);

struct SplitSlice {
    std::int64_t index;  // 0 .. count-1
    std::int64_t count;  // >= 1
};

struct SplitOptions {
    SplitGroups groups;
    SplitSlice slice{0, 1};
    CallContext call;                  // its control is polled between steps
    std::size_t slabRows = 0;          // 0: chosen from the memory budget
};

// One slice's result.  For each product p: logMass[p] = log of the sum of
// exp(E(s)) over the states of the slice (-Inf when it has none).  Within a
// slice, moments are conditional means under the owning product's weights:
// Db[j] = <s_j>, DW[j + k*n] = 1/2 <s_j s_k> (exactly symmetric, zero
// diagonal); a slice with no state leaves them 0.  The caller allocates Db
// (n) and DW (n*n), or passes null for logZ alone (one product).
struct SplitResult {
    double logMass[3];
    double* DW;
    double* Db;
    std::int64_t rescued;  // entries summed again in the log domain
};

// A model with a NaN or infinite entry anywhere in W or b gives NaN for
// every result (the log masses, DW and Db), as the enumeration does.  A
// model whose scores cannot be kept to splitScoreTolerance (see
// splitRange) gives outOfRange and no result.
CallOutcome splitPartition(const IsingModel& model, const SplitOptions& options, SplitResult& result);

// How far a model's scores may be off, at most, after the split keeps them
// in two parts (a high part on a grid and the rest beside it); a model
// beyond it is refused.  It bounds the error of every probability's
// exponent, so of logZ and, doubled, of the derivatives.
constexpr double splitScoreTolerance = 1e-10;

// The size of a model and the size the split keeps to splitScoreTolerance
// at its n and in its proportions: scale is the sum of |W(j,k)| (j != k)
// and |b(j)|; the model is kept when scale <= largestScale.  A model with
// a non-finite entry is kept (it gives NaN at once).
struct SplitRange {
    bool finite;
    double scale;
    double largestScale;
    bool kept() const { return scale <= largestScale; }
};
SplitRange splitRange(const IsingModel& model);

// What a slice's part holds, by field: the slice [k m], n, the group
// sizes, the model's fingerprint, the log masses, DW, Db, and for each
// entry of DW (Db: its diagonal) the product (1-based) whose weights it
// is a mean under.  The merge (isingexact_merge.m) reads the same names.
constexpr const char* splitPartFields[] = {"slice", "n", "groups", "model", "logMass", "DW", "Db", "owner"};
constexpr int splitPartFieldCount = static_cast<int>(sizeof splitPartFields / sizeof splitPartFields[0]);
// The option that asks for a slice.
constexpr const char* splitSliceOption = "Slice";

// A fingerprint of the bits of W and b (FNV-1a, 16 hex digits and a null),
// so that a merge can tell parts of different models apart.
void splitModelFingerprint(const IsingModel& model, char text[17]);

// Bytes of scratch a call with these groups holds at its peak, on a team
// of `workers`.
std::size_t splitPeakBytes(const SplitGroups& groups, bool moments, int workers, std::size_t slabRows = 0);

// What a call will take, known before it runs (split_cost.cpp): its peak
// scratch in bytes on a team of `workers` (a double: also beyond what
// could be allocated), the multiply-adds of its BLAS products, the
// machine's physical memory (0 when unknown) and the rate of the BLAS,
// timed on a product of the split's shape small enough to take a few
// milliseconds.
double splitCallBytes(const SplitGroups& groups, bool moments, int workers);
double splitCallMultiplyAdds(const SplitGroups& groups, bool moments);
double machineMemoryBytes();
double blasMultiplyAddsPerSecond();

// Merges slices 0 .. count-1 (each a SplitResult of the same model, groups
// and moments) into the whole: logZ, and DW, Db when given.
double mergeSplitSlices(const SplitGroups& groups, int n, const SplitResult* slices, std::size_t count,
                        double* DW, double* Db);

}  // namespace ising

#endif
