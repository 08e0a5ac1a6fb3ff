// c_rand: the C library's generator, which the sampling plug-ins share with
// every module of the process, made reachable from Octave for replay tests.
//
//   c_rand("seed", s)      srand(s)
//   r = c_rand("draw", k)  the next k rand() values, as a 1 x k double row
//   m = c_rand("max")      RAND_MAX
#include "mex_gateway.h"

#include <cstdlib>
#include <cstring>

using namespace ising::gateway;

extern "C" ISING_MEX_EXPORT void mexFunction(int, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    char verb[8] = {0};
    if (nrhs < 1 || !mxIsChar(prhs[0]) || mxGetString(prhs[0], verb, sizeof verb) != 0)
        fail("Usage: c_rand(\"seed\", s) | c_rand(\"draw\", k) | c_rand(\"max\")");
    if (std::strcmp(verb, "max") == 0) {
        createScalarResult(&plhs[0], RAND_MAX);
    } else if (std::strcmp(verb, "seed") == 0 && nrhs == 2) {
        std::srand(static_cast<unsigned>(mxGetScalar(prhs[1])));
    } else if (std::strcmp(verb, "draw") == 0 && nrhs == 2) {
        const std::size_t k = static_cast<std::size_t>(mxGetScalar(prhs[1]));
        double* r = createResult(&plhs[0], 1, k);
        for (std::size_t i = 0; i < k; ++i)
            r[i] = std::rand();
    } else {
        fail("Usage: c_rand(\"seed\", s) | c_rand(\"draw\", k) | c_rand(\"max\")");
    }
}
