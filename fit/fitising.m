function fit = fitising(X, varargin)
%FITISING Fit an Ising model to binary data by maximum likelihood.
%
%   fit = FITISING(X) fits an Ising (pairwise maximum-entropy) model to the
%   states X, an M x n real numeric or logical matrix whose rows are states
%   with entries -1/+1 or 0/1 (0 means -1, 1 means +1).
%   fit = FITISING(X, Name, Value, ...) sets the options below.
%   fit = FITISING(stats, Name, Value, ...) fits moments alone: stats.mean
%   (n x 1, the means <x_j>), stats.pair (n x n, the pair means <x_j x_k>,
%   symmetric, diagonal ignored) and stats.count (the sample count M), in
%   the coding 'Coding' names (default 'pm1'; in '01' they are
%   frequencies), so that published moments can be fitted without samples.
%
%   The objective
%     With W symmetric, zero diagonal, E(s) = 1/2 s'Ws + b's as for every
%     plug-in, minimise
%       F(W, b) = -(1/sum(w)) sum_m w_m log p(x_m) + (lambdaW/2) sum_{j<k} W_jk^2
%                 + (lambdaB/2) sum_j b_j^2 + lambda1 sum_{j<k} |W_jk|,
%     with 'L2' giving lambdaW (or [lambdaW lambdaB]) and 'L1' giving
%     lambda1, all 0 by default.  Its gradient in W_jk is the model's pair
%     mean E[s_j s_k] minus the data's, in b_j the model's mean minus the
%     data's.
%
%   Methods ('Method')
%     'exact'   maximum likelihood with exact gradients, n <= 40: from
%               VORLANE below n = 8, from ISINGEXACT from n = 8 on (the
%               faster of the two there).
%     'pseudo'  maximum pseudo-likelihood: log p(x_m) replaced by
%               sum_j log p(x_mj | the other spins of x_m), one parameter
%               per pair (W stays symmetric), for any n; needs the states X.
%     'gibbs'   Boltzmann learning for any n: the model's moments are
%               estimated from persistent chains, continued between steps
%               by ISINGSAMPLE's 'Start' ('Chains' chains, 'Sweeps' sweeps
%               a step), the step t of size StepSize/(1 + t/t0)^0.6 with
%               t0 = MaxIter/10 (proximal for L1); the result is the average
%               of the iterates of the second half of the steps.  Chains
%               start from the data's rows (from moments: from their
%               product distribution, 10 sweeps under the start).
%     'auto'    (default) 'exact' up to n = 35, where one exact gradient
%               takes about a second on the benchmark machine of
%               doc/benchmarks-fitising.md (0.95 s at n = 35, 1.6 s at 36,
%               doubling with every spin); beyond, 'pseudo' and then
%               'gibbs' from its result (moments alone: 'gibbs').
%
%   The optimiser ('exact', 'pseudo')
%     Newton steps in a trust region, so that every step lowers F, and
%     orthant-wise steps for L1.  'exact' takes the Fisher matrix of the
%     model (exactly up to n = 14; beyond, its entries of 3 and 4 spins are
%     estimated from the pair moments, which suits sparse, spike-like data
%     and makes the last digits cost a few more iterations); 'pseudo' its
%     objective's Hessian, as products solved by conjugate gradients.  It
%     stops when the largest entry of the gradient of F (with L1: its least
%     subgradient) is at most 'TolGrad', or after 'MaxIter' iterations.
%
%   Options (names in any case)
%     'Method'    'auto', 'exact', 'pseudo' or 'gibbs'; see above.
%     'Coding'    'pm1' or '01'.  Default: read from X (all entries 0/1 or
%                 logical: '01'; all -1/+1: 'pm1'); for stats 'pm1'.
%     'Weights'   M nonnegative finite weights of the rows (counts of
%                 repeated rows; not with stats).  Default: 1 each.
%     'L2'        lambdaW, or [lambdaW lambdaB].  Default 0: the plain
%                 maximum-likelihood fit.
%     'L1'        lambda1.  Default 0.
%     'Mask'      n x n logical: pairs outside it (in both triangles) stay
%                 0.  Default: every pair.
%     'TolGrad'   Default 1e-8 for 'exact' and 'pseudo': there the
%                 Newton steps converge fast near the optimum, so the last
%                 digits cost few iterations, and the exact fit then matches
%                 the data's moments within 1e-8.  For 'gibbs', 3/sqrt(Chains):
%                 three standard errors of a moment from Chains states; the
%                 fit has converged when its averaged gradient is within it.
%     'MaxIter'   Default 1000 iterations (steps for 'gibbs'): the
%                 Newton fits of the benchmarks need 10 to 40; of 1000
%                 Gibbs steps the last 500 are averaged, 500 x Chains
%                 states, enough that the fit's noise is below the
%                 sampling error of 10^5 data states.
%     'Init'      a previous fit, or a struct with W and b.  Default: zero.
%     'Display'   'off' (default), 'final' (one line at the end) or 'iter'
%                 (a line per iteration: iteration, evaluations, elapsed
%                 seconds, F, the largest gradient entry, the step length).
%     'OutputFcn' called after every iteration as stop = f(info), info with
%                 fields iteration, objective, gradient, step, method, W, b;
%                 returning true stops the fit (converged false).
%     'Test'      held-out states, in the coding of the data: testLoglik.
%     'Seed'      a whole number that fixes the Gibbs steps' draws (step t
%                 passes ISINGSAMPLE the seed mod(Seed*1000003 + t, 2^53)).
%                 Default: ISINGSAMPLE's own streams.
%     'Chains'    Gibbs chains.  Default 1000: the noise of a moment
%                 estimate is then about 0.03 a step, small next to the
%                 first steps' gradients, and one step costs about 1000
%                 sweeps of n spins.
%     'Sweeps'    sweeps per Gibbs step.  Default 1: persistent chains stay
%                 near the model, which changes little from step to step.
%     'StepSize'  the first Gibbs step size.  Default 0.1, which kept the
%                 planted models of the tests and benchmarks (n = 10 to
%                 1000) stable, ending within their noise of the exact fit
%                 where there is one; lower it for strongly coupled models.
%
%   Ctrl-C stops a fit (with no result).
%
%   The result
%     W, b          the model, in the plug-ins' convention.
%     W01, b01, logZ01  the same model for 0/1 states x:
%                   E(x) = 1/2 x'W01x + b01'x.
%     logZ          exact for n <= 40, NaN beyond.
%     loglik        the weighted mean log-likelihood per sample of the
%                   training data (exact where logZ is); testLoglik, that
%                   of the 'Test' states (NaN without them).
%     objective     F at the end ('pseudo': its own objective; 'gibbs': the
%                   exact F where logZ is known, NaN beyond).
%     gradient      the largest entry of the gradient of F at the end.
%     iterations, evaluations, converged, exitMessage
%     history       per iteration: objective, gradient, step, seconds.
%     method, coding, options, seconds.
%
%   Data without a finite optimum (a spin always +1 or always -1, a pair of
%   which one of the four joint outcomes never occurs; for stats,
%   frequencies on or beyond those bounds) get the warning
%   isingmex:fitising:noFiniteOptimum naming the first entries concerned;
%   the fit then stops when a parameter passes 25, with converged false.
%
%   Errors (identifiers isingmex:fitising:MNEMONIC; the README lists them)
%     notACoding, notStates, statsFields, statsNotSymmetric, statsValues,
%     pseudoNeedsStates, badWeights, weightsWithStats, unknownOption,
%     optionPairs, badValue, badTest, tooManyForExact, exactOutOfMemory,
%     usage.
%
%   Example
%     W = [0 0.5; 0.5 0];  b = [0.2; -0.1];
%     [~, t] = vorlane(W, b);  c = cumsum(t);
%     X = 2 * (dec2bin(lookup(c, rand(1e4, 1)), 2) - '0') - 1;
%     fit = fitising(X);             % fit.W, fit.b near W, b
%     fit.loglik                     % exact mean log-likelihood
%
%   See also VORLANE, ISINGEXACT, ISINGSAMPLE, BRIMMOW.
started = tic();
if nargin < 1
  fit_fail('usage');
