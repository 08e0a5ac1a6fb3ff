// isingsample through the stand-in host: each failed check ends the call
// with its exact message and no result, in the order the checks run and
// by either way of ending a call; the result fills its one slot in either
// class; an exact draw is the documented state of its stream, under the
// plug-in's seed and under a 'Seed' of the call; a result that cannot be
// had is "Insufficient memory"; an interrupt ends a huge call.
#include "host_support.h"
#include "sampler_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace mexhost;

namespace {

// Unlike a pattern of mixed states, this maker gives every element the same value, 0 included,
// which the row with a Start of zeros needs.
MakeArray int8Rows(std::size_t rows, std::size_t columns, std::int8_t v)
{
    return [=] {
        Array a = ofClass(MEXHOST_INT8, rows, columns);
        auto* data = static_cast<std::int8_t*>(mexhost_realData(a.get()));
        for (std::size_t i = 0; i < rows * columns; ++i)
            data[i] = v;
        return a;
    };
}

MakeArray filled(std::size_t rows, std::size_t columns, double v)
{
    // The values are built inside the maker, so each call gets its own array and no row can
    // disturb another's data.
    return [=] { return doubles(rows, columns, std::vector<double>(rows * columns, v)); };
}

const char* const usage =
    "Usage: S = isingsample(W,b,nsamples); or S = isingsample(W,b,nsamples,Name,Value,...);";
const char* const nsamplesMessage = "nsamples must be a whole number from 0 to 2^31 - 1, or [] with 'Start'";
const char* const notFinite = "A NaN or infinite entry of W or b describes no distribution to draw states from";

// The rows also pin the order of the checks. An int8 W is reported although an unknown option
// follows, so classes of W and b come before the options; a 2 x 3 W is reported after a valid
// Class, so shapes come after them. Names and values in mixed case, such as "METHOD" and "Exact",
// must be recognised, since otherwise a different text would appear. A non-finite b fails even
// when no states are asked for.
std::vector<FailedCall> failedCalls()
{
    // These are makers, not arrays: each row copies them, and the arrays come into being when its
    // call is prepared. Limits are tested just outside the range: 2^31 for nsamples, 25 spins for
    // 'exact', and 2^53 + 2 for Seed, because 2^53 + 1 has no exact double.
    const MakeArray W = square(2), b = column(2), one = value(1);
    return {
        {"two arguments", 1, {W, b}, usage},
        {"an option without its value", 1, {W, b, one, text("Seed")}, usage},
        {"two results", 2, {W, b, one}, "isingsample has one result: S = isingsample(W,b,nsamples,...);"},
        {"W int8 before a bad option", 1, {int8Rows(2, 2, 1), b, one, text("x"), one},
         "Matrix W must be a real double array"},
        {"b char", 0, {W, text("b"), one}, "Vector b must be a real double array"},
        {"nsamples fractional", 1, {W, b, value(0.5)}, nsamplesMessage},
        {"nsamples a row", 1, {W, b, shaped(1, 2)}, nsamplesMessage},
        {"nsamples 2^31", 1, {W, b, value(2147483648.0)}, nsamplesMessage},
        {"nsamples complex", 1, {W, b, complexOf(1, 1)}, nsamplesMessage},
        {"an option name of a number", 1, {W, b, one, one, one},
         "Unknown option: the options are 'Method', 'Sweeps', 'Start', 'P1', 'Seed' and 'Class'"},
        {"a long option name", 1, {W, b, one, text("MethodMethodMethodMethodMethodMethod"), one},
         "Unknown option: the options are 'Method', 'Sweeps', 'Start', 'P1', 'Seed' and 'Class'"},
        {"Method of a number", 1, {W, b, one, text("METHOD"), one}, "Method must be 'exact', 'gibbs' or 'auto'"},
        {"Sweeps negative", 1, {W, b, one, text("sweeps"), value(-1)},
         "Sweeps must be a whole number from 0 to 2^31 - 1"},
        {"Start uint8", 1, {W, b, one, text("Start"), ofKind(MEXHOST_UINT8, 1, 2)},
         "Start must be a real double or int8 matrix"},
        {"Start sparse", 1, {W, b, one, text("Start"), sparseOf(1, 2)}, "Start must be a real double or int8 matrix"},
        {"P1 int32", 1, {W, b, one, text("p1"), ofKind(MEXHOST_INT32, 2, 1)}, "Vector P1 must be a real double array"},
        {"Seed 2^53 + 2", 1, {W, b, one, text("Seed"), value(9007199254740994.0)},
         "Seed must be a whole number from 0 to 2^53"},
        {"Class of a number", 1, {W, b, one, text("Class"), one}, "Class must be 'double' or 'int8'"},
        {"W 2 x 3 after the options", 1, {shaped(2, 3), b, one, text("Class"), text("INT8")}, "Matrix W is not square"},
        {"b of 3", 1, {W, column(3), one}, "Vector b is not the same dimension of W"},
        {"nsamples [] without Start", 1, {W, b, shaped(0, 0)}, nsamplesMessage},
        {"Start 1 wide", 1, {W, b, one, text("Start"), filled(1, 1, 1)},
         "Start must have n columns, one state of W's n spins per row"},
        {"Start of 2 rows for 1", 1, {W, b, one, text("Start"), filled(2, 2, 1)},
         "Start must have nsamples rows (at most 2^31 - 1)"},
        {"Start of zeros", 1, {W, b, shaped(0, 0), text("Start"), int8Rows(3, 2, 0)}, "Start must hold -1 and +1 only"},
        {"P1 of 3", 1, {W, b, one, text("P1"), column(3)}, "Vector P1 is not the same dimension of W"},
        {"exact from a start", 1, {W, b, one, text("Start"), filled(1, 2, -1), text("method"), text("Exact")},
         "Method 'exact' draws independent states: it takes no 'Start'"},
        {"exact of 25 spins", 1, {square(25), column(25), one, text("Method"), text("exact")},
         "Method 'exact' enumerates all 2^n states: n must be at most 24"},
        {"b with an infinity, for no states", 1, {W, [] { return doubles(2, 1, {0.5, -INFINITY}); }, value(0)},
         notFinite},
        {"W with a NaN on its diagonal, from a start", 1,
         {[] { return doubles(2, 2, {0, 1, 1, NAN}); }, b, shaped(0, 0), text("Start"), int8Rows(3, 2, 1)},
         notFinite},
    };
}

class IsingsampleHost : public ::testing::TestWithParam<int> {
protected:
    // The mode belongs to the host and not to a plug-in, so it can be set before the test
    // constructs its module.
    void SetUp() override { mexhost_setEndMode(GetParam()); }
};

TEST_P(IsingsampleHost, EachFailedCheckEndsTheCallWithItsExactMessageAndNoResult)
{
    Plugin module{"isingsample"};
    for (const FailedCall& c : failedCalls()) {
        SCOPED_TRACE(c.name);
        expectCleanFailure(module, c);
    }
}

INSTANTIATE_TEST_SUITE_P(EndModes, IsingsampleHost, ::testing::ValuesIn(availableEndModes()),
                         [](const ::testing::TestParamInfo<int>& m) {
                             return std::string(m.param == MEXHOST_END_BY_EXCEPTION ? "Exception" : "LongJump");
                         });

TEST(IsingsampleModule, TheResultFillsItsOneSlotInEitherClass)
{
    Plugin module{"isingsample"};
    // n = 0 must still give a real 5 x 0 result. n = 26 lies above the 24 spins that 'exact'
    // accepts, so the call has to succeed without enumerating the states.
    for (std::size_t n : {0, 1, 3, 26})
        for (const char* cls : {"double", "int8"})
            for (int nlhs : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "n = " << n << ", " << cls << ", nlhs " << nlhs);
                const Arguments a = make({square(n), column(n), value(5), text("Class"), text(cls)});
                const Outcome o = call(module, nlhs, a.handles());
                ASSERT_FALSE(o.ended) << o.message;
                EXPECT_TRUE(o.guardsIntact);
                EXPECT_EQ(o.stray, 0u);
                // Asking for no result and asking for one must both fill exactly one slot.
                ASSERT_EQ(o.filledSlots, 1u);
                EXPECT_EQ(o.rows(0), 5u);
                EXPECT_EQ(o.columns(0), n);
                const bool bytes = std::string(cls) == "int8";
                EXPECT_EQ(mexhost_classOf(o.results[0].get()), bytes ? MEXHOST_INT8 : MEXHOST_DOUBLE);
                for (std::size_t i = 0; i < 5 * n; ++i) {
                    // The element type follows the class asked for, so the bytes of an int8 result
                    // must not be read through the double pointer. For n = 0 the loop reads
                    // nothing.
                    const double s = bytes ? static_cast<const std::int8_t*>(mexhost_realData(o.results[0].get()))[i]
                                           : o.data(0)[i];
                    ASSERT_TRUE(s == 1 || s == -1) << i;
                }
            }
}

