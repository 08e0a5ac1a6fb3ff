// isingpseudo through the stand-in host: what Octave cannot show.  Every
// failed check, the states' coding found during the pass included, leaves
// every slot empty and creates nothing; a call fills exactly the slots it
// is asked for (at least one) and hands over every array it created; a
// need that cannot be met is "Insufficient memory"; an interrupt ends a
// long call with nothing left behind.
#include "host_support.h"
#include "messages.h"
#include "mex.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace mexhost;

namespace {

// These three texts are spelled out here instead of being taken from messages.h like the usage
// texts below. A change of wording in the table therefore fails the rows that expect it, and this
// copy has to be changed with it.
const char* const badStates =
    "X must be an int8 or real double matrix of -1/+1 states, or a logical or uint8 matrix of 0/1 states";
const char* const badWeights = "w must be [] or M finite nonnegative weights, one per row of X, not all 0";
const char* const badDirection = "V must be a real double n x n matrix and vb a real double array of n elements";

// rows x columns int8 states, +1 and -1 in turn (or all `fill`).
MakeArray int8States(std::size_t rows, std::size_t columns, int fill = 0)
{
    // The sizes and the fill are captured by value, because the maker runs after this function has
    // returned. It builds a new array each time it is called.
    return [=] {
        Array a = ofKind(MEXHOST_INT8, rows, columns)();
        auto* data = static_cast<std::int8_t*>(mxGetData(a.get()));
        // A fill of 0 selects the pattern, so this helper cannot make a matrix of zeros. In the
        // pattern elements 0, 3, 6 and so on are -1 and the rest +1: a 3 x 2 matrix holds -1, 1, 1
        // in both columns.
        for (std::size_t i = 0; i < rows * columns; ++i)
            data[i] = static_cast<std::int8_t>(fill != 0 ? fill : (i % 3 == 0 ? -1 : 1));
        return a;
    };
}

// A row gives its name, the number of results asked for, the arguments in the order W, b, X, w, V,
// vb, and the exact text expected. V and vb come as a pair, so five arguments are a usage error.
// Without them up to four results may be asked for, with them up to two. shaped(0, 0) stands in
// the place of w for the empty weights, which lets a row reach the checks of V and vb.
std::vector<FailedCall> failedCalls()
{
    return {
        {"two arguments", 1, {square(1), column(1)}, ising::errors::isingpseudoUsage.text},
        {"five arguments", 1, {square(1), column(1), int8States(2, 1), shaped(0, 0), square(1)},
         ising::errors::isingpseudoUsage.text},
        {"five results", 5, {square(1), column(1), int8States(2, 1)}, ising::errors::isingpseudoResultUsage.text},
        {"three results with a direction", 3,
         {square(1), column(1), int8States(2, 1), shaped(0, 0), square(1), column(1)}, ising::errors::isingpseudoResultUsage.text},
        {"W int8", 1, {ofKind(MEXHOST_INT8, 1, 1), column(1), int8States(2, 1)}, "Matrix W must be a real double array"},
        {"b single", 1, {square(1), ofKind(MEXHOST_SINGLE, 1, 1), int8States(2, 1)},
         "Vector b must be a real double array"},
        {"W 2 x 3", 1, {shaped(2, 3), column(2), int8States(2, 2)}, "Matrix W is not square"},
        {"b too long", 1, {square(2), column(3), int8States(2, 2)}, "Vector b is not the same dimension of W"},
        {"X int32", 1, {square(2), column(2), ofKind(MEXHOST_INT32, 3, 2)}, badStates},
        {"X complex", 1, {square(2), column(2), complexOf(3, 2)}, badStates},
        {"X sparse", 1, {square(2), column(2), sparseOf(3, 2)}, badStates},
        {"X a cell", 1, {square(2), column(2), ofKind(MEXHOST_CELL, 3, 2)}, badStates},
        {"X too narrow", 1, {square(2), column(2), int8States(3, 1)},
         "X must have n columns, one state of W's n spins per row"},
        {"w too short", 1, {square(2), column(2), int8States(3, 2), column(2)}, badWeights},
        {"w all zero", 1, {square(2), column(2), int8States(3, 2), column(3)}, badWeights},
        {"w negative", 1, {square(2), column(2), int8States(3, 2), value(-1)}, badWeights},
        {"V not square", 1, {square(2), column(2), int8States(3, 2), shaped(0, 0), shaped(2, 1), column(2)},
         badDirection},
        {"vb int8", 1,
         {square(2), column(2), int8States(3, 2), shaped(0, 0), square(2), ofKind(MEXHOST_INT8, 2, 1)}, badDirection},
        {"X all 7 (int8)", 1, {square(2), column(2), int8States(3, 2, 7)},
         "X must hold -1 and +1 only (int8, double) or 0 and 1 only (logical, uint8)"},
        {"X all 0 (double)", 3, {square(2), column(2), shaped(600, 2)},
         "X must hold -1 and +1 only (int8, double) or 0 and 1 only (logical, uint8)"},
        // D is made before the pass that finds the bad state: gone again.
        {"X all 0 (double), D asked for", 4, {square(2), column(2), shaped(600, 2)},
         "X must hold -1 and +1 only (int8, double) or 0 and 1 only (logical, uint8)"},
    };
}

class IsingpseudoHost : public ::testing::TestWithParam<int> {
protected:
    // The fixture's plug-in is already constructed when this runs. That order works because the
    // host reads the mode at each call, and the mode then stays set until another test changes it.
    void SetUp() override { mexhost_setEndMode(GetParam()); }
    Plugin isingpseudo{"isingpseudo"};
};

TEST_P(IsingpseudoHost, EachFailedCheckEndsTheCallWithItsExactMessageAndNoResult)
{
    // One plug-in serves all the rows, so each row after the first also needs the module to be
    // usable after a call that ended in an error.
    for (const FailedCall& c : failedCalls()) {
        SCOPED_TRACE(c.name);
        expectCleanFailure(isingpseudo, c);
    }
}

// [f GW gb D] and [HW Hb]: the slots asked for, shaped, and nothing else.
TEST_P(IsingpseudoHost, FillsTheSlotsAskedForAndHandsOverEveryArray)
{
    const Arguments objective = args(square(3), column(3), int8States(50, 3));
    const Arguments curvature = args(square(3), column(3), int8States(50, 3), shaped(0, 0), square(3), column(3));
    struct Shape {
        std::size_t rows, columns;
    };
    // The shapes stand in the order of the result slots, for M = 50 and n = 3: D has a row for
    // each state, while the gradients and curvature products have the shapes of W and b.
    const std::vector<Shape> objectiveShapes = {{1, 1}, {3, 3}, {3, 1}, {50, 3}}, curvatureShapes = {{3, 3}, {3, 1}};
    for (bool withDirection : {false, true}) {
        const std::vector<Shape>& shapes = withDirection ? curvatureShapes : objectiveShapes;
        // The count starts at 0 and goes up to the full list, which makes five calls without a
        // direction and three with one.
        for (int nlhs = 0; nlhs <= static_cast<int>(shapes.size()); ++nlhs) {
            SCOPED_TRACE(std::to_string(nlhs) + (withDirection ? " results with a direction" : " results"));
            const Outcome o = call(isingpseudo, nlhs, (withDirection ? curvature : objective).handles());
            ASSERT_FALSE(o.ended) << o.message;
            EXPECT_TRUE(o.guardsIntact);
            EXPECT_EQ(o.stray, 0u);
            // A call with nlhs = 0 still has one slot to fill, the one a host uses for its unnamed
            // answer.
            const std::size_t slots = static_cast<std::size_t>(nlhs > 0 ? nlhs : 1);
            ASSERT_EQ(o.filledSlots, slots);
            for (std::size_t i = 0; i < slots; ++i) {
                EXPECT_EQ(mxGetM(o.results[i].get()), shapes[i].rows);
                EXPECT_EQ(mxGetN(o.results[i].get()), shapes[i].columns);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EndModes, IsingpseudoHost, ::testing::ValuesIn(availableEndModes()),
                         [](const ::testing::TestParamInfo<int>& mode) {
                             // The suffix names the way of ending a call in the test's name. Where
                             // exceptions cannot cross modules, the host refuses that mode and
                             // only longjmp can be used.
                             return mode.param == MEXHOST_END_BY_EXCEPTION ? "Exception" : "LongJump";
                         });

// n = 3000: 72 MB of couplings' copies and sums, which a capped address
// space cannot give.
TEST(IsingpseudoModule, ANeedThatCannotBeMetEndsTheCallWithInsufficientMemory)
{
    Plugin module{"isingpseudo"};
    // Two states keep X small, at 6000 bytes, so the memory needed comes from n. The gradient GW
    // among the three results is itself 3000 x 3000 doubles, as large as W.
    const Arguments a = make({square(3000), column(3000), int8States(2, 3000)});
    expectOutOfMemory(module, callShortOfMemory(module, 3, a.handles()));
}

#if !defined(_WIN32)
TEST(IsingpseudoModule, AnInterruptEndsALongCallAndLeavesNothing)
{
    Plugin module{"isingpseudo"};
    // X takes 200000 x 1200 = 240 million bytes. The size gives the pass enough work to be still
    // running when the interrupt is raised; a smaller call could finish first and prove nothing.
    const Arguments made = make({square(1200), column(1200), int8States(200000, 1200)});
    double seconds = 0;
    const Outcome o = callInterrupted(module, 3, made.handles(), 0.1, seconds);
    expectInterruptedCleanly(o, seconds, 2.0);
}
#endif

}  // namespace