end
opts = fit_options(varargin);
data = fit_data(X, opts.Coding, opts.Weights);
n = data.n;
pairs = fit_pairs(opts.Mask, n);
lambda = opts.L2(:).' .* [1 1];
if isscalar(opts.L2)
  lambda(2) = 0;
end
stages = fit_stages(opts.Method, data);
test = testStates(opts.Test, data);
[concerned, what] = fit_no_optimum(data, pairs, lambda, opts.L1);
if concerned
  fit_warn('noFiniteOptimum', what);
end
theta = fit_start(opts.Init, pairs, n);
run = struct('started', started, 'concerned', concerned, 'opts', opts, ...
             'history', emptyHistory(), 'iterations', 0, 'evaluations', 0);
for i = 1:numel(stages)
  [theta, out, run] = fit_stage(stages{i}, data, pairs, lambda, theta, run);
  if out.stopped
    break
  end
end
fit = fit_result(theta, out, run, data, pairs, lambda, test, stages);
end

function test = testStates(X, data)
% Held-out states in the coding of the data, as -1/+1.
test = [];
if isempty(X)
  return
end
if size(X, 2) ~= data.n
  fit_fail('badTest', data.n);
end
try
  test = fit_recode(X, fit_coding(X, data.coding));
catch
  fit_fail('badTest', data.n);
end
end

function h = emptyHistory()
h = struct('objective', zeros(0, 1), 'gradient', zeros(0, 1), ...
           'step', zeros(0, 1), 'seconds', zeros(0, 1));
end
