// Input bytes of a model input, front to back (zeros once they run out):
// 0x80 | module (0 vorlane, 1 quessit, 2 brimmow, 3 isingexact, modulo 4),
// n, nsamples, nsweeps, the seed of the core comparisons, then one byte per
// entry of W (column-major), of b and of P1.  A model byte below 160 is a
// moderate value (multiples of 1/16 in [-5, 5)), above it one of the
// special values below; a P1 byte below 200 is a multiple of 1/8 in
// [0, 1], above it a value outside [0, 1] or at its edges.
#include "model_fuzz.h"

#include "gibbs_sampler.h"
#include "host_support.h"
#include "listed_messages.h"
#include "importance_sampler.h"
#include "messages.h"
#include "mex.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace mexhost;

namespace modelfuzz {

bool fillsFormat(const std::string& message, const std::string& format)
{
    std::vector<std::string> literals(1);
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            literals.back() += format[i];
            continue;
        }
        while (i < format.size() && std::strchr("dgfeis", format[i]) == nullptr)
            ++i;
        literals.emplace_back();
    }
    if (message.compare(0, literals.front().size(), literals.front()) != 0 ||
        message.size() < literals.back().size() ||
        message.compare(message.size() - literals.back().size(), std::string::npos, literals.back()) != 0)
        return false;
    std::size_t at = literals.front().size();
    for (std::size_t k = 1; k + 1 < literals.size(); ++k) {
        at = message.find(literals[k], at);
        if (at == std::string::npos)
            return false;
        at += literals[k].size();
    }
    return at <= message.size() - literals.back().size();
}

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
    unsigned next()
    {
        if (left_ == 0)
            return 0;
        --left_;
        return *data_++;
    }

private:
    const std::uint8_t* data_;
    std::size_t left_;
};

double modelValue(unsigned byte)
{
    static const double specials[] = {
        nan, -nan, inf, -inf, -0.0, DBL_MIN, std::numeric_limits<double>::denorm_min(),
        1e8, -1e8, 1e12, -1e12, 1e16, -1e16, 1e20, -1e20, 1e28, -1e28, 1e30, -1e30,
        1e100, -1e100, 1e200, -1e200, 1e300, -1e300, 745.2, -745.2, 0.5e8, 3e15, -7e27};
    if (byte < 160)
        return (static_cast<double>(byte) - 80.0) / 16.0;
    return specials[(byte - 160) % (sizeof specials / sizeof specials[0])];
}

double probabilityValue(unsigned byte)
{
    static const double edges[] = {nan, -0.0, 1.5, -0.5, 1e300, -inf, inf, 1.0 - DBL_EPSILON / 2,
                                   std::numeric_limits<double>::denorm_min(), 1.0 + DBL_EPSILON};
    if (byte < 200)
        return static_cast<double>(byte % 9) / 8.0;
    return edges[(byte - 200) % (sizeof edges / sizeof edges[0])];
}

struct ModelCase {
    int module;  // 0 vorlane, 1 quessit, 2 brimmow, 3 isingexact
    std::int32_t n;
    std::int32_t nsamples, nsweeps;
    std::uint64_t seed;
    std::vector<double> W, b, P1;
};

const char* const moduleNames[] = {"vorlane", "quessit", "brimmow", "isingexact"};

ModelCase readCase(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    ModelCase c;
    c.module = static_cast<int>(in.next() & 3u);
    const bool sampler = c.module == 1 || c.module == 2;
    c.n = static_cast<std::int32_t>(in.next() % (sampler ? 13u : 11u));
    c.nsamples = static_cast<std::int32_t>(1 + in.next() % 48u);
    c.nsweeps = static_cast<std::int32_t>(in.next() % 9u);
    c.seed = in.next();
    const std::size_t n = static_cast<std::size_t>(c.n);
    for (std::size_t i = 0; i < n * n; ++i)
        c.W.push_back(modelValue(in.next()));
    for (std::size_t i = 0; i < n; ++i)
        c.b.push_back(modelValue(in.next()));
    for (std::size_t i = 0; i < n; ++i)
        c.P1.push_back(probabilityValue(in.next()));
    return c;
}

