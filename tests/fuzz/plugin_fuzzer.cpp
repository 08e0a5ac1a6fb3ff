// Fuzz target: drives vorlane, quessit, brimmow, isingexact, isinginfo_exact
// and isingsample through the stand-in host with any argument count, result
// count, class, shape and values
// (NaN, infinities, -0, subnormals, huge and negative counts, P1 outside
// [0, 1]).  Sizes stay small (n <= 10 for vorlane, n <= 5 and counts <= 32
// for the samplers, and for isingsample's counts and sweeps) so that every
// input runs in well under a millisecond.
// Besides what the sanitizers see, every call must end in one of its
// module's messages, under the identifier core/messages.h lists for it, with
// no slot filled and no warning, or fill exactly its result slots with arrays
// of the right shapes and warn once for each count argument that is no count
// (the samplers), for a P1 outside [0, 1] (quessit) or a W that is not
// symmetric with a zero diagonal (brimmow), and quessit of an estimate that
// rests on few samples; isingsample gives states only for a finite model;
// nothing past the slots is written and nothing is left behind.
//
// An input whose first byte has its top bit set is a valid call on a model
// of special and huge values instead (model_fuzz.h).
//
// Input bytes, read front to back (zeros once they run out): module, end
// mode, environment, nrhs, nlhs, then per argument a kind, rows, columns
// and one value per element.  The environment byte picks ISINGMEX_SEED
// (bits 0-2) and ISINGMEX_THREADS (bits 3-5) from small tables of good and
// bad values, reloads the module first (bit 6: a seed is read on the first
// call of a load) and raises the host's interrupt flag before the call
// (bit 7).  A value is one byte: a special value, a small multiple of
// 1/8, or the next eight bytes as a raw double.
#include "host_support.h"
#include "listed_messages.h"
#include "messages.h"
#include "mex.h"
#include "model_fuzz.h"
#include "sample_options.h"

#include <csignal>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace mexhost;

