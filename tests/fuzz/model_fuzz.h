// The fuzz target's model inputs: a valid call of one plug-in on a model
// whose entries are NaN, infinities, signed zeros, subnormals, moderate
// values and magnitudes from 1e8 to 1e300, checked against what each
// plug-in documents for it and against a reference where one is defined:
// the samplers' fast paths against their plain code bit for bit, the exact
// plug-ins against an enumeration's bounds on log Z, isingexact against
// vorlane on moderate models.  See model_fuzz.cpp for the input format.
#ifndef ISING_TESTS_FUZZ_MODEL_FUZZ_H
#define ISING_TESTS_FUZZ_MODEL_FUZZ_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace modelfuzz {

// Whether an input is a model input: its first byte has the top bit set.
inline bool isModelInput(const std::uint8_t* data, std::size_t size) { return size > 0 && (data[0] & 0x80u) != 0; }

// Runs one model input; aborts with a message on a fault.
void runModelInput(const std::uint8_t* data, std::size_t size);

// What decides the samplers' warnings and NaN results, written here apart
// from the plug-ins' own checks: whether W (n x n) and b hold only finite
// values, whether W is symmetric with a zero diagonal, and whether every
// P1[j] lies in [0, 1].
bool modelIsFinite(const double* W, const double* b, std::size_t n);
bool isSymmetricWithZeroDiagonal(const double* W, std::size_t n);
bool probabilitiesInUnitInterval(const double* P1, std::size_t n);

// Whether a failed call's message and identifier are one of isingexact's
// refusals before any work, whose texts carry figures of the call.
bool isFiguredIsingexactError(const std::string& message, const std::string& id);

}  // namespace modelfuzz

#endif