[[noreturn]] void fault(const ModelCase& c, const char* what)
{
    std::fprintf(stderr, "plugin_fuzzer: model input, %s with n = %d: %s\n", moduleNames[c.module], c.n, what);
    std::abort();
}

bool finiteModel(const ModelCase& c)
{
    return modelIsFinite(c.W.data(), c.b.data(), static_cast<std::size_t>(c.n));
}

bool sameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0 || (x != x && y != y); }

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i], b[i]))
            return false;
    return true;
}

const Plugin& plugin(int module)
{
    static std::map<int, std::unique_ptr<Plugin>> loaded;
    std::unique_ptr<Plugin>& p = loaded[module];
    if (!p)
        p = std::make_unique<Plugin>(moduleNames[module]);
    return *p;
}

Outcome callPlugin(const ModelCase& c)
{
    const std::size_t n = static_cast<std::size_t>(c.n);
    std::vector<MakeArray> makers = {[&] { return doubles(n, n, c.W); }, [&] { return doubles(n, 1, c.b); }};
    const bool sampler = c.module == 1 || c.module == 2;
    if (sampler) {
        makers.push_back(value(c.nsamples));
        makers.push_back([&] { return doubles(n, 1, c.P1); });
        if (c.module == 2)
            makers.push_back(value(c.nsweeps));
    }
    unsetenv("ISINGMEX_SEED");
    unsetenv("ISINGMEX_THREADS");
    const Arguments a = make(makers);
    return call(plugin(c.module), sampler ? 2 : 3, a.handles());
}

// Every element of the results in slots 0, 1, ..., of the given sizes.
std::vector<double> resultValues(const Outcome& o, const std::vector<std::size_t>& sizes)
{
    std::vector<double> v;
    for (std::size_t slot = 0; slot < sizes.size(); ++slot)
        v.insert(v.end(), o.data(slot), o.data(slot) + sizes[slot]);
    return v;
}

// The derivatives are means of +-1/2 and +-1 under some distribution: in
// range, up to rounding, and DW exactly symmetric.
void checkDerivativesInRange(const ModelCase& c, const double* DW, const double* Db)
{
    const std::size_t n = static_cast<std::size_t>(c.n);
    for (std::size_t j = 0; j < n; ++j) {
        if (!(std::fabs(Db[j]) <= 1.0 + 1e-12))
            fault(c, "Db out of [-1, 1] or not finite on a finite model");
        for (std::size_t k = 0; k < n; ++k)
            if (!(std::fabs(DW[k + j * n]) <= 0.5 + 1e-12) || !sameBits(DW[k + j * n], DW[j + k * n]))
                fault(c, "DW out of [-1/2, 1/2], not finite or not symmetric on a finite model");
    }
}

// Brute force in long double: the largest score and the bound M of the
// scores.  log Z lies in [Emax, Emax + n log 2]; a double order of the
// scores may round each by a few ulps of M.
void checkLogPartitionBounds(const ModelCase& c, double logZ)
{
    const std::size_t n = static_cast<std::size_t>(c.n);
    long double M = 0, Emax = -INFINITY;
    for (std::size_t j = 0; j < n; ++j) {
        M += std::fabs(static_cast<long double>(c.b[j]));
        for (std::size_t k = 0; k < n; ++k)
            M += 0.5L * std::fabs(static_cast<long double>(c.W[k + j * n]));
    }
    for (std::uint32_t state = 0; state < (1u << n); ++state) {
        long double E = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const int sj = (state >> j) & 1u ? 1 : -1;
            E += sj * static_cast<long double>(c.b[j]);
            for (std::size_t k = 0; k < n; ++k)
                E += 0.5L * sj * (((state >> k) & 1u) ? 1 : -1) * static_cast<long double>(c.W[k + j * n]);
        }
        Emax = E > Emax ? E : Emax;
    }
    const long double slack = 1e-12L * (M > 1 ? M : 1);
    const long double upper = Emax + static_cast<long double>(n) * 0.6931471805599453L;
    if (!(logZ >= Emax - slack && logZ <= upper + slack))
        fault(c, "logZ outside [Emax, Emax + n log 2] of the enumeration");
}

