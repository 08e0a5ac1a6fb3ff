// How the rows of the states fall into blocks and slots, and a block's
// states and weights read into doubles.
#include "pseudo_internal.h"

#include <algorithm>
#include <cstdint>

namespace ising {
namespace pseudo {

namespace {

// A block holds about 2^17 entries (1 MiB of doubles a block array, which
// stays in the cache between its products and its elementwise work) and
// at least 256 rows, so that the product X'R over the block's rows is long
// enough for the BLAS to run at its rate.
constexpr std::size_t blockEntries = std::size_t{1} << 17;
constexpr std::size_t leastBlockRows = 256;

// The slots' partial sums take at most about 256 MiB (n x n doubles each),
// and there are at most 64: enough for a team of 15 to share them out
// evenly, few enough that adding them up costs little.
constexpr double slotBytesBudget = 268435456.0;
constexpr std::size_t mostSlots = 64;

}  // namespace

Layout layoutOf(std::size_t rows, std::size_t n)
{
    Layout layout{rows, n, 0, 0, 0};
    layout.blockRows = std::max(leastBlockRows, blockEntries / std::max<std::size_t>(n, 1));
    layout.blockRows = std::min(layout.blockRows, std::max<std::size_t>(rows, 1));
    layout.blocks = (rows + layout.blockRows - 1) / layout.blockRows;
    const double slotBytes = 8.0 * (static_cast<double>(n) * static_cast<double>(n) + static_cast<double>(n) + 1.0);
    const std::size_t affordable = static_cast<std::size_t>(std::max(1.0, slotBytesBudget / slotBytes));
    layout.slots = std::min({layout.blocks, mostSlots, affordable});
    return layout;
}

ItemRange rowsOfBlock(const Layout& layout, std::size_t block)
{
    const std::size_t begin = block * layout.blockRows;
    return {begin, std::min(layout.rows, begin + layout.blockRows)};
}

ItemRange blocksOfSlot(const Layout& layout, std::size_t slot)
{
    return {layout.blocks * slot / layout.slots, layout.blocks * (slot + 1) / layout.slots};
}

namespace {

// Column j's rows [begin, end) as doubles; false at an entry outside the
// coding.  `spin` maps a stored value to -1/+1, or to 0 when it is none.
template <class Stored, class Spin>
bool loadColumns(const Stored* states, const PseudoData& data, std::size_t begin, std::size_t end, double* X,
                 Spin spin)
{
    const std::size_t count = end - begin;
    bool inCoding = true;
    for (std::size_t j = 0; j < data.n; ++j) {
        const Stored* column = states + j * data.rows + begin;
        double* out = X + j * count;
        for (std::size_t i = 0; i < count; ++i) {
            const double s = spin(column[i]);
            inCoding = inCoding && s != 0.0;
            out[i] = s;
        }
    }
    return inCoding;
}

}  // namespace

bool loadStates(const PseudoData& data, std::size_t begin, std::size_t end, double* X)
{
    switch (data.storage) {
    case StateStorage::int8PlusMinus:
        return loadColumns(static_cast<const std::int8_t*>(data.states), data, begin, end, X,
                           [](std::int8_t v) { return v == 1 ? 1.0 : v == -1 ? -1.0 : 0.0; });
    case StateStorage::bytesZeroOne:
        return loadColumns(static_cast<const std::uint8_t*>(data.states), data, begin, end, X,
                           [](std::uint8_t v) { return v == 1 ? 1.0 : v == 0 ? -1.0 : 0.0; });
    case StateStorage::doublePlusMinus:
        return loadColumns(static_cast<const double*>(data.states), data, begin, end, X,
                           [](double v) { return v == 1.0 || v == -1.0 ? v : 0.0; });
    }
    return false;
}

void loadWeights(const PseudoData& data, double total, std::size_t begin, std::size_t end, double* w)
{
    for (std::size_t i = begin; i < end; ++i)
        w[i - begin] = data.weights ? data.weights[i] / total : 1.0 / total;
}

}  // namespace pseudo
}  // namespace ising
