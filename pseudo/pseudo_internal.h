// The parts of the pseudo-likelihood pass that its files share: how the rows
// fall into blocks and the blocks into slots (each slot one partial sum,
// filled by one worker in block order), a block's states as doubles, and the
// elementwise terms of a block.
#ifndef ISING_PSEUDO_INTERNAL_H
#define ISING_PSEUDO_INTERNAL_H

#include "call_context.h"
#include "pseudo_likelihood.h"
#include "sampler_math.h"

#include <cstddef>

namespace ising {
namespace pseudo {

// Rows per block, blocks, and slots: fixed by M and n alone.
struct Layout {
    std::size_t rows, n, blockRows, blocks, slots;
};

Layout layoutOf(std::size_t rows, std::size_t n);

// The rows of block `block`, and the blocks of slot `slot`.
ItemRange rowsOfBlock(const Layout& layout, std::size_t block);
ItemRange blocksOfSlot(const Layout& layout, std::size_t slot);

// Rows [begin, end) of the states as -1/+1 doubles, column-major with
// end - begin rows; false when an entry is outside the storage's coding.
bool loadStates(const PseudoData& data, std::size_t begin, std::size_t end, double* X);

// The rows' weights divided by the total (1/M each without weights).
void loadWeights(const PseudoData& data, double total, std::size_t begin, std::size_t end, double* w);

// Scratch of one block's elementwise work: three columns of the block.
struct ColumnScratch {
    double* decay;     // exp(-2|h|)
    double* logOf;     // log(1 + exp(-2|h|))
    double* rowTerms;  // the running sum over j of each row's terms
};

// A block of `count` rows: X its states, H its local fields (count x n),
// w its normalised weights.  Overwrites H with the residuals
// w .* (X - tanh H) and returns sum_m w_m sum_j [x h - log(2 cosh h)].
double valueAndResiduals(const double* X, double* H, const double* w, std::size_t count, std::size_t n,
                         const ColumnScratch& scratch, const SamplerMathKernels& math);

// The same block with the direction's fields D (count x n) beside H:
// overwrites D with w .* sech^2(H) .* D.
void curvatureTerms(const double* H, double* D, const double* w, std::size_t count, std::size_t n,
                    const ColumnScratch& scratch, const SamplerMathKernels& math);

}  // namespace pseudo
}  // namespace ising

#endif