// Whether every entry of W and b is at most `largest` in magnitude.
bool entriesWithin(const ModelCase& c, double largest)
{
    for (const std::vector<double>* v : {&c.W, &c.b})
        for (double x : *v)
            if (!(std::fabs(x) <= largest))
                return false;
    return true;
}

// The largest entry at which isingexact's derivatives are held to their
// range here; its log Z is held to the enumeration's bounds at any size.
constexpr double isingexactDerivativesCheckedUpTo = 1e300;

// vorlane and isingexact: NaN for a model with a NaN or infinite entry,
// else log Z within the
// enumeration's bounds and derivatives in range; isingexact within its
// documented 1e-12 of vorlane on moderate models.
void checkExact(const ModelCase& c, const Outcome& o)
{
    const std::size_t n = static_cast<std::size_t>(c.n);
    const bool finite = finiteModel(c);
    if (!finite) {
        for (double v : resultValues(o, {1, n * n, n}))
            if (!std::isnan(v))
                fault(c, "a model with a NaN or infinite entry gave a number");
        return;
    }
    checkLogPartitionBounds(c, o.data(0)[0]);
    if (c.module == 0 || entriesWithin(c, isingexactDerivativesCheckedUpTo))
        checkDerivativesInRange(c, o.data(1), o.data(2));
    if (c.module != 3 || !entriesWithin(c, 5.0))
        return;
    ModelCase asVorlane = c;
    asVorlane.module = 0;
    const Outcome v = callPlugin(asVorlane);
    if (v.ended)
        fault(c, "vorlane failed on the same model");
    const double logZ = v.data(0)[0];
    if (!(std::fabs(o.data(0)[0] - logZ) <= 1e-12 * std::fmax(1.0, std::fabs(logZ))))
        fault(c, "logZ more than 1e-12 from vorlane's");
    for (std::size_t i = 0; i < n * n + n; ++i) {
        const double mine = i < n * n ? o.data(1)[i] : o.data(2)[i - n * n];
        const double theirs = i < n * n ? v.data(1)[i] : v.data(2)[i - n * n];
        if (!(std::fabs(mine - theirs) <= 1e-12))
            fault(c, "a derivative more than 1e-12 from vorlane's");
    }
}

// The gateway: NaN results for a model with a NaN or infinite entry; on
// finite models with a proposal of probabilities, estimates in range; the
// warnings of its arguments.
void checkSamplerCall(const ModelCase& c, const Outcome& o)
{
    const std::size_t n = static_cast<std::size_t>(c.n);
    const bool finite = finiteModel(c);
    const std::vector<double> results = resultValues(o, {n * n, n});
    if (!finite) {
        for (double v : results)
            if (!std::isnan(v))
                fault(c, "a model with a NaN or infinite entry gave a number");
    } else if (probabilitiesInUnitInterval(c.P1.data(), n) && n > 0) {
        checkDerivativesInRange(c, o.data(0), o.data(1));
    }
    const bool quessit = c.module == 1;
    const char* expected = nullptr;
    if (quessit && !probabilitiesInUnitInterval(c.P1.data(), n))
        expected = ising::warnings::p1OutOfRange.mnemonic;
    if (!quessit && finite && !isSymmetricWithZeroDiagonal(c.W.data(), n))
        expected = ising::warnings::wNotSymmetric.mnemonic;
    std::vector<std::string> warned;
    for (const Warning& w : o.warnings)
        if (w.id != ising::MessageIdentifier(moduleNames[c.module], ising::warnings::fewEffectiveSamples.mnemonic).text())
            warned.push_back(w.id);
    const std::vector<std::string> wanted =
        expected ? std::vector<std::string>{ising::MessageIdentifier(moduleNames[c.module], expected).text()}
                 : std::vector<std::string>{};
    if (warned != wanted)
        fault(c, "not the warnings of its W and P1");
}

