// isinginfo_exact through the stand-in host: every failed check leaves
// every result slot empty and creates nothing, the result is one struct in
// one slot, and an interrupted call ends clean with the next one whole.
#include "host_support.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

using namespace mexhost;

namespace {

// Checks the module's refusals against a table and, outside Windows, how it stops on an interrupt,
// under each end mode the host offers. The table holds makers, which expectCleanFailure() turns
// into arrays just before the call. The interrupt test raises the host's flag ahead of the call
// and then repeats the call with the same arguments, so anything left over from the stopped one
// would show.
const char* const argumentUsage =
    "Usage: info = isinginfo_exact(W,b); or info = isinginfo_exact(W,b,temperatures,triplets,fisher);";
const char* const tooManySpins =
    "isinginfo_exact takes n up to 40, and up to 36 with triplets or fisher (which visit all 2^n states)";
const char* const resultUsage = "isinginfo_exact has one result: info = isinginfo_exact(W,b,...);";
const char* const badTemperatures = "Temperatures must be a real double array of positive finite numbers";
const char* const badFlag = "triplets and fisher must each be true or false";

// In the order the checks run: each case passes every earlier check.
std::vector<FailedCall> failedCalls()
{
    // Serves both as a valid temperature and as a true flag, which lets a case get past those
    // checks.
    const MakeArray unit = [] { return doubles(1, 1, {1}); };
    // column(1) holds a single zero: a refused temperature, but a valid false flag. 37 spins are
    // within the limit of 40 and fail only because the flags are true, which lowers it to 36; 41
    // fail without any option.
    return {
        {"no arguments", 1, {}, argumentUsage},
        {"three arguments", 1, {square(1), column(1), column(1)}, argumentUsage},
        {"two results", 2, {square(1), column(1)}, resultUsage},
        {"W single", 1, {ofKind(MEXHOST_SINGLE, 1, 1), column(1)}, "Matrix W must be a real double array"},
        {"b complex", 1, {square(1), complexOf(1, 1)}, "Vector b must be a real double array"},
        {"W 2 x 3", 1, {shaped(2, 3), column(2)}, "Matrix W is not square"},
        {"b too long", 1, {square(2), column(3)}, "Vector b is not the same dimension of W"},
        {"temperatures int8", 1, {square(1), column(1), ofKind(MEXHOST_INT8, 1, 1), column(1), column(1)},
         badTemperatures},
        {"a zero temperature", 1, {square(1), column(1), column(1), column(1), column(1)}, badTemperatures},
        {"a flag of 2", 1, {square(1), column(1), unit, unit, [] { return doubles(1, 1, {2}); }}, badFlag},
        {"41 spins", 1, {square(41), column(41)}, tooManySpins},
        {"37 spins with the moments", 1, {square(37), column(37), unit, unit, unit}, tooManySpins},
    };
}

class IsinginfoExactHost : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { mexhost_setEndMode(GetParam()); }
    Plugin info{"isinginfo_exact"};
};

TEST_P(IsinginfoExactHost, EachFailedCheckEndsTheCallWithItsExactMessageAndNoResult)
{
    for (const FailedCall& c : failedCalls()) {
        SCOPED_TRACE(c.name);
        const Outcome o = expectCleanFailure(info, c);
        // expectCleanFailure() does not look at printed output, so a refusal that also prints is
        // caught here.
        EXPECT_EQ(o.console, "");
    }
}

#if !defined(_WIN32)
// n = 14 runs on the calling thread alone, n = 22 on several.
TEST_P(IsinginfoExactHost, AnInterruptedCallEndsCleanAndTheNextIsWhole)
{
    for (std::size_t n : {14u, 22u}) {
        SCOPED_TRACE(n);
        const Arguments a = args(square(n), column(n));
        const std::size_t liveBefore = mexhost_liveArrays();
        // Raised before the call, so the test depends on no timing: the flag is already pending
        // when the module first looks.
        mexhost_raiseInterrupt();
        const Outcome stopped = call(info, 1, a.handles());
        EXPECT_TRUE(stopped.ended);
        EXPECT_EQ(stopped.message, "Interrupted");
        EXPECT_EQ(stopped.filledSlots, 0u);
        EXPECT_TRUE(stopped.guardsIntact);
        // A flag left standing would stop the next call as well.
        EXPECT_EQ(mexhost_interruptPending(), 0);
        EXPECT_EQ(mexhost_liveArrays(), liveBefore);
        // Uses the same arrays again, so the stopped call must have left its arguments usable.
        const Outcome next = call(info, 1, a.handles());
        ASSERT_FALSE(next.ended) << next.message;
        EXPECT_EQ(next.filledSlots, 1u);
        EXPECT_TRUE(next.guardsIntact);
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(EndModes, IsinginfoExactHost, ::testing::ValuesIn(availableEndModes()),
                         [](const ::testing::TestParamInfo<int>& mode) {
                             // The returned text becomes part of the test's name, where gtest
                             // accepts only letters, digits and underscores and needs each one to
                             // be unique.
                             return mode.param == MEXHOST_END_BY_EXCEPTION ? "Exception" : "LongJump";
                         });

}  // namespace