// With no couplings and no biases the 8 states of 3 spins weigh 1/8 each,
// so draw i is the state of u's top three bits, u from the first two words
// of stream i: of call k under the plug-in's seed, and of the seed alone
// with 'Seed' (a call that leaves the count of calls alone).
std::vector<double> uniformDraws(const ising::CallStreams& streams, std::size_t rows)
{
    // The matrix is stored by columns, as the host stores it: spin j of draw i is at i + j * rows.
    std::vector<double> S(rows * 3);
    for (std::size_t i = 0; i < rows; ++i) {
        const ising::PhiloxWords w = ising::streamBlock(streams, static_cast<std::uint32_t>(i), 0);
        // Shifting a 32-bit word right by 29 leaves a number from 0 to 7, one for each of the 8
        // equally likely states.
        const std::uint32_t state = w.w[0] >> 29;  // u's top three bits are the first word's
        // Spin 0 takes the highest of the three bits. State 6, binary 110, becomes +1, +1, -1.
        for (std::size_t j = 0; j < 3; ++j)
            S[i + j * rows] = (state >> (2 - j)) & 1u ? 1.0 : -1.0;
    }
    return S;
}

TEST(IsingsampleModule, AnExactDrawIsTheStateOfItsStreamsU)
{
    // The seed has to be in the environment before the first call, which is when the plug-in reads
    // it.
    setVariable("ISINGMEX_SEED", "271828");
    Plugin module{"isingsample"};
    const std::size_t rows = 3000;
    const Arguments plain = make({square(3), column(3), value(rows)});
    const Arguments seeded = make({square(3), column(3), value(rows), text("seed"), value(12345)});
    // A seeded call follows each plain one. If it advanced the count of calls, the second plain
    // call would draw from stream k = 2 and differ from the expected k = 1.
    for (std::uint32_t k = 0; k < 2; ++k) {
        const Outcome o = call(module, 1, plain.handles());
        ASSERT_FALSE(o.ended) << o.message;
        // Exact comparison of doubles is right here, since both sides hold only -1 and +1.
        EXPECT_EQ(std::vector<double>(o.data(0), o.data(0) + rows * 3),
                  uniformDraws({271828u, ising::SamplerModule::isingsample, k}, rows))
            << "call " << k;
        const Outcome s = call(module, 1, seeded.handles());
        ASSERT_FALSE(s.ended) << s.message;
        // The expected count is 0 in both rounds, so the same 'Seed' must repeat the same states.
        // Its own module number keeps these streams apart from those of the plug-in's seed.
        EXPECT_EQ(std::vector<double>(s.data(0), s.data(0) + rows * 3),
                  uniformDraws({12345u, ising::SamplerModule::isingsampleWithSeedOption, 0}, rows));
        setVariable("ISINGMEX_SEED", nullptr);  // read on the first call only
    }
}

