/*
 * Scores the 2^n states of a model block by block, walking each block in Gray code order so that
 * neighbouring states differ in one spin. The constructor derives the symmetric couplings and the
 * flip order once, and both stay constant afterwards. A worker's buffers must go through prepare
 * before score fills them. Since score sets up spins, fields and energy afresh from the block
 * index, blocks can be taken in any order and rounding errors do not pass from one to the next.
 */
#include "info_blocks.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace ising {

namespace {

// i must not be 0, or the loop would never end. For i = 12 (binary 1100) two shifts give 2.
int lowestSetBit(std::size_t i)
{
    int bit = 0;
    while ((i & 1) == 0) {
        i >>= 1;
        ++bit;
    }
    return bit;
}

}  // namespace

BlockScorer::BlockScorer(const IsingModel& model)
    : model_(model), lowBits_(std::min<int>(model.n, infoBlockBits))
{
    const std::size_t n = static_cast<std::size_t>(model.n);
    symmetric_.assign(n * n, 0.0);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = 0; k < n; ++k)
            if (j != k)
                symmetric_[k + j * n] = 0.5 * (model.W[k + j * n] + model.W[j + k * n]);
    // Entry i-1 holds the step into state i: three low bits give 0 1 0 2 0 1 0, one entry fewer
    // than there are states.
    for (std::size_t i = 1; i < blockSize(); ++i)
        flips_.push_back(static_cast<std::uint8_t>(lowestSetBit(i)));
}

void BlockScorer::prepare(Work& work) const
{
    const std::size_t n = static_cast<std::size_t>(model_.n), size = blockSize();
    work.spins.assign(std::max<std::size_t>(n, 1), -1);
    work.fields.assign(std::max<std::size_t>(n, 1), 0.0);
    work.energy.assign(size, 0.0);
    work.weight.assign(size, 0.0);
    work.upCount.assign(size, 0);
    work.lowState.assign(size, 0);
}


double BlockScorer::score(std::uint64_t index, Work& work) const
{
    const std::int32_t n = model_.n;
    const std::size_t order = static_cast<std::size_t>(n);
    std::int32_t* s = work.spins.data();
    std::int32_t up = 0;
    // Low spins start at -1, Gray code 0. With n = 5, lowBits_ = 3 and index = 2, spin 0 is +1 and
    // the others -1.
    for (std::int32_t j = 0; j < n; ++j) {
        const int position = n - 1 - j;
        s[j] = position >= lowBits_ && ((index >> (position - lowBits_)) & 1) ? 1 : -1;
        up += s[j] > 0 ? 1 : 0;
    }
    double* g = work.fields.data();
    for (std::size_t k = 0; k < order; ++k) {
        double h = 0;
        for (std::size_t l = 0; l < order; ++l)
            h = h + symmetric_[l + k * order] * s[l];
        g[k] = h;
    }
    double E = stateEnergy(model_, s);
    std::uint32_t low = 0;
    double largest = -std::numeric_limits<double>::infinity();
    const std::size_t size = blockSize();
    for (std::size_t i = 0;; ++i) {
        work.energy[i] = E;
        work.upCount[i] = up;
        work.lowState[i] = low;
        if (E > largest)
            largest = E;
        // Leaves before flips_[i] is read, as the last state has no entry there.
        if (i + 1 == size)
            break;
        const int bit = flips_[i];
        const std::size_t j = static_cast<std::size_t>(n - 1 - bit);
        // Needs the spin and field from before the flip: with s[j] = 1, g[j] = 0.5 and b[j] =
        // 0.25, E drops by 1.5.
        E = E - 2.0 * s[j] * (g[j] + model_.b[j]);
        s[j] = -s[j];
        up += s[j] > 0 ? 1 : -1;
        low ^= std::uint32_t{1} << bit;
        // Only the low spins flip within a block: only their fields are
        // read again before the next block starts over.
        const double twice = 2.0 * s[j];
        const double* column = symmetric_.data() + j * order;
        for (std::size_t k = order - static_cast<std::size_t>(lowBits_); k < order; ++k)
            g[k] = g[k] + twice * column[k];
    }
    return largest;
}

}  // namespace ising
