// The plan of the three-way split: which groups each product takes, which
// product owns each moment, how a product's rows fall into slabs and
// slices.
#include "split_plan.h"

#include <algorithm>
#include <utility>

namespace ising {
namespace split {

namespace {

// Scratch bytes held by the slabs of one product at most, besides its
// M-Y factor, and the multiply-adds of one slab's product at most (its
// BLAS calls are smaller still, see multiplySlab): the slabs' sums are
// added under a shift of their own, so these fix the results' bits.
constexpr std::size_t slabBudgetBytes = std::size_t{512} << 20;
constexpr double slabMultiplyAdds = 137438953472.0;  // 2^37

// Groups A, B, C as spans of the spins.
void groupLayout(const SplitGroups& groups, Group layout[3])
{
    int first = 0;
    for (int i = 0; i < 3; ++i) {
        layout[i].first = first;
        layout[i].size = groups.size[i];
        first += groups.size[i];
    }
}

// The group (0 .. 2) that holds spin j.
int groupContaining(const SplitGroups& groups, int j)
{
    if (j < groups.size[0])
        return 0;
    return j < groups.size[0] + groups.size[1] ? 1 : 2;
}

// The product whose outer groups are {g1, g2} (g1 == g2 allowed).
int productWithOuter(int g1, int g2)
{
    // Middle B (product 0) has outer A, C; middle C (1) A, B; middle A (2) B, C.
    if (g1 == g2)
        return g1 == 1 ? 1 : 0;
    const int mid = 3 - g1 - g2;
    return mid == 1 ? 0 : (mid == 2 ? 1 : 2);
}

}  // namespace

// Product p's middle group: B, C, A.  The larger outer group is cut into
// slabs (the smaller one sizes the M-Y factor, which is held whole).
ProductShape productShape(const SplitGroups& groups, int product)
{
    static const int middle[3] = {1, 2, 0};
    Group layout[3];
    groupLayout(groups, layout);
    const int mid = middle[product];
    int outer1 = (mid + 1) % 3, outer2 = (mid + 2) % 3;
    if (outer1 > outer2)
        std::swap(outer1, outer2);
    if (layout[outer2].size > layout[outer1].size)
        std::swap(outer1, outer2);
    return {layout[outer1], layout[mid], layout[outer2]};
}

std::size_t slabRowsFor(const ProductShape& shape, std::size_t asked)
{
    if (asked > 0)
        return asked;
    return slabRowsWithinBudget(shape, sizeof(double) * slabDoublesPerRow(shape));
}

std::size_t slabRowsWithinBudget(const ProductShape& shape, std::size_t bytesPerRow)
{
    const std::size_t mStates = shape.m.states(), yStates = shape.y.states();
    std::size_t rows = std::max<std::size_t>(1, slabBudgetBytes / bytesPerRow);
    const double byWork = slabMultiplyAdds / (static_cast<double>(mStates) * static_cast<double>(yStates));
    if (byWork < static_cast<double>(rows))
        rows = std::max<std::size_t>(1, static_cast<std::size_t>(byWork));
    return rows;
}

ItemRange sliceRows(std::size_t rows, const SplitSlice& slice)
{
    const std::size_t count = static_cast<std::size_t>(slice.count);
    const std::size_t index = static_cast<std::size_t>(slice.index);
    const std::size_t begin = (rows / count) * index + std::min(index, rows % count);
    return {begin, begin + rows / count + (index < rows % count ? 1 : 0)};
}

}  // namespace split

SplitGroups defaultSplitGroups(int n)
{
    const int q = n / 3, extra = n % 3;
    return {{q + (extra > 0 ? 1 : 0), q + (extra > 1 ? 1 : 0), q}};
}

int splitPairOwner(const SplitGroups& groups, int j, int k)
{
    return split::productWithOuter(split::groupContaining(groups, j), split::groupContaining(groups, k));
}

int splitSpinOwner(const SplitGroups& groups, int j)
{
    const int g = split::groupContaining(groups, j);
    return split::productWithOuter(g, g);
}

}  // namespace ising
