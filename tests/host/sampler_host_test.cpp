// quessit and brimmow through the stand-in host: exact messages with empty
// slots, in the order the checks run; the spin buffer given back before the
// late check on P1 also when the error call jumps (no destructor runs
// then: a sanitizer build's leak check sees a buffer left behind); the
// seeding line once per load of the module file; ISINGMEX_SEED and
// ISINGMEX_THREADS and their messages; and the draws, each the documented
// word of the call's stream, which the test computes itself.
#include "host_support.h"
#include "sampler_stream.h"

#include "messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#endif

using namespace mexhost;

namespace {

struct Sampler {
    const char* name;
    int argumentCount;
    const char* argumentMessage;
};

const Sampler quessit{"quessit", 4, "Four input arguments expected"};
const Sampler brimmow{"brimmow", 5, "Five input arguments expected"};

// n spins, all checks passed: W, b, nsamples, P1 (and nsweeps).
std::vector<MakeArray> good(const Sampler& s, std::size_t n)
{
    std::vector<MakeArray> a{square(n), column(n), value(1), column(n)};
    if (s.argumentCount == 5)
        a.push_back(value(0));
    return a;
}

std::vector<MakeArray> with(std::vector<MakeArray> a, std::size_t slot, MakeArray m)
{
    a.at(slot) = m;
    return a;
}

std::vector<FailedCall> failedCalls(const Sampler& s)
{
    const auto g = good(s, 2);
    auto fewer = g;
    fewer.pop_back();
    auto more = g;
    more.push_back(value(1));
    std::vector<FailedCall> calls = {
        {"no arguments", 2, {}, s.argumentMessage},
        {"one argument too few", 2, fewer, s.argumentMessage},
        {"one argument too many, one result", 1, more, s.argumentMessage},
        {"no result", 0, g, "Two output argument expected"},
        {"one result", 1, g, "Two output argument expected"},
        {"three results", 3, g, "Two output argument expected"},
        {"W int32", 2, with(g, 0, ofKind(MEXHOST_INT32, 2, 2)), "Matrix W must be a real double array"},
        {"W sparse", 2, with(g, 0, sparseOf(2, 2)), "Matrix W must be a real double array"},
        {"b logical", 2, with(g, 1, ofKind(MEXHOST_LOGICAL, 2, 1)), "Vector b must be a real double array"},
        {"b complex", 2, with(g, 1, complexOf(2, 1)), "Vector b must be a real double array"},
        {"nsamples char", 2, with(g, 2, ofKind(MEXHOST_CHAR, 1, 1)), "nsamples must be a real number"},
        {"nsamples cell", 2, with(g, 2, ofKind(MEXHOST_CELL, 1, 1)), "nsamples must be a real number"},
        {"nsamples empty", 2, with(g, 2, shaped(0, 0)), "nsamples must be a real number"},
        {"nsamples complex", 2, with(g, 2, complexOf(1, 1)), "nsamples must be a real number"},
        {"nsamples sparse", 2, with(g, 2, sparseOf(1, 1)), "nsamples must be a real number"},
        {"P1 single", 2, with(g, 3, ofKind(MEXHOST_SINGLE, 2, 1)), "Vector P1 must be a real double array"},
        {"P1 cell", 2, with(g, 3, ofKind(MEXHOST_CELL, 2, 1)), "Vector P1 must be a real double array"},
    };
    if (s.argumentCount == 5) {
        calls.push_back({"nsweeps char", 2, with(g, 4, ofKind(MEXHOST_CHAR, 1, 1)), "nsweeps must be a real number"});
        calls.push_back({"nsweeps empty", 2, with(g, 4, shaped(1, 0)), "nsweeps must be a real number"});
    }
    const std::vector<FailedCall> shapes = {
        {"W 2 x 3", 2, with(g, 0, shaped(2, 3)), "Matrix W is not square"},
        {"b of 3", 2, with(g, 1, column(3)), "Vector b is not the same dimension of W"},
        {"b empty", 2, with(g, 1, shaped(0, 2)), "Vector b is not the same dimension of W"},
        // The spin buffer is held when this one fails.
        {"P1 of 3", 2, with(g, 3, column(3)), "Vector P1 is not the same dimension of W"},
        {"P1 of 1", 2, with(g, 3, column(1)), "Vector P1 is not the same dimension of W"},
        // No warning of the count when the call fails.
        {"P1 of 1, nsamples NaN", 2, with(with(g, 3, column(1)), 2, value(std::nan(""))),
         "Vector P1 is not the same dimension of W"},
    };
    calls.insert(calls.end(), shapes.begin(), shapes.end());
    return calls;
}

struct Case {
    const Sampler* sampler;
    int endMode;
};

const char* endModeName(int mode) { return mode == MEXHOST_END_BY_EXCEPTION ? "Exception" : "LongJump"; }

// How gtest shows the parameters in test names and failures.
void PrintTo(const Case& c, std::ostream* os) { *os << c.sampler->name << ", " << endModeName(c.endMode); }
void PrintTo(const Sampler* s, std::ostream* os) { *os << s->name; }

class SamplerHost : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { mexhost_setEndMode(GetParam().endMode); }
    const Sampler& sampler() const { return *GetParam().sampler; }
};