namespace {

// What the fuzzer knows of a plug-in: how it is called and what its
// results must be.  One entry per plug-in, in LLVMFuzzerInitialize.
// What a plug-in returns: exact values, sampled moments, or states.
enum class Kind { exact, sampler, states };

struct Module {
    const char* name;
    Kind kind;
    std::size_t largestSide;  // of any argument
    std::set<std::string> messages;
    std::unique_ptr<Plugin> plugin;
    bool slices = false;         // four arguments ask for a slice's part
    bool symmetricDW = false;    // a sampler whose DW is exactly symmetric
    bool warnsOfFewSamples = false;  // its estimates may rest on few samples
    std::vector<const ising::ListedMessage*> figuredErrors{};  // formats of figures of the call
};

std::vector<Module>& modules()
{
    static std::vector<Module> m;
    return m;
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
    std::uint8_t byte()
    {
        if (left_ == 0)
            return 0;
        --left_;
        return *data_++;
    }
    double number()
    {
        static const double specials[] = {
            0.0, -0.0, 1.0, -1.0, 0.5, 2.9, -0.5, 1.5,
            std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
            HUGE_VAL, -HUGE_VAL, DBL_MIN, std::numeric_limits<double>::denorm_min(),
            -std::numeric_limits<double>::denorm_min(), DBL_MAX, -DBL_MAX,
            2147483648.0, -2147483648.0, 2147483647.0, 4294967298.0, 9223372036854775808.0,
            -9223372036854775808.0, 1e300, 745.2, -745.2, 1e-300, 709.8};
        constexpr unsigned specialCount = sizeof specials / sizeof specials[0];
        const unsigned pick = byte();
        if (pick < specialCount)
            return specials[pick];
        if (pick < 200)
            return (static_cast<double>(pick) - 116.0) / 8.0;
        std::uint8_t raw[8] = {};
        for (std::uint8_t& b : raw)
            b = byte();
        double v;
        std::memcpy(&v, raw, sizeof v);
        return v;
    }

private:
    const std::uint8_t* data_;
    std::size_t left_;
};

Array textArgument(const char* name)
{
    const std::size_t length = std::strlen(name);
    Array a(mexhost_createArray(MEXHOST_CHAR, 1, length, 0));
    auto* text = static_cast<std::uint16_t*>(mexhost_realData(a.get()));
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<std::uint16_t>(name[i]);
    return a;
}

// isingsample's option names and values, and one in capitals.
const char* const optionTexts[] = {
    ising::sampleoption::method,    ising::sampleoption::sweeps,      ising::sampleoption::start,
    ising::sampleoption::p1,        ising::sampleoption::seed,        ising::sampleoption::resultClass,
    ising::sampleoption::exact,     ising::sampleoption::gibbs,       ising::sampleoption::automatic,
    ising::sampleoption::doubles,   ising::sampleoption::bytes,       "SWEEPS"};

// The kinds of argument: mostly real doubles, then one of every other class,
// the option name of isingexact's slices, an option text of isingsample
// and an int8 array.
Array makeArgument(Reader& in, std::size_t largestSide)
{
    const unsigned kind = in.byte() % 19u;
    if (kind == 16)
        return textArgument("Slice");
    if (kind == 17)
        return textArgument(optionTexts[in.byte() % (sizeof optionTexts / sizeof optionTexts[0])]);
    const std::size_t rows = in.byte() % (largestSide + 1);
    const std::size_t columns = in.byte() % (largestSide + 1);
    const std::size_t count = rows * columns;
    if (kind <= 9) {
        const bool complex = kind == 9;
        Array a(mexhost_createArray(MEXHOST_DOUBLE, rows, columns, complex ? 1 : 0));
        double* re = static_cast<double*>(mexhost_realData(a.get()));
        double* im = static_cast<double*>(mexhost_imagData(a.get()));
        for (std::size_t i = 0; i < count; ++i) {
            re[i] = in.number();
            if (complex)
                im[i] = in.number();
        }
        return a;
    }
    if (kind == 10) {
        Array a(mexhost_createSparse(rows, columns, 1));
        static_cast<double*>(mexhost_realData(a.get()))[0] = in.number();
        return a;
    }
    static const int others[] = {MEXHOST_SINGLE, MEXHOST_INT32, MEXHOST_UINT8,
                                 MEXHOST_LOGICAL, MEXHOST_CHAR};
    if (kind == 15)
        return Array(mexhost_createArray(MEXHOST_CELL, rows, columns, 0));
    const int cls = kind == 18 ? MEXHOST_INT8 : others[kind - 11];
    Array a(mexhost_createArray(cls, rows, columns, 0));
    auto* bytes = static_cast<std::uint8_t*>(mexhost_realData(a.get()));
    const std::size_t width = cls == MEXHOST_SINGLE || cls == MEXHOST_INT32 ? 4 : cls == MEXHOST_CHAR ? 2 : 1;
    for (std::size_t i = 0; i < count * width; ++i)
        bytes[i] = cls == MEXHOST_LOGICAL ? in.byte() & 1u : in.byte();
    return a;
}

// Whether a count argument's truncation fits 32 bits, the samplers' rule.
bool inRange(const mxArray* a)
{
    const double v = mxGetScalar(a);
    return v > -2147483649.0 && v < 2147483648.0;
}

// How many repetitions a count argument asks for: truncated toward zero, and
// none unless it is in range.
double repetitions(const mxArray* a) { return inRange(a) ? std::trunc(mxGetScalar(a)) : 0; }

// The warnings a sampler's successful call must give, in the order of its
// arguments.
std::vector<std::string> expectedWarnings(const Module& m, const Arguments& a)
{
    std::vector<std::string> ids;
    const bool gibbs = a.owned.size() == 5;
    const std::size_t n = mxGetM(a.owned[0].get());
    const double* W = mxGetPr(a.owned[0].get());
    if (gibbs && modelfuzz::modelIsFinite(W, mxGetPr(a.owned[1].get()), n) &&
        !modelfuzz::isSymmetricWithZeroDiagonal(W, n))
        ids.push_back(ising::MessageIdentifier(m.name, ising::warnings::wNotSymmetric.mnemonic).text());
    if (!inRange(a.owned[2].get()))
        ids.push_back(ising::MessageIdentifier(m.name, ising::warnings::nsamplesNotACount.mnemonic).text());
    if (!gibbs && !modelfuzz::probabilitiesInUnitInterval(mxGetPr(a.owned[3].get()), n))
        ids.push_back(ising::MessageIdentifier(m.name, ising::warnings::p1OutOfRange.mnemonic).text());
    if (gibbs && !inRange(a.owned[4].get()))
        ids.push_back(ising::MessageIdentifier(m.name, ising::warnings::nsweepsNotACount.mnemonic).text());
    return ids;
}


// The listed mnemonic of the message a call of `m` ended with: its text
// as listed, or one of its formats filled in; null when it is neither.
const char* endedMnemonic(const Module& m, const std::string& message)
{
    if (m.messages.count(message) != 0)
        return mexhost::listedErrorMnemonic(message);
    for (const ising::ListedMessage* e : m.figuredErrors)
        if (modelfuzz::fillsFormat(message, e->text))
            return e->mnemonic;
    return nullptr;
}

[[noreturn]] void fault(const char* module, const char* what)
{
    std::fprintf(stderr, "plugin_fuzzer: %s: %s\n", module, what);
    std::abort();
}

// Bounded work for isingsample: every numeric argument after b, its count
// and any option value that may be a count of sweeps, asks for at most 32.
bool boundedStates(const Arguments& a)
{
    for (std::size_t i = 2; i < a.owned.size(); ++i) {
        const mxArray* v = a.owned[i].get();
        if ((mxIsNumeric(v) || mxIsLogical(v)) && !mxIsEmpty(v) && repetitions(v) > 32)
            return false;
    }
    return true;
}

// isingsample's one result: n columns of -1 and +1, doubles or int8, and
// only for a model of finite entries (W and b, the first two arguments).
void checkStates(const char* module, const Outcome& o, const Arguments& a, std::size_t n)
{
    if (o.filledSlots != 1 || o.columns(0) != n)
        fault(module, "the states are not one result of n columns");
    if (!modelfuzz::modelIsFinite(mxGetPr(a.owned[0].get()), mxGetPr(a.owned[1].get()), n))
        fault(module, "a model with a NaN or infinite entry gave states");
    const mxArray* S = o.results[0].get();
    const bool bytes = mexhost_classOf(S) == MEXHOST_INT8;
    if (!bytes && mexhost_classOf(S) != MEXHOST_DOUBLE)
        fault(module, "the states are neither double nor int8");
    for (std::size_t i = 0; i < o.rows(0) * n; ++i) {
        const double s = bytes ? static_cast<const std::int8_t*>(mxGetData(S))[i] : mxGetPr(S)[i];
        if (s != 1 && s != -1)
            fault(module, "a state holds something other than -1 and +1");
    }
}

// Sets (or, with null, removes) one of the variables the modules read.
void setVariable(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// The samplers' environment for one call, from one byte.
void setEnvironment(std::uint8_t bits)
{
    static const char* const seeds[] = {nullptr, "0", "42", "18446744073709551615", "18446744073709551616", "", "-1", "7x"};
    static const char* const threads[] = {nullptr, "1", "2", "3", "0", "", "two", "99999999999"};
    setVariable("ISINGMEX_SEED", seeds[bits & 7u]);
    setVariable("ISINGMEX_THREADS", threads[(bits >> 3) & 7u]);
}

bool sameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0 || (x != x && y != y); }

void checkSymmetric(const char* module, const Outcome& o, std::size_t slot, std::size_t n)
{
    const double* DW = o.data(slot);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = 0; k < n; ++k)
            if (!sameBits(DW[k + j * n], DW[j + k * n]))
                fault(module, "DW is not exactly symmetric");
}

}  // namespace

