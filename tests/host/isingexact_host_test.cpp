// isingexact through the stand-in host: what Octave cannot show.  Every
// failed check, the slice's included, leaves every slot empty and creates
// nothing; a slice's part is one struct whose fields hold every array it
// created (nothing strays); a host that ends the call part-way through
// building the part gets every array back.
#include "host_support.h"
#include "messages.h"
#include "mex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace mexhost;

namespace {

// Runs the plug-in through call() and compares its errors and results with fixed expectations.
// failedCalls() feeds the refusal test, which runs under each available end mode, as does the test
// that inspects a successful slice; the last test makes array creation fail at successive points
// instead. The end mode and the creation countdown are held by the host, so they are set before
// the call they govern. Array counts taken before and after a call show whether anything was left
// behind.
const char* const argumentUsage = ising::errors::isingexactUsage.text;
const char* const resultUsage = ising::errors::isingexactResultUsage.text;
// Compared as a whole string, so a changed wording in the module must be repeated here; the two
// usage texts above come from messages.h and follow it.
const char* const badSlice = "Slice must be [k m]: whole numbers with 1 <= k <= m";

MakeArray pair(double k, double m)
{
    // Captures by value, because the maker runs long after pair() has returned.
    return [=] { return doubles(1, 2, {k, m}); };
}

std::vector<FailedCall> failedCalls()
{
    // "slice k > m" has a valid W, b and option name (lower case is accepted), so pair(3, 2) fails
    // on 1 <= k <= m alone. "Slices" is one letter too long, which a mere prefix match would let
    // through.
    return {
        {"one argument", 1, {square(1)}, argumentUsage},
        {"three arguments", 1, {square(1), column(1), text("Slice")}, argumentUsage},
        {"two results", 2, {square(1), column(1)}, resultUsage},
        {"W single", 1, {ofKind(MEXHOST_SINGLE, 1, 1), column(1)}, "Matrix W must be a real double array"},
        {"b cell", 1, {square(1), ofKind(MEXHOST_CELL, 1, 1)}, "Vector b must be a real double array"},
        {"option a number", 1, {square(1), column(1), value(1), pair(1, 2)},
         "The third argument must be the option name 'Slice'"},
        {"option too long", 1, {square(1), column(1), text("Slices"), pair(1, 2)},
         "The third argument must be the option name 'Slice'"},
        {"slice k > m", 1, {square(1), column(1), text("slice"), pair(3, 2)}, badSlice},
        {"slice k = 0", 1, {square(1), column(1), text("Slice"), pair(0, 2)}, badSlice},
        {"slice one number", 1, {square(1), column(1), text("Slice"), value(1)}, badSlice},
        {"slice NaN", 1, {square(1), column(1), text("Slice"), pair(NAN, 2)}, badSlice},
        {"slice, three results", 3, {square(1), column(1), text("Slice"), pair(1, 2)},
         "A slice has one result: part = isingexact(W,b,'Slice',[k m]);"},
        {"W 2 x 3", 1, {shaped(2, 3), column(2), text("Slice"), pair(1, 2)}, "Matrix W is not square"},
        {"b too long", 3, {square(2), column(3)}, "Vector b is not the same dimension of W"},
    };
}

class IsingexactHost : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { mexhost_setEndMode(GetParam()); }
    Plugin isingexact{"isingexact"};
};

TEST_P(IsingexactHost, EachFailedCheckEndsTheCallWithItsExactMessageAndNoResult)
{
    for (const FailedCall& c : failedCalls()) {
        SCOPED_TRACE(c.name);
        expectCleanFailure(isingexact, c);
    }
}

TEST_P(IsingexactHost, ASlicesPartHoldsEveryArrayItCreated)
{
    // W is symmetric with a zero diagonal, and k differs from m, so that reading them in the wrong
    // order would show in the "slice" field.
    const Arguments a = args([] { return doubles(3, 3, {0, 1, 0.5, 1, 0, -1, 0.5, -1, 0}); }, column(3),
                             text("Slice"), pair(2, 3));
    const std::size_t liveBefore = mexhost_liveArrays();
    {
        // The block ends the life of `o`, which owns the struct; without it the final count would
        // still include the part.
        const Outcome o = call(isingexact, 1, a.handles());
        ASSERT_FALSE(o.ended) << o.message;
        EXPECT_TRUE(o.guardsIntact);
        EXPECT_EQ(o.stray, 0u);
        ASSERT_EQ(o.filledSlots, 1u);
        const mxArray* part = o.results[0].get();
        struct Field {
            const char* name;
            std::size_t rows, columns;
        };
        // DW, Db and owner take their 3 from the three spins, so these shapes change with W.
        for (const Field& f : {Field{"slice", 1, 2}, Field{"n", 1, 1}, Field{"groups", 1, 3}, Field{"model", 1, 16},
                               Field{"logMass", 1, 3}, Field{"DW", 3, 3}, Field{"Db", 3, 1}, Field{"owner", 3, 3}}) {
            SCOPED_TRACE(f.name);
            const mxArray* v = mexhost_field(part, f.name);
            // Fatal, since the size queries below need an array.
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(mxGetM(v), f.rows);
            EXPECT_EQ(mxGetN(v), f.columns);
        }
        EXPECT_EQ(mxGetPr(mexhost_field(part, "slice"))[0], 2.0);
    }
    EXPECT_EQ(mexhost_liveArrays(), liveBefore);
}

INSTANTIATE_TEST_SUITE_P(EndModes, IsingexactHost, ::testing::ValuesIn(availableEndModes()),
                         [](const ::testing::TestParamInfo<int>& mode) {
                             return mode.param == MEXHOST_END_BY_EXCEPTION ? "Exception" : "LongJump";
                         });

// A host may end the call inside any creation while the part is being
// built: the struct, a field set or not yet set.  It reclaims them all.
TEST(IsingexactHostEndsCreation, EveryArrayOfAHalfBuiltPartGoesBack)
{
    if (mexhost_setEndMode(MEXHOST_END_BY_EXCEPTION) == 0)
        GTEST_SKIP() << "this host ends calls by longjmp only";
    Plugin isingexact{"isingexact"};
    const Arguments a = args(square(3), column(3), text("Slice"), pair(1, 1));
    // The struct and the eight fields checked above make nine arrays: 0 fails the first creation,
    // 8 the ninth. Each round must end in the error, so a call that created fewer arrays would
    // fail here.
    for (int successes = 0; successes < 9; ++successes) {
        SCOPED_TRACE(successes);
        const std::size_t liveBefore = mexhost_liveArrays();
        // Armed after the arguments are built, or their own creation would use up the countdown.
        mexhost_failCreationAfter(successes);
        const Outcome o = call(isingexact, 1, a.handles());
        EXPECT_TRUE(o.ended);
        EXPECT_EQ(o.message, "Out of memory while creating an array");
        // `o` is still alive here, so the count also shows that it holds no result.
        EXPECT_EQ(mexhost_liveArrays(), liveBefore);
    }
}

}  // namespace