TEST_P(SamplerHost, EachFailedCheckEndsTheCallWithItsExactMessageAndNoResult)
{
    Plugin module{sampler().name};
    for (const FailedCall& c : failedCalls(sampler())) {
        SCOPED_TRACE(c.name);
        expectCleanFailure(module, c);
    }
}

std::string caseName(const ::testing::TestParamInfo<Case>& c)
{
    return std::string(c.param.sampler->name) + endModeName(c.param.endMode);
}

std::vector<Case> cases()
{
    std::vector<Case> c;
    for (const Sampler* s : {&quessit, &brimmow})
        for (int mode : availableEndModes())
            c.push_back({s, mode});
    return c;
}

INSTANTIATE_TEST_SUITE_P(EndModes, SamplerHost, ::testing::ValuesIn(cases()), caseName);

// What does not depend on how the host ends a call.
class SamplerModule : public ::testing::TestWithParam<const Sampler*> {
protected:
    const Sampler& sampler() const { return *GetParam(); }
};

TEST_P(SamplerModule, TheSeedingLineComesOnceForEachLoadOfTheModule)
{
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        Plugin module{sampler().name};
        const Arguments a = make(good(sampler(), 2));
        // The first call fails its count check and has printed all the same.
        const Outcome first = call(module, 1, a.handles());
        EXPECT_TRUE(first.ended);
        EXPECT_EQ(first.console, "Setting seed inside MEX\n");
        const Outcome second = call(module, 2, a.handles());
        EXPECT_FALSE(second.ended) << second.message;
        EXPECT_EQ(second.console, "");
    }
}

TEST_P(SamplerModule, TheTwoResultsFillExactlyTheirSlots)
{
    Plugin module{sampler().name};
    for (std::size_t n : {0, 1, 3}) {
        SCOPED_TRACE(n);
        const Arguments a = make(good(sampler(), n));
        const Outcome o = call(module, 2, a.handles());
        ASSERT_FALSE(o.ended) << o.message;
        EXPECT_TRUE(o.guardsIntact);
        EXPECT_EQ(o.stray, 0u);
        ASSERT_EQ(o.filledSlots, 2u);
        EXPECT_EQ(o.rows(0), n);
        EXPECT_EQ(o.columns(0), n);
        EXPECT_EQ(o.rows(1), n);
        EXPECT_EQ(o.columns(1), 1u);
    }
}

TEST_P(SamplerModule, ASpinBufferThatCannotBeHadEndsTheCallWithInsufficientMemory)
{
    Plugin module{sampler().name};
    const std::size_t n = 2147483647;
    auto huge = good(sampler(), 1);
    huge[0] = [=] { return claimingShape(n, n); };
    huge[1] = [=] { return claimingShape(n, 1); };
    huge[3] = [=] { return claimingShape(n, 1); };
    const Arguments a = make(huge);
    expectOutOfMemory(module, callShortOfMemory(module, 2, a.handles()));
}

bool sameBits(const Outcome& a, const Outcome& b, std::size_t slot, std::size_t count)
{
    return std::memcmp(a.data(slot), b.data(slot), count * sizeof(double)) == 0;
}

