// The count of +1 spins (in the model's own spins, not the gauged ones) of
// every state of each group of a product, and M's states ordered by their
// count: the states of count k are order[classStart[k] .. classStart[k+1]).
#ifndef ISING_SPLIT_SPLIT_COUNTS_H
#define ISING_SPLIT_SPLIT_COUNTS_H

#include "scratch_carver.h"
#include "split_gauge.h"
#include "split_plan.h"

#include <cstddef>
#include <cstdint>

namespace ising {
namespace split {

struct CountTables {
    std::int32_t *x, *m, *y;   // by state of each group
    std::uint32_t* order;      // the states of M by count, then by index
    std::size_t* classStart;   // |M| + 2 offsets into order
};

void layOutCounts(ScratchCarver& carve, const ProductShape& shape, CountTables& counts);
void fillCounts(const GaugedModel& gauged, const ProductShape& shape, const CountTables& counts);

}  // namespace split
}  // namespace ising

#endif