TEST(IsingsampleModule, ANeedThatCannotBeMetEndsTheCallWithInsufficientMemory)
{
    Plugin module{"isingsample"};
    // This is 2^31 - 1. An n x n matrix of doubles would take about 2^65 bytes, more than a 64-bit
    // size can count, so a size computed without an overflow check could come out small.
    const std::size_t n = 2147483647;
    // With 0 states the result has no elements, so that call must fail on some other need. With
    // 2^31 - 1 states the result alone is already too large.
    for (double nsamples : {0.0, 1.0, 2147483647.0}) {
        SCOPED_TRACE(nsamples);
        const Arguments a = make({[=] { return claimingShape(n, n); }, [=] { return claimingShape(n, 1); },
                                  value(nsamples)});
        expectOutOfMemory(module, callShortOfMemory(module, 1, a.handles()));
    }
}

#if !defined(_WIN32)
TEST(IsingsampleModule, AnInterruptEndsAHugeCallAndReleasesItsResult)
{
    Plugin module{"isingsample"};
    // 'gibbs' is named because 16 spins are few enough for 'exact', which needs no sweeps and
    // would finish soon. The work is 20000 x 16 x (2^31 - 1), about 7 x 10^14 spin updates, while
    // the result takes only 2.56 MB.
    const Arguments made =
        make({square(16), column(16), value(20000), text("Sweeps"), value(2147483647.0), text("Method"), text("gibbs")});
    double seconds = 0;
    const Outcome o = callInterrupted(module, 1, made.handles(), 0.1, seconds);
    // The limit is loose so that a slow or busy machine does not fail the test.
    expectInterruptedCleanly(o, seconds, 60.0);  // it ended, instead of running for days
}
#endif

}  // namespace