// Octave's interrupt flag, which the stand-in host defines.
extern "C" volatile sig_atomic_t octave_signal_caught;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    modules().push_back({"vorlane", Kind::exact, 10,
                         {ising::errors::vorlaneUsage.text, ising::errors::vorlaneResultUsage.text, ising::errors::wNotRealDouble.text,
                          ising::errors::bNotRealDouble.text, ising::errors::notSquare.text,
                          ising::errors::bNotMatchingW.text,
                          ising::errors::tableTooLarge.text, ising::errors::outOfMemory.text,
                          // the thread policy every plug-in may follow
                          ising::errors::badThreadLimit.text,
                          ising::errors::interrupted.text},
                         std::make_unique<Plugin>("vorlane")});
    const std::set<std::string> common = {
        ising::errors::samplerResultUsage.text, ising::errors::wNotRealDouble.text,
        ising::errors::bNotRealDouble.text, ising::errors::nsamplesNotReal.text,
        ising::errors::p1NotRealDouble.text, ising::errors::notSquare.text,
        ising::errors::bNotMatchingW.text, ising::errors::outOfMemory.text,
        ising::errors::p1NotMatchingW.text,
        ising::errors::badSeed.text,
        ising::errors::badThreadLimit.text, ising::errors::interrupted.text};
    std::set<std::string> q = common;
    q.insert(ising::errors::quessitUsage.text);
    std::set<std::string> g = common;
    g.insert({ising::errors::brimmowUsage.text, ising::errors::nsweepsNotReal.text});
    modules().push_back({"quessit", Kind::sampler, 5, q, std::make_unique<Plugin>("quessit")});
    modules().back().warnsOfFewSamples = true;
    modules().push_back({"brimmow", Kind::sampler, 5, g, std::make_unique<Plugin>("brimmow")});
    modules().back().symmetricDW = true;
    modules().push_back({"isingexact", Kind::exact, 10,
                         {ising::errors::isingexactUsage.text, ising::errors::isingexactResultUsage.text,
                          ising::errors::wNotRealDouble.text, ising::errors::bNotRealDouble.text,
                          ising::errors::notSliceOption.text,
                          ising::errors::badSlice.text,
                          ising::errors::sliceResultUsage.text, ising::errors::notSquare.text,
                          ising::errors::bNotMatchingW.text, ising::errors::outOfMemory.text,
                          ising::errors::badThreadLimit.text,
                          ising::errors::interrupted.text},
                         std::make_unique<Plugin>("isingexact")});
    modules().back().slices = true;
    modules().back().figuredErrors = {&ising::errors::outOfRange, &ising::errors::tooLarge};
    // One result, a 1 x 1 struct: the shape of logZ to the checks below.
    modules().push_back({"isinginfo_exact", Kind::exact, 10,
                         {ising::errors::isinginfoUsage.text, ising::errors::isinginfoResultUsage.text,
                          ising::errors::wNotRealDouble.text, ising::errors::bNotRealDouble.text,
                          ising::errors::badTemperatures.text, ising::errors::badFlag.text,
                          ising::errors::notSquare.text, ising::errors::bNotMatchingW.text,
                          ising::errors::tooManySpins.text, ising::errors::outOfMemory.text,
                          ising::errors::badThreadLimit.text, ising::errors::interrupted.text},
                         std::make_unique<Plugin>("isinginfo_exact")});
    modules().push_back({"isingsample", Kind::states, 5,
                         {ising::errors::isingsampleUsage.text,
                          ising::errors::isingsampleResultUsage.text,
                          ising::errors::wNotRealDouble.text, ising::errors::bNotRealDouble.text,
                          ising::errors::nsamplesNotWhole.text,
                          ising::errors::unknownOption.text,
                          ising::errors::badMethod.text, ising::errors::badSweeps.text,
                          ising::errors::startNotSpinMatrix.text, ising::errors::p1NotRealDouble.text,
                          ising::errors::badSeedOption.text, ising::errors::badClass.text,
                          ising::errors::notSquare.text, ising::errors::bNotMatchingW.text,
                          ising::errors::startNotMatchingW.text,
                          ising::errors::startNotMatchingNsamples.text, ising::errors::startNotSpins.text,
                          ising::errors::p1NotMatchingW.text, ising::errors::p1NotProbabilities.text,
                          ising::errors::notFinite.text, ising::errors::tableOverflow.text,
                          ising::errors::exactWithStart.text, ising::errors::outOfMemory.text,
                          ising::errors::badSeed.text,
                          ising::errors::badThreadLimit.text,
                          ising::errors::interrupted.text},
                         std::make_unique<Plugin>("isingsample")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (modelfuzz::isModelInput(data, size)) {
        modelfuzz::runModelInput(data, size);
        return 0;
    }
    Reader in(data, size);
    Module& m = modules()[in.byte() % modules().size()];
    mexhost_setEndMode(in.byte() & 1u ? MEXHOST_END_BY_LONGJMP : MEXHOST_END_BY_EXCEPTION);
    const std::uint8_t environment = in.byte();
    const int nrhs = in.byte() % 11;
    const int nlhs = in.byte() % 5;
    Arguments a;
    for (int i = 0; i < nrhs; ++i)
        a.owned.push_back(makeArgument(in, m.largestSide));

    const bool sampler = m.kind == Kind::sampler;
    const bool states = m.kind == Kind::states;
    const bool slice = m.slices && nrhs == 4;
    if (sampler && nrhs >= 3) {
        // Bounded work: the samplers run nsamples chains of nsweeps sweeps.
        const double samples = repetitions(a.owned[2].get());
        const double sweeps = nrhs >= 5 ? repetitions(a.owned[4].get()) : 0;
        if (samples > 32 || sweeps > 32)
            return 0;
    }
    if (states && !boundedStates(a))
        return 0;

    setEnvironment(environment);
    if (environment & 0x40u)
        m.plugin = std::make_unique<Plugin>(m.name);
    octave_signal_caught = (environment & 0x80u) ? 1 : 0;
    const std::size_t liveBefore = mexhost_liveArrays();
    {
        const Outcome o = call(*m.plugin, nlhs, a.handles());
        octave_signal_caught = 0;  // a call that drew nothing never looked
        if (!o.guardsIntact)
            fault(m.name, "a slot past max(nlhs, 1) was written");
        if (o.ended) {
            const char* mnemonic = endedMnemonic(m, o.message);
            if (mnemonic == nullptr)
                fault(m.name, ("unknown message: " + o.message).c_str());
            if (mnemonic == nullptr || o.id != ising::MessageIdentifier(m.name, mnemonic).text())
                fault(m.name, ("not the listed identifier: " + o.id).c_str());
            if (o.filledSlots != 0 || o.created != 0)
                fault(m.name, "a failed call filled a slot or created an array");
            if (!o.warnings.empty())
                fault(m.name, "a failed call warned");
        } else {
            if (o.stray != 0)
                fault(m.name, "an array was created and not handed over");
            const std::size_t n = mxGetM(a.owned[0].get());
            std::vector<std::pair<std::size_t, std::size_t>> shapes;
            if (states) {
                checkStates(m.name, o, a, n);
            } else if (slice) {
                shapes.push_back({1, 1});
            } else if (!sampler) {
                shapes.push_back({1, 1});
                if (nlhs == 2)
                    shapes.push_back({1, std::size_t{1} << n});
                if (nlhs == 3)
                    shapes.insert(shapes.end(), {{n, n}, {n, 1}});
            } else {
                shapes = {{n, n}, {n, 1}};
            }
            if (!states && o.filledSlots != shapes.size())
                fault(m.name, "the call did not fill exactly its result slots");
            for (std::size_t s = 0; s < shapes.size(); ++s)
                if (o.rows(s) != shapes[s].first || o.columns(s) != shapes[s].second)
                    fault(m.name, "a result has the wrong shape");
            if (!sampler && !slice && nlhs == 3)
                checkSymmetric(m.name, o, 1, n);
            if (slice) {
                const mxArray* DW = mexhost_field(o.results[0].get(), "DW");
                if (DW == nullptr || mxGetM(DW) != n || mxGetN(DW) != n)
                    fault(m.name, "a slice's part has no n x n DW");
            }
            if (m.symmetricDW)
                checkSymmetric(m.name, o, 0, n);
            std::vector<std::string> warned;
            for (const Warning& w : o.warnings)
                warned.push_back(w.id);
            // A sampler may add that its estimate rests on few samples (it
            // must with fewer than ten), which only it can reckon.
            const std::string few =
                ising::MessageIdentifier(m.name, ising::warnings::fewEffectiveSamples.mnemonic).text();
            const double samples = sampler ? repetitions(a.owned[2].get()) : 0;
            const bool mayBeFew = m.warnsOfFewSamples && samples >= 1;
            if (mayBeFew && !warned.empty() && warned.back() == few)
                warned.pop_back();
            else if (mayBeFew && samples < 10 && (n == 0 || !std::isnan(o.data(1)[0])))
                fault(m.name, "fewer than ten samples and no warning of it");
            if (warned != (sampler ? expectedWarnings(m, a) : std::vector<std::string>{}))
                fault(m.name, "not the warnings of its counts");
        }
    }
    if (mexhost_liveArrays() != liveBefore)
        fault(m.name, "arrays were left behind");
    return 0;
}
