// vorlane through the stand-in host: what Octave cannot show.  Every
// failed check leaves every result slot empty and creates nothing; no call
// writes past max(nlhs, 1) slots; messages reach the host exactly, with
// nothing before them; a spin buffer the machine cannot give ends the call
// with "Insufficient memory"; a host that ends the call while results are
// being created gets its memory back.
#include "host_support.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

using namespace mexhost;

namespace {

const char* const argumentUsage = ising::errors::vorlaneUsage.text;
const char* const resultUsage = ising::errors::vorlaneResultUsage.text;

// In the order the checks run: each case passes every earlier check.
std::vector<FailedCall> failedCalls()
{
    return {
        {"no arguments", 1, {}, argumentUsage},
        {"one argument", 1, {square(1)}, argumentUsage},
        {"three arguments", 1, {square(1), column(1), column(1)}, argumentUsage},
        {"three arguments, four results", 4, {square(1), column(1), column(1)},
         argumentUsage},
        {"four results", 4, {square(1), column(1)}, resultUsage},
        {"W single", 1, {ofKind(MEXHOST_SINGLE, 1, 1), column(1)},
         "Matrix W must be a real double array"},
        {"W int32", 1, {ofKind(MEXHOST_INT32, 2, 2), column(2)},
         "Matrix W must be a real double array"},
        {"W logical", 1, {ofKind(MEXHOST_LOGICAL, 1, 1), column(1)},
         "Matrix W must be a real double array"},
        {"W char", 1, {ofKind(MEXHOST_CHAR, 1, 1), column(1)},
         "Matrix W must be a real double array"},
        {"W cell", 1, {ofKind(MEXHOST_CELL, 1, 1), column(1)},
         "Matrix W must be a real double array"},
        {"W complex", 1, {complexOf(1, 1), column(1)},
         "Matrix W must be a real double array"},
        {"W sparse", 1, {sparseOf(3, 3), column(3)},
         "Matrix W must be a real double array"},
        {"b uint8", 1, {square(2), ofKind(MEXHOST_UINT8, 2, 1)},
         "Vector b must be a real double array"},
        {"b complex", 3, {square(1), complexOf(1, 1)},
         "Vector b must be a real double array"},
        {"b sparse", 2, {square(2), sparseOf(2, 1)},
         "Vector b must be a real double array"},
        {"W 2 x 3", 3, {shaped(2, 3), column(2)},
         "Matrix W is not square"},
        {"W 0 x 1", 1, {shaped(0, 1), column(0)},
         "Matrix W is not square"},
        {"b too long", 3, {square(2), column(3)},
         "Vector b is not the same dimension of W"},
        {"b empty", 1, {square(1), column(0)},
         "Vector b is not the same dimension of W"},
        {"table of 31 spins", 2, {square(31), column(31)},
         "Too many spins for the table: n must be at most 30"},
    };
}

class VorlaneHost : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { mexhost_setEndMode(GetParam()); }
    Plugin vorlane{"vorlane"};
};

TEST_P(VorlaneHost, EachFailedCheckEndsTheCallWithItsExactMessageAndNoResult)
{
    for (const FailedCall& c : failedCalls()) {
        SCOPED_TRACE(c.name);
        const Outcome o = expectCleanFailure(vorlane, c);
        EXPECT_EQ(o.console, "");
    }
}

TEST_P(VorlaneHost, EveryResultFormFillsExactlyItsSlots)
{
    struct Form {
        int nlhs;
        std::vector<std::pair<std::size_t, std::size_t>> shapes;  // per slot
    };
    const std::vector<Form> forms = {
        {0, {{1, 1}}}, {1, {{1, 1}}}, {2, {{1, 1}, {1, 4}}}, {3, {{1, 1}, {2, 2}, {2, 1}}}};
    const Arguments a = args([] { return doubles(2, 2, {0, 1, 1, 0}); }, column(2));
    for (const Form& f : forms) {
        SCOPED_TRACE(f.nlhs);
        const Outcome o = call(vorlane, f.nlhs, a.handles());
        ASSERT_FALSE(o.ended) << o.message;
        EXPECT_TRUE(o.guardsIntact);
        EXPECT_EQ(o.stray, 0u);
        ASSERT_EQ(o.filledSlots, f.shapes.size());
        for (std::size_t s = 0; s < f.shapes.size(); ++s) {
            EXPECT_EQ(o.rows(s), f.shapes[s].first);
            EXPECT_EQ(o.columns(s), f.shapes[s].second);
        }
        EXPECT_NEAR(o.data(0)[0], std::log(4 * std::cosh(1.0)), 1e-15);
    }
}

