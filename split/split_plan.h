// The shapes of the split's products: the groups of spins, which groups
// each product takes (outer groups X, its rows cut into slabs, and Y, the
// middle group M; a state is (x, m, y)), its slabs and the rows of a slice.
#ifndef ISING_SPLIT_SPLIT_PLAN_H
#define ISING_SPLIT_SPLIT_PLAN_H

#include "call_context.h"
#include "split_partition.h"

#include <cstddef>

namespace ising {
namespace split {

// Groups larger than this would need more than 2^40 doubles.
constexpr int largestFactorBits = 40;

struct Group {
    int first = 0;
    int size = 0;
    std::size_t states() const { return std::size_t{1} << size; }
    std::size_t spins() const { return static_cast<std::size_t>(size); }
};

// 1 where spin i of the group is flipped from the reference in state a.
inline bool flipped(std::size_t a, int size, int i)
{
    return ((a >> (size - 1 - i)) & 1u) != 0;
}

// The three groups of one product.
struct ProductShape {
    Group x, m, y;
};

// Which groups a product takes, and its slabs.
ProductShape productShape(const SplitGroups& groups, int product);
// Rows of X per slab: as asked, or as the budget of one slab allows.
std::size_t slabRowsFor(const ProductShape& shape, std::size_t asked);
// Rows of X per slab when a slab holds `bytesPerRow` a row of X (its
// budget and its work per slab as for slabRowsFor).
std::size_t slabRowsWithinBudget(const ProductShape& shape, std::size_t bytesPerRow);
// The multiply-adds of one BLAS call at most (split_products.cpp): what a
// stop waits for.
double blasCallMultiplyAdds();
// The doubles a slab holds per row of X (split_products.cpp, which lays
// the slab out).
std::size_t slabDoublesPerRow(const ProductShape& shape);
// The rows of X that slice `slice` covers: contiguous, as even as can be.
ItemRange sliceRows(std::size_t rows, const SplitSlice& slice);

}  // namespace split
}  // namespace ising

#endif