// NaN, +-Inf and counts whose truncation leaves the 32-bit range are read as
// no repetition, with the results of a count of 0 to the bit, and a warning
// under the count's identifier; counts in range warn of nothing.
TEST_P(SamplerModule, ACountThatIsNoCountIsReadAsZeroAndWarnedOf)
{
    // Under one seed a fresh load draws the same: the zero-count call and
    // each warned one are compared from fresh loads.
    setVariable("ISINGMEX_SEED", "3");
    std::unique_ptr<Plugin> module;
    auto reload = [&] {
        module.reset();
        module = std::make_unique<Plugin>(sampler().name);
    };
    const double inf = std::numeric_limits<double>::infinity();
    struct Count {
        std::size_t slot;
        const char* mnemonic;
    };
    std::vector<Count> counts = {{2, "nsamplesNotACount"}};
    if (sampler().argumentCount == 5)
        counts.push_back({4, "nsweepsNotACount"});
    const std::size_t n = 3;
    for (const Count& count : counts) {
        auto base = good(sampler(), n);
        base[0] = [] { return doubles(3, 3, {0, 0.5, -0.25, 0.5, 0, 1, -0.25, 1, 0}); };
        base[2] = value(count.slot == 2 ? 0 : 40);
        base[3] = [] { return doubles(3, 1, {0.3, 0.5, 0.8}); };
        if (sampler().argumentCount == 5)
            base[4] = value(0);
        reload();
        const Arguments zeroArgs = make(base);
        const Outcome zero = call(*module, 2, zeroArgs.handles());
        ASSERT_FALSE(zero.ended) << zero.message;
        EXPECT_TRUE(zero.warnings.empty());
        for (double v : {std::nan(""), inf, -inf, 1e12, -2147483649.0, 2147483648.0}) {
            SCOPED_TRACE(testing::Message() << count.mnemonic << " " << v);
            reload();
            const Arguments a = make(with(base, count.slot, value(v)));
            const Outcome o = call(*module, 2, a.handles());
            ASSERT_FALSE(o.ended) << o.message;
            ASSERT_EQ(o.warnings.size(), 1u);
            EXPECT_EQ(o.warnings[0].id, std::string("isingmex:") + sampler().name + ":" + count.mnemonic);
            EXPECT_EQ(o.warnings[0].id, listedWarningId(*module, count.mnemonic));
            EXPECT_TRUE(sameBits(o, zero, 0, n * n) && sameBits(o, zero, 1, n));
        }
        for (double v : {0.0, -3.0, 0.9, -2147483648.9}) {
            SCOPED_TRACE(testing::Message() << count.mnemonic << " " << v);
            const Arguments a = make(with(base, count.slot, value(v)));
            const Outcome o = call(*module, 2, a.handles());
            ASSERT_FALSE(o.ended) << o.message;
            EXPECT_TRUE(o.warnings.empty());
        }
    }
    EXPECT_EQ(std::string(ising::warnings::nsamplesNotACount.text),
              "nsamples is NaN, infinite or beyond the 32-bit integer range: read as zero repetitions");
}

// Two counts that are no counts: two warnings, in the order of the arguments.
TEST(BrimmowCounts, EachCountIsWarnedOfInTurn)
{
    Plugin module{brimmow.name};
    const double nan = std::nan("");
    const Arguments a = make({square(2), column(2), value(nan), column(2), value(-1e300)});
    const Outcome o = call(module, 2, a.handles());
    ASSERT_FALSE(o.ended) << o.message;
    ASSERT_EQ(o.warnings.size(), 2u);
    EXPECT_EQ(o.warnings[0].id, "isingmex:brimmow:nsamplesNotACount");
    EXPECT_EQ(o.warnings[0].text, ising::warnings::nsamplesNotACount.text);
    EXPECT_EQ(o.warnings[1].id, "isingmex:brimmow:nsweepsNotACount");
    EXPECT_EQ(o.warnings[1].text, ising::warnings::nsweepsNotACount.text);
}

// brimmow with n spins, no coupling, no sweep and one chain returns its
// initial draw as Db; quessit with one sample returns the signs of its draw
// (each weight cancels against itself).  Either way Db(j) is the spin of
// draw j of stream 0.
std::vector<double> drawnSpins(const Plugin& module, const Sampler& s, const std::vector<double>& P1)
{
    const std::size_t n = P1.size();
    auto a = good(s, n);
    a[3] = [=] { return doubles(n, 1, P1); };
    const Arguments made = make(a);
    const Outcome o = call(module, 2, made.handles());
    if (o.ended)
        throw std::runtime_error(o.message);
    return std::vector<double>(o.data(1), o.data(1) + n);
}

