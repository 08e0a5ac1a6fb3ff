// lbfgs_reference: the published L-BFGS library (liblbfgs) minimising an
// Octave function, as the reference our own minimiser is compared with.
//
//   [x, f, evaluations, status] = lbfgs_reference(fun, x0, c, range, epsilon, maxIter)
//
// fun(x) returns [f, g]; c > 0 adds c * sum(abs(x(range(1)+1:range(2)))) through
// the library's orthant-wise mode (with its backtracking line search, which
// that mode needs); epsilon is the library's test ||g|| < epsilon max(1, ||x||).
// status is the library's return code (0 converged, 2 already minimal).
#include "mex.h"

#include <lbfgs.h>

namespace {

struct Problem {
    const mxArray* fun;
    int evaluations;
};

lbfgsfloatval_t evaluate(void* instance, const lbfgsfloatval_t* x, lbfgsfloatval_t* g,
                         const int n, const lbfgsfloatval_t /*step*/)
{
    Problem* problem = static_cast<Problem*>(instance);
    ++problem->evaluations;
    mxArray* in[2] = {const_cast<mxArray*>(problem->fun), mxCreateDoubleMatrix(n, 1, mxREAL)};
    double* xin = mxGetPr(in[1]);
    for (int i = 0; i < n; ++i)
        xin[i] = x[i];
    mxArray* out[2] = {nullptr, nullptr};
    mexCallMATLAB(2, out, 2, in, "feval");
    const double f = mxGetScalar(out[0]);
    const double* gout = mxGetPr(out[1]);
    for (int i = 0; i < n; ++i)
        g[i] = gout[i];
    mxDestroyArray(in[1]);
    mxDestroyArray(out[0]);
    mxDestroyArray(out[1]);
    return f;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs != 6 || nlhs > 4 || !mxIsDouble(prhs[1]) || !mxIsDouble(prhs[3]) || mxGetNumberOfElements(prhs[3]) != 2)
        mexErrMsgIdAndTxt("lbfgs_reference:usage",
                          "Usage: [x, f, evaluations, status] = lbfgs_reference(fun, x0, c, range, epsilon, maxIter)");
    const int n = static_cast<int>(mxGetNumberOfElements(prhs[1]));
    lbfgsfloatval_t* x = lbfgs_malloc(n);
    const double* x0 = mxGetPr(prhs[1]);
    for (int i = 0; i < n; ++i)
        x[i] = x0[i];
    lbfgs_parameter_t param;
    lbfgs_parameter_init(&param);
    param.epsilon = mxGetScalar(prhs[4]);
    param.max_iterations = static_cast<int>(mxGetScalar(prhs[5]));
    const double c = mxGetScalar(prhs[2]);
    if (c > 0) {
        param.orthantwise_c = c;
        const double* range = mxGetPr(prhs[3]);
        param.orthantwise_start = static_cast<int>(range[0]);
        param.orthantwise_end = static_cast<int>(range[1]);
        param.linesearch = LBFGS_LINESEARCH_BACKTRACKING;
    }
    Problem problem{prhs[0], 0};
    lbfgsfloatval_t f = 0;
    const int status = lbfgs(n, x, &f, evaluate, nullptr, &problem, &param);
    plhs[0] = mxCreateDoubleMatrix(n, 1, mxREAL);
    double* xout = mxGetPr(plhs[0]);
    for (int i = 0; i < n; ++i)
        xout[i] = x[i];
    lbfgs_free(x);
    const double scalars[3] = {f, static_cast<double>(problem.evaluations), static_cast<double>(status)};
    for (int k = 1; k < nlhs; ++k)
        plhs[k] = mxCreateDoubleScalar(scalars[k - 1]);
}
