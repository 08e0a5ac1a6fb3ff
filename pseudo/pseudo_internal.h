// The parts of the pseudo-likelihood pass that its files share: how the rows
// fall into chunks (one pair of BLAS products each) and the chunks into
// pieces (the elementwise work any worker may take), a chunk's states as
// doubles, and the elementwise terms of a piece.
#ifndef ISING_PSEUDO_INTERNAL_H
#define ISING_PSEUDO_INTERNAL_H

#include "call_context.h"
#include "pseudo_likelihood.h"
#include "pseudo_kernels.h"

#include <cstddef>

namespace ising {
namespace pseudo {

// Rows a chunk and chunks, rows a piece and the most pieces of a chunk:
// fixed by M and n alone.
struct Layout {
    std::size_t rows, n, chunkRows, chunks, pieceRows, piecesPerChunk;
};

Layout layoutOf(std::size_t rows, std::size_t n);

// The rows of chunk `chunk`, and the rows (relative to its chunk) of piece
// `piece` of a chunk of `chunkCount` rows.
ItemRange rowsOfChunk(const Layout& layout, std::size_t chunk);
ItemRange rowsOfPiece(const Layout& layout, std::size_t chunkCount, std::size_t piece);

// Rows [begin, end) of the states as -1/+1 doubles into X, column j at
// X + j * ld; false when an entry is outside the storage's coding.
bool loadStates(const PseudoData& data, std::size_t begin, std::size_t end, double* X, std::size_t ld);

// The rows' weights divided by the total (1/M each without weights).
void loadWeights(const PseudoData& data, double total, std::size_t begin, std::size_t end, double* w);

// Where a piece's curvature weights w .* sech^2(H) go, in single
// precision: column j at out + j * ld (null: not asked for); column is
// scratch of the piece's rows.
struct WeightsOut {
    float* out;
    std::size_t ld;
    double* column;
};

// A piece of `count` rows: X its states and H its local fields (n columns
// each, column j at j * ld), w its normalised weights.  Overwrites H with
// the residuals w .* (X - tanh H), writes the curvature weights where asked,
// and returns the piece's sum_m w_m sum_j [x h - log(2 cosh h)]; rowTerms is
// scratch of count.
double valueAndResiduals(const double* X, double* H, std::size_t ld, const double* w, std::size_t count,
                         std::size_t n, double* rowTerms, const WeightsOut& weights,
                         const PseudoTermKernels& kernels);

// The same piece with the direction's fields D beside H: overwrites D with
// w .* sech^2(H) .* D.
void curvatureTerms(const double* H, double* D, std::size_t ld, const double* w, std::size_t count, std::size_t n,
                    const PseudoTermKernels& kernels);

}  // namespace pseudo
}  // namespace ising

#endif