// The host-free samplers on the raw model, NaN and all: every fast path,
// on one thread and split over three, gives the plain code's bits.
void checkSamplerPaths(const ModelCase& c)
{
    const std::size_t n = static_cast<std::size_t>(c.n);
    const bool quessit = c.module == 1;
    const ising::IsingModel model{c.n, c.W.data(), c.b.data()};
    const ising::CallStreams streams{c.seed, quessit ? ising::SamplerModule::quessit : ising::SamplerModule::brimmow,
                                     static_cast<std::uint32_t>(c.seed >> 3)};
    std::vector<std::int32_t> spins(n + 1);
    auto run = [&](auto sample) {
        std::vector<double> values(n * n + n + 1, 0.0);
        const ising::MomentSums sums{c.n, values.data(), values.data() + n * n};
        if (!sample(sums, values.data() + n * n + n))
            fault(c, "an unstopped sampler reported a stop");
        return values;
    };
    const std::vector<double> plain = run([&](const ising::MomentSums& sums, double* ess) {
        return quessit ? ising::importanceSamplePlain(model, c.P1.data(), c.nsamples, streams, spins.data(), sums,
                                                      nullptr, ess)
                       : ising::gibbsSamplePlain(model, c.P1.data(), c.nsamples, c.nsweeps, streams, spins.data(),
                                                 sums);
    });
    for (ising::SimdTarget target : ising::allSimdTargets) {
        if (!ising::cpuRunsSimdTarget(target))
            continue;
        for (int threads : {1, 3}) {
            const ising::SamplerRun r{streams, {threads, nullptr, true}};
            const std::vector<double> fast = run([&](const ising::MomentSums& sums, double* ess) {
                return quessit ? ising::importanceSampleOn(target, model, c.P1.data(), c.nsamples, r, spins.data(),
                                                           sums, ess)
                               : ising::gibbsSampleOn(target, model, c.P1.data(), c.nsamples, c.nsweeps, r,
                                                      spins.data(), sums);
            });
            if (!sameBits(plain, fast))
                fault(c, "a fast path is not the plain code's bits");
        }
    }
}

}  // namespace

bool modelIsFinite(const double* W, const double* b, std::size_t n)
{
    for (std::size_t i = 0; i < n * n + n; ++i)
        if (!std::isfinite(i < n * n ? W[i] : b[i - n * n]))
            return false;
    return true;
}

bool isSymmetricWithZeroDiagonal(const double* W, std::size_t n)
{
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = 0; k < n; ++k)
            if (!(W[k + j * n] == (j == k ? 0.0 : W[j + k * n])))
                return false;
    return true;
}

bool probabilitiesInUnitInterval(const double* P1, std::size_t n)
{
    for (std::size_t j = 0; j < n; ++j)
        if (!(P1[j] >= 0.0 && P1[j] <= 1.0))
            return false;
    return true;
}

void runModelInput(const std::uint8_t* data, std::size_t size)
{
    const ModelCase c = readCase(data, size);
    const Outcome o = callPlugin(c);
    if (o.ended) {
        // isingexact may refuse a model it cannot do, with a listed message.
        const bool listed = mexhost::listedErrorMnemonic(o.message) != nullptr ||
                            fillsFormat(o.message, ising::errors::outOfRange.text) ||
                            fillsFormat(o.message, ising::errors::tooLarge.text);
        if (c.module != 3 || !listed)
            fault(c, ("a valid call failed: " + o.message).c_str());
        return;
    }
    if (c.module == 0 || c.module == 3) {
        checkExact(c, o);
        return;
    }
    checkSamplerCall(c, o);
    checkSamplerPaths(c);
}

}  // namespace modelfuzz