ising::SamplerModule moduleOf(const Sampler& s)
{
    return s.argumentCount == 5 ? ising::SamplerModule::brimmow : ising::SamplerModule::quessit;
    setVariable("ISINGMEX_SEED", nullptr);
}

TEST_P(SamplerModule, EachSpinIsItsStreamsDrawByTheRuleUBelowP)
{
    setVariable("ISINGMEX_SEED", "3141592653589793238");
    Plugin module{sampler().name};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const bool exactSigns = sampler().argumentCount == 5;  // quessit: only where q > 0
    std::vector<double> probabilities = {0.5, 0.25, 0.999, 1e-300, -0.0, 1.0};
    if (exactSigns)
        probabilities.insert(probabilities.end(), {0.0, -0.5, 1.5, nan, std::numeric_limits<double>::infinity(),
                                                   -std::numeric_limits<double>::infinity()});
    std::uint32_t callNumber = 0;
    for (double p : probabilities) {
        SCOPED_TRACE(p);
        const std::size_t n = 48;
        const std::vector<double> spins = drawnSpins(module, sampler(), std::vector<double>(n, p));
        ising::StreamReader draws({3141592653589793238u, moduleOf(sampler()), callNumber++}, 0);
        for (std::size_t j = 0; j < n; ++j) {
            const std::uint32_t word = draws.next();
            EXPECT_EQ(spins[j], ising::spinFromWord(p, word)) << "spin " << j << ", draw " << word;
        }
        setVariable("ISINGMEX_SEED", nullptr);  // read on the first call only: the module keeps it
    }
}

TEST_P(SamplerModule, TheEnvironmentsBadValuesEndTheCallWithTheirMessages)
{
    const Arguments a = make(good(sampler(), 2));
    setVariable("ISINGMEX_SEED", "12 monkeys");
    {
        Plugin module{sampler().name};
        const Outcome o = call(module, 2, a.handles());
        EXPECT_TRUE(o.ended);
        EXPECT_EQ(o.message, ising::errors::badSeed.text);
        EXPECT_EQ(o.console, "");  // no seed was taken, so none is announced
        EXPECT_EQ(o.filledSlots, 0u);
        setVariable("ISINGMEX_SEED", " 12\t");  // white space around the digits is allowed
        const Outcome mended = call(module, 2, a.handles());
        EXPECT_FALSE(mended.ended) << mended.message;
        EXPECT_EQ(mended.console, "Setting seed inside MEX\n");
        EXPECT_EQ(call(module, 2, a.handles()).console, "");
    }
    setVariable("ISINGMEX_SEED", nullptr);
    setVariable("ISINGMEX_THREADS", "none");
    {
        Plugin module{sampler().name};
        const Outcome o = call(module, 2, a.handles());
        EXPECT_TRUE(o.ended);
        EXPECT_EQ(o.message, "ISINGMEX_THREADS must be a positive integer (it caps the threads of a call)");
        EXPECT_EQ(o.filledSlots, 0u);
    }
    setVariable("ISINGMEX_THREADS", nullptr);
}

#if !defined(_WIN32)
TEST_P(SamplerModule, AnInterruptEndsAHugeCallAndReleasesItsResults)
{
    Plugin module{sampler().name};
    auto a = good(sampler(), 16);
    a[2] = value(2e9);
    if (sampler().argumentCount == 5)
        a[4] = value(1e6);
    const Arguments made = make(a);
    // As in Octave, a signal handler raises the flag, on the thread the
    // signal interrupts: the calling thread, the one that reads it.
    double seconds = 0;
    const Outcome o = callInterrupted(module, 2, made.handles(), 0.1, seconds);
    expectInterruptedCleanly(o, seconds, 60.0);  // it ended, instead of running for hours
}
#endif

INSTANTIATE_TEST_SUITE_P(Modules, SamplerModule, ::testing::Values(&quessit, &brimmow),
                         [](const ::testing::TestParamInfo<const Sampler*>& s) { return std::string(s.param->name); });

