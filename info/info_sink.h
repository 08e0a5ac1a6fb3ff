// One statistic of the enumeration: what it adds from each block of
// states, how its sums move to a larger common shift, how two of its sums
// over disjoint states combine, and what it makes of the total.  A new
// statistic is one class of this interface and one line of infoSinksFor.
#ifndef ISING_INFO_INFO_SINK_H
#define ISING_INFO_INFO_SINK_H

#include "info_statistics.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ising {

// A block of states: the high bits of its states' indices (spin j is bit
// n-1-j, +1 as 1) are blockIndex, the low `lowBits` bits run through a Gray
// code.  weight[i] = exp(energy[i] - shift), shift the largest score of the
// sums it is added to (so weight <= 1).
struct InfoBlock {
    std::int32_t n;
    int lowBits;
    std::uint64_t blockIndex;
    std::size_t count;
    const double* energy;
    const double* weight;
    const std::int32_t* upCount;      // spins at +1
    const std::uint32_t* lowState;    // the low bits of each state's index
    double shift;
};

// The total the sinks are finished with: Z = exp(shift) * weightSum.
struct InfoTotals {
    double shift;
    double weightSum;
};

class InfoSink {
public:
    virtual ~InfoSink() = default;
    // Doubles of one set of sums, and of a worker's scratch.
    virtual std::size_t sumsSize() const = 0;
    virtual std::size_t scratchSize() const { return 0; }
    // Adds one block to `sums`, which are relative to block.shift.
    virtual void addBlock(const InfoBlock& block, double* sums, double* scratch) const = 0;
    // Moves `sums` from a shift to one larger by -delta (delta <= 0).
    virtual void rescale(double* sums, double delta) const = 0;
    // into += from, both relative to the same shift.
    virtual void merge(double* into, const double* from) const = 0;
    virtual void finish(const double* sums, const InfoTotals& totals, InfoResults& results) const = 0;
};

using InfoSinks = std::vector<std::unique_ptr<InfoSink>>;

// The sinks a request needs, in the order they are run.
InfoSinks infoSinksFor(std::int32_t n, const InfoRequest& request);

// The sinks, one file each.
std::unique_ptr<InfoSink> makeScoreMomentsSink(const double* temperatures, std::size_t count);
std::unique_ptr<InfoSink> makeSynchronySink(std::int32_t n);
std::unique_ptr<InfoSink> makeSubsetMomentsSink(std::int32_t n, bool triplets, bool fisher);

}  // namespace ising

#endif