TEST_P(VorlaneHost, ASpinBufferThatCannotBeHadEndsTheCallWithInsufficientMemory)
{
    // Shapes that pass every check and ask calloc for 2^31 - 1 spins; no
    // element beyond the first is ever read, since the call ends first.
    const std::size_t n = 2147483647;
    for (int nlhs : {1, 3}) {
        SCOPED_TRACE(nlhs);
        const Arguments a = args([=] { return claimingShape(n, n); }, [=] { return claimingShape(n, 1); });
        expectOutOfMemory(vorlane, callShortOfMemory(vorlane, nlhs, a.handles()));
    }
}

#if !defined(_WIN32)
// Octave builds poll the host's interrupt flag (the Windows modules are not
// built for Octave): an interrupted call ends in an error, so the host
// reclaims the results already made and nothing is left; the flag is
// lowered, and the next call is whole.  n = 14 runs
// on the calling thread alone, n = 22 on several.
TEST_P(VorlaneHost, AnInterruptedCallEndsCleanAndTheNextIsWhole)
{
    for (std::size_t n : {14u, 22u})
        for (int nlhs : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", nlhs " << nlhs);
            const Arguments a = args(square(n), column(n));
            const std::size_t liveBefore = mexhost_liveArrays();
            mexhost_raiseInterrupt();
            const Outcome stopped = call(vorlane, nlhs, a.handles());
            EXPECT_TRUE(stopped.ended);
            EXPECT_EQ(stopped.message, "Interrupted");
            EXPECT_EQ(stopped.filledSlots, 0u);
            EXPECT_EQ(stopped.created, 0u);
            EXPECT_TRUE(stopped.guardsIntact);
            EXPECT_EQ(mexhost_interruptPending(), 0);
            EXPECT_EQ(mexhost_liveArrays(), liveBefore);
            const Outcome next = call(vorlane, nlhs, a.handles());
            ASSERT_FALSE(next.ended) << next.message;
            EXPECT_NEAR(next.data(0)[0], static_cast<double>(n) * std::log(2.0), 1e-9);
        }
}
#endif

INSTANTIATE_TEST_SUITE_P(EndModes, VorlaneHost, ::testing::ValuesIn(availableEndModes()),
                         [](const ::testing::TestParamInfo<int>& mode) {
                             return mode.param == MEXHOST_END_BY_EXCEPTION ? "Exception" : "LongJump";
                         });

// A host may end the call inside a creation (it is out of memory).  With
// an exception the spin buffer goes back on the way out, which the leak
// checker of a sanitizer build sees; the host reclaims what was created.
TEST(VorlaneHostEndsCreation, TheSpinBufferIsFreedAndNothingIsLeft)
{
    if (mexhost_setEndMode(MEXHOST_END_BY_EXCEPTION) == 0)
        GTEST_SKIP() << "this host ends calls by longjmp only";
    Plugin vorlane{"vorlane"};
    const Arguments a = args(square(3), column(3));
    struct Refusal {
        int nlhs;
        int successes;
    };
    for (const Refusal r : {Refusal{2, 0}, Refusal{3, 0}, Refusal{3, 1}, Refusal{3, 2}, Refusal{1, 0}}) {
        SCOPED_TRACE(testing::Message() << "nlhs " << r.nlhs << ", refused after " << r.successes);
        const std::size_t liveBefore = mexhost_liveArrays();
        mexhost_failCreationAfter(r.successes);
        const Outcome o = call(vorlane, r.nlhs, a.handles());
        EXPECT_TRUE(o.ended);
        EXPECT_EQ(o.message, "Out of memory while creating an array");
        EXPECT_EQ(o.id, "");  // the host's own error, not one of ours
        EXPECT_EQ(o.created, static_cast<std::size_t>(r.successes));
        EXPECT_EQ(mexhost_liveArrays(), liveBefore);
    }
}

}  // namespace
