// The states of one block, scored along a Gray code: the first from the
// model's arithmetic in full, each next one by the change of the one spin
// that flips (twice its spin times its field), so a state costs O(n).
#ifndef ISING_INFO_INFO_BLOCKS_H
#define ISING_INFO_INFO_BLOCKS_H

#include "info_sink.h"
#include "ising_model.h"

#include <cstdint>
#include <vector>

namespace ising {

// The model as the Gray code needs it: the symmetric part of W with a zero
// diagonal, and the block layout of n spins.
class BlockScorer {
public:
    explicit BlockScorer(const IsingModel& model);

    int lowBits() const { return lowBits_; }
    std::size_t blockSize() const { return std::size_t{1} << lowBits_; }
    std::uint64_t blockCount() const { return std::uint64_t{1} << (model_.n - lowBits_); }

    // Scores the states of block `index` into the buffers of `work`, which
    // hold blockSize() entries each, and returns the largest score.
    struct Work {
        std::vector<std::int32_t> spins;
        std::vector<double> fields, energy, weight;
        std::vector<std::int32_t> upCount;
        std::vector<std::uint32_t> lowState;
    };
    void prepare(Work& work) const;
    double score(std::uint64_t index, Work& work) const;

private:
    IsingModel model_;
    int lowBits_;
    std::vector<double> symmetric_;
    std::vector<std::uint8_t> flips_;  // the bit the Gray code flips after state i
};

}  // namespace ising

#endif