// With no couplings and no biases every weight is the same, so N samples
// are exactly N effective ones: below ten quessit warns, with both figures
// in the text, after filling its results; from ten on it says nothing.
TEST(QuessitHost, AnEstimateOnFewEffectiveSamplesIsWarnedOfWithItsFigures)
{
    setVariable("ISINGMEX_SEED", "8");
    const char* const id = "isingmex:quessit:fewEffectiveSamples";
    for (double N : {1.0, 3.0, 9.0, 10.0, 1000.0}) {
        SCOPED_TRACE(testing::Message() << "nsamples " << N);
        Plugin module{"quessit"};
        const Arguments a = make({square(4), column(4), value(N), [] { return doubles(4, 1, {0.5, 0.5, 0.5, 0.5}); }});
        const Outcome o = call(module, 2, a.handles());
        ASSERT_FALSE(o.ended) << o.message;
        if (N >= 10) {
            EXPECT_TRUE(o.warnings.empty());
            continue;
        }
        ASSERT_EQ(o.warnings.size(), 1u);
        EXPECT_EQ(o.warnings[0].id, id);
        const std::string figures = "the weights make " + std::to_string(static_cast<int>(N)) + " effective samples of " +
                                    std::to_string(static_cast<int>(N)) + ": ";
        EXPECT_EQ(o.warnings[0].text.rfind(figures, 0), 0u) << o.warnings[0].text;
        EXPECT_EQ(o.filledSlots, 2u);
    }
    setVariable("ISINGMEX_SEED", nullptr);
}

}  // namespace

namespace {

struct ArgumentCase {
    const char* name;
    std::vector<double> W, b, P1;
    std::vector<const char*> warnings;  // mnemonics, in order
};

std::vector<std::string> warningIds(const Outcome& o)
{
    std::vector<std::string> ids;
    for (const Warning& w : o.warnings)
        ids.push_back(w.id);
    return ids;
}

// Arguments the samplers take as given but warn of, once per call, in the
// order of the arguments and under their identifiers; a model with a NaN
// or infinite entry gives NaN results and warns of nothing about W.
TEST(SamplerArguments, ProposalsAndCouplingsTheSamplerDoesNotDescribeAreWarnedOf)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> symmetric{0, 0.5, 0.5, 0}, zeros2{0, 0}, half{0.5, 0.5};
    const std::vector<ArgumentCase> cases = {
        {"plain", symmetric, zeros2, half, {}},
        {"-0 diagonal, P1 at 0 and 1", {-0.0, 0.5, 0.5, 0}, zeros2, {0, 1}, {}},
        {"P1 above 1", symmetric, zeros2, {1.5, 0.5}, {"p1OutOfRange"}},
        {"P1 below 0", symmetric, zeros2, {0.5, -1e-300}, {"p1OutOfRange"}},
        {"P1 NaN", symmetric, zeros2, {nan, 0.5}, {"p1OutOfRange"}},
        {"diagonal", {2, 0, 0, 2}, zeros2, half, {"wNotSymmetric"}},
        {"asymmetric", {0, 1, 0, 0}, zeros2, half, {"wNotSymmetric"}},
        {"asymmetric, P1 above 1", {0, 1, 0, 0}, zeros2, {2, 0.5}, {"wNotSymmetric", "p1OutOfRange"}},
        {"NaN in W", {0, nan, 1, 0}, zeros2, half, {}},
        {"Inf in b", {0, 1, 0, 0}, {inf, 0}, half, {}},
    };
    for (const Sampler* s : {&quessit, &brimmow}) {
        Plugin module{s->name};
        for (const ArgumentCase& c : cases) {
            SCOPED_TRACE(testing::Message() << s->name << ": " << c.name);
            auto a = good(*s, 2);
            a[0] = [&] { return doubles(2, 2, c.W); };
            a[1] = [&] { return doubles(2, 1, c.b); };
            a[2] = value(20);
            a[3] = [&] { return doubles(2, 1, c.P1); };
            const Arguments made = make(a);
            const Outcome o = call(module, 2, made.handles());
            ASSERT_FALSE(o.ended) << o.message;
            std::vector<std::string> expected;
            for (const char* mnemonic : c.warnings) {
                const bool ours = std::string(mnemonic) == (s == &quessit ? "p1OutOfRange" : "wNotSymmetric");
                if (ours)
                    expected.push_back(listedWarningId(module, mnemonic));
            }
            EXPECT_EQ(warningIds(o), expected);
            const bool finite = std::isfinite(c.W[1] + c.W[2] + c.b[0]);
            const bool nanProposal = s == &quessit && std::isnan(c.P1[0]);
            for (std::size_t i = 0; i < 6; ++i) {
                const double v = i < 4 ? o.data(0)[i] : o.data(1)[i - 4];
                EXPECT_EQ(std::isnan(v), !finite || nanProposal) << "element " << i;
            }
        }
    }
}

}  // namespace
