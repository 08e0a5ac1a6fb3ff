// Counts of +1 spins by state, and the order of M's states by count.
#include "split_counts.h"

#include <algorithm>

namespace ising {
namespace split {

namespace {

// Spin first + i is +1 in state a where the reference's sign survives the
// state's flip of it.
void fillGroupCounts(const GaugedModel& gauged, const Group& g, std::int32_t* count)
{
    for (std::size_t a = 0; a < g.states(); ++a) {
        std::int32_t up = 0;
        for (int i = 0; i < g.size; ++i) {
            const int sign = gauged.reference[static_cast<std::size_t>(g.first + i)];
            up += (flipped(a, g.size, i) ? -sign : sign) > 0 ? 1 : 0;
        }
        count[a] = up;
    }
}

}  // namespace

void layOutCounts(ScratchCarver& carve, const ProductShape& shape, CountTables& counts)
{
    counts.x = carve.take<std::int32_t>(static_cast<std::ptrdiff_t>(shape.x.states()));
    counts.m = carve.take<std::int32_t>(static_cast<std::ptrdiff_t>(shape.m.states()));
    counts.y = carve.take<std::int32_t>(static_cast<std::ptrdiff_t>(shape.y.states()));
    counts.order = carve.take<std::uint32_t>(static_cast<std::ptrdiff_t>(shape.m.states()));
    counts.classStart = carve.take<std::size_t>(shape.m.size + 2);
}

// The classes' offsets from their sizes; each class keeps the states'
// own order.
void fillCounts(const GaugedModel& gauged, const ProductShape& shape, const CountTables& counts)
{
    fillGroupCounts(gauged, shape.x, counts.x);
    fillGroupCounts(gauged, shape.m, counts.m);
    fillGroupCounts(gauged, shape.y, counts.y);
    const std::size_t classes = shape.m.spins() + 1, mStates = shape.m.states();
    std::fill(counts.classStart, counts.classStart + classes + 1, std::size_t{0});
    for (std::size_t b = 0; b < mStates; ++b)
        ++counts.classStart[static_cast<std::size_t>(counts.m[b]) + 1];
    for (std::size_t k = 0; k < classes; ++k)
        counts.classStart[k + 1] += counts.classStart[k];
    for (std::size_t k = 0, i = 0; k < classes; ++k)
        for (std::size_t b = 0; b < mStates; ++b)
            if (static_cast<std::size_t>(counts.m[b]) == k)
                counts.order[i++] = static_cast<std::uint32_t>(b);
}

}  // namespace split
}  // namespace ising
