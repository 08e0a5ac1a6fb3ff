// sampler_streams: the samplers' generator and their core code made
// reachable from Octave, for replay tests.
//
//   w = sampler_streams("words", seed, module, call, index, count)
//       draws 0 .. count-1 of stream `index` of call `call` (1 x count, as
//       doubles); seed is the decimal text ISINGMEX_SEED would hold, module
//       "quessit" or "brimmow".
//   y = sampler_streams("tanh" | "exp" | "log", x)
//       the samplers' own function of every element of x (real doubles),
//       for the plain transcriptions to compute as the samplers do.
//   [DW, Db] = sampler_streams("quessit", target, threads, seed, call, W, b, nsamples, P1)
//   [DW, Db] = sampler_streams("brimmow", target, threads, seed, call, W, b, nsamples, P1, nsweeps)
//       the sampler's fast path on dispatch target `target` ("portable",
//       "sse2", "avx2") with `threads` workers, split even when small; the
//       plain code where the target is absent.
#include "gibbs_sampler.h"
#include "importance_sampler.h"
#include "mex_gateway.h"
#include "sample_count.h"
#include "sampler_math.h"
#include "sampler_stream.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace ising;
using namespace ising::gateway;

namespace {

// A test helper's own message, outside the plug-ins' table.
constexpr ListedMessage usage = {"usage",
    "Usage: sampler_streams(\"words\", seed, module, call, index, count) | "
    "sampler_streams(\"tanh\"|\"exp\"|\"log\", x) | "
    "sampler_streams(\"quessit\"|\"brimmow\", target, threads, seed, call, W, b, nsamples, P1[, nsweeps])", "usage"};

std::string text(const mxArray* a)
{
    char buffer[64] = {0};
    if (!mxIsChar(a) || mxGetString(a, buffer, sizeof buffer) != 0)
        fail(usage);
    return buffer;
}

std::uint64_t seedOf(const mxArray* a)
{
    std::uint64_t seed = 0;
    if (!seedFromSetting(text(a).c_str(), seed))
        fail(errors::badSeed);
    return seed;
}

SamplerModule moduleOf(const std::string& name)
{
    if (name == "quessit")
        return SamplerModule::quessit;
    if (name == "brimmow")
        return SamplerModule::brimmow;
    fail(usage);
}

SimdTarget targetOf(const std::string& name)
{
    for (SimdTarget t : allSimdTargets)
        if (name == simdTargetName(t))
            return t;
    fail(usage);
}

using Elementary = double (*)(double);

Elementary elementaryOf(const std::string& name)
{
    if (name == "tanh")
        return &samplerTanh;
    if (name == "exp")
        return &samplerExp;
    if (name == "log")
        return &samplerLog;
    return nullptr;
}

}  // namespace

extern "C" ISING_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs < 1)
        fail(usage);
    const std::string verb = text(prhs[0]);
    if (verb == "words" && nrhs == 6) {
        const CallStreams streams{seedOf(prhs[1]), moduleOf(text(prhs[2])),
                                  static_cast<std::uint32_t>(mxGetScalar(prhs[3]))};
        StreamReader reader(streams, static_cast<std::uint32_t>(mxGetScalar(prhs[4])));
        const std::size_t count = static_cast<std::size_t>(mxGetScalar(prhs[5]));
        double* w = createResult(&plhs[0], 1, count);
        for (std::size_t i = 0; i < count; ++i)
            w[i] = reader.next();
        return;
    }
    if (const Elementary f = elementaryOf(verb)) {
        if (nrhs != 2 || !mxIsDouble(prhs[1]) || mxIsComplex(prhs[1]))
            fail(usage);
        const std::size_t count = mxGetNumberOfElements(prhs[1]);
        const double* x = mxGetPr(prhs[1]);
        double* y = createResult(&plhs[0], mxGetM(prhs[1]), mxGetN(prhs[1]));
        for (std::size_t i = 0; i < count; ++i)
            y[i] = f(x[i]);
        return;
    }
    const bool gibbs = verb == "brimmow";
    if (!(verb == "quessit" && nrhs == 9) && !(gibbs && nrhs == 10))
        fail(usage);
    if (nlhs != 2)
        fail(usage);
    const SimdTarget target = targetOf(text(prhs[1]));
    const int threads = static_cast<int>(mxGetScalar(prhs[2]));
    const CallStreams streams{seedOf(prhs[3]), moduleOf(verb), static_cast<std::uint32_t>(mxGetScalar(prhs[4]))};
    const double* W = mxGetPr(prhs[5]);
    const double* b = mxGetPr(prhs[6]);
    const std::int32_t nsamples = countFromDouble(mxGetScalar(prhs[7]));
    const double* P1 = mxGetPr(prhs[8]);
    const std::int32_t n = static_cast<std::int32_t>(mxGetM(prhs[5]));
    std::vector<std::int32_t> spins(static_cast<std::size_t>(n) + 1);
    const MomentSums moments = createMomentResults(&plhs[0], &plhs[1], n);
    const SamplerRun run{streams, {threads, nullptr, true}};
    if (gibbs)
        gibbsSampleOn(target, {n, W, b}, P1, nsamples, countFromDouble(mxGetScalar(prhs[9])), run, spins.data(),
                      moments);
    else
        importanceSampleOn(target, {n, W, b}, P1, nsamples, run, spins.data(), moments);
}
