function fit = fitising(X, varargin)
%FITISING Fit an Ising model to binary data by maximum likelihood.
%
%   fit = FITISING(X) fits an Ising (pairwise maximum-entropy) model to the
%   states X, an M x n real numeric or logical matrix whose rows are states
%   with entries -1/+1 or 0/1 (0 means -1, 1 means +1).
%   fit = FITISING(X, Name, Value, ...) sets the options below.
%   fit = FITISING(X, options, Name, Value, ...) takes a struct of options
%   in place of the pairs (later pairs override its fields): a fit's
%   options, fit.options, hold every option as that fit ran it, so
%   FITISING(X, fit.options) repeats it (TolGrad and MaxIter as the
%   methods run resolved them: to fit by another method, give
%   'TolGrad', [] and 'MaxIter', [] with the new 'Method').  options = FITISING('defaults')
%   returns the default options as a struct ([] where the method chooses).
%   fit = FITISING(stats, Name, Value, ...) fits moments alone: stats.mean
%   (n x 1, the means <x_j>), stats.pair (n x n, the pair means <x_j x_k>,
%   symmetric to rounding) and stats.count (the sample count M, which the
%   fit itself does not use: fewer than n get the warning fewStates, as
%   fewer rows of X do), so that published moments can be fitted without
%   samples.  Their coding is 'Coding', or read from the diagonal of
%   stats.pair: all 1, -1/+1 moments ('pm1'); the means, 0/1 frequencies
%   ('01'); else the error statsCoding.  With 'Coding' the diagonal is
%   ignored.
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
%               Computed by ISINGPSEUDO where it is built; int8 (-1/+1) and
%               logical or uint8 (0/1) states are read as they are held.
%     'gibbs'   Boltzmann learning for any n: the model's moments are
%               estimated from persistent chains, continued between steps
%               by ISINGSAMPLE's 'Start' ('Chains' chains, 'Sweeps' sweeps
%               a step), the step t of size StepSize/(1 + t/t0)^0.6 with
%               t0 = MaxIter/10 (proximal for L1); the result is the average
%               of the iterates of the second half of the steps (with L1
%               not exactly sparse: the steps' noise moves every coupling
%               off zero at times; 'pseudo' or 'exact' give the zeros).
%               Chains start from the data's rows (from moments: from
%               their product distribution, 10 sweeps under the start).
%     'auto'    (default) 'exact' while one exact gradient is expected to
%               take at most a second (a fit takes tens): the exact
%               oracle's estimate at this n, from the rate of a product
%               timed once a session; beyond, 'pseudo' and then 'gibbs'
%               from its result (moments alone: 'gibbs').
%     Methods joined by '+' run in turn, each from the last one's result
%     ('pseudo+gibbs'); fit.options.Method holds the methods run.
%
%   The optimiser ('exact', 'pseudo')
%     Newton steps in a trust region, so that every step lowers F, and
%     orthant-wise steps for L1.  'exact' takes the Fisher matrix of the
%     model: exactly (from ISINGINFO's enumeration of the 2^n states) where
%     that is expected to cost at most about twice the estimate below, up
%     to n = 16 on one CPU and n = 21 on 15; beyond, its entries of 3 and 4
%     spins are estimated from the pair moments, which suits sparse,
%     spike-like data, and corrected by the secant pairs of the last
%     steps.  Where those steps stall (denser data: the gradient halved
%     less than once in 5 iterations), the rest of the fit takes the exact
%     matrix, if one enumeration is expected to take at most 10 s.
%     'pseudo' takes Newton steps with a backtracking line search (its F is
%     convex), each solved by conjugate gradients on its Hessian's
%     products in single precision, which the curvature weights of an
%     evaluation give (copies of the states and of the weights, 12 M n
%     bytes), preconditioned by the Hessian the states' pair moments give
%     in mean field (orthant-wise for L1); where those copies would
%     exceed a GiB, on the plug-in's own products (a pass over the states
%     each).  Every fit starts from the independent model of the data's
%     means.  Either stops when the largest entry of the gradient of F
%     (with L1: its least subgradient) is at most 'TolGrad', or after
%     'MaxIter' iterations, or when no step lowers F (exitFlag
%     'noProgress'; 'lineSearch' from limited-memory BFGS, which fits
%     'pseudo' where the plug-in isingpseudo is not built).
%
%   Options (names in any case)
%     'Method'    'auto', 'exact', 'pseudo', 'gibbs', or methods joined by
%                 '+'; see above.
%     'Coding'    'pm1' or '01'.  Default: read from X (all entries 0/1 or
%                 logical: '01'; all -1/+1: 'pm1'), or from the diagonal of
%                 stats.pair (see above).
%     'Weights'   M nonnegative finite weights of the rows (counts of
%                 repeated rows; not with stats).  Default: 1 each.
%     'L2'        lambdaW, or [lambdaW lambdaB].  Default 0: the plain
%                 maximum-likelihood fit.
%     'L1'        lambda1.  Default 0.
%     'Mask'      n x n logical: pairs outside it (in both triangles) stay
%                 0.  Default: every pair.
%     'TolGrad'   One value, or one for each method run.
%                 Default 1e-8 for 'exact' and 'pseudo': there the
%                 Newton steps converge fast near the optimum, so the last
%                 digits cost few iterations, and the exact fit then matches
%                 the data's moments within 1e-8.  For 'gibbs', 3/sqrt(Chains):
%                 three standard errors of a moment from Chains states; the
%                 fit has converged when its averaged gradient is within it.
%     'MaxIter'   One value, or one for each method run.
%                 Default 1000 iterations (steps for 'gibbs'): the
%                 Newton fits of the benchmarks need 5 to 20; of 1000
%                 Gibbs steps the last 500 are averaged, 500 x Chains
%                 states, enough that the fit's noise is below the
%                 sampling error of 10^5 data states.
%     'Init'      a previous fit, or a struct with W and b.  Default: the
%                 independent model of the data's means, W = 0 and
%                 b = atanh(mean) (in the -1/+1 coding): its rates are the
%                 data's from the first step.
%     'Display'   'off' (default), 'final' (one line at the end) or 'iter'
%                 (a line per iteration: iteration, evaluations, elapsed
%                 seconds, F, the largest gradient entry, the step length).
%     'OutputFcn' called as stop = f(x, optimValues, state), state 'init'
%                 at the start, 'iter' after every iteration and 'done' at
%                 the end; x the parameters [W(pairs); b] (pairs: the upper
%                 triangle's fitted pairs, column by column), optimValues
%                 with fields iteration and funccount (over the whole fit),
%                 fval (F; NaN for 'gibbs'), gradient and firstorderopt
%                 (both the largest gradient entry), stepsize, method (the
%                 one running), W and b.  True (at 'init' or 'iter') stops
%                 the fit: exitFlag 'outputFcn', converged false.
%     'Test'      held-out states, in the coding of the data: testLoglik.
%     'Seed'      a whole number below 2^53 that fixes the Gibbs steps'
%                 draws: step t passes ISINGSAMPLE the seed
%                 mod(Seed*1000003 + t, 2^53), computed exactly, so that
%                 every step of a fit has a stream of its own.  Default:
%                 ISINGSAMPLE's own streams.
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
%     'StandardErrors'  whether the result holds standardErrors: true
%                 (n <= 36), false or 'auto' (the default: n <= 20).  They
%                 need the exact Fisher matrix of ISINGINFO, which visits
%                 all 2^n states (n = 30: several seconds on all CPUs).
%     'LogZ'      whether the result holds the exact logZ of the fitted
%                 model, and with it loglik, testLoglik and (for 'gibbs')
%                 objective: true, false or 'auto' (the default): true
%                 where the fit ran 'exact' or one exact call is expected
%                 to take a second at most (n up to about 33), false
%                 beyond, where one exact call costs seconds to minutes
%                 (n = 40: about 30 s) that a 'pseudo' or 'gibbs' fit did
%                 not otherwise pay; those fields are then NaN.  Set it
%                 true to pay for them (n <= 40).
%
%   Ctrl-C stops a fit (with no result).
%
%   The result
%     W, b          the model, in the plug-ins' convention.
%     W01, b01, logZ01  the same model for 0/1 states x:
%                   E(x) = 1/2 x'W01x + b01'x.
%     logZ          exact for n <= 40 where 'LogZ' asks for it, else NaN.
%     loglik        the weighted mean log-likelihood per sample of the
%                   training data (exact where logZ is); testLoglik, that
%                   of the 'Test' states (NaN without them).
%     entropy       the fitted model's entropy in nats, where logZ is
%                   computed (else NaN: ISINGINFO estimates it at any n).
%     sampleCount, freeParameters, aic, bic  the sample count (rows, the
%                   sum of 'Weights', or stats.count), the pairs fitted
%                   (with 'L1': those left nonzero) plus n biases, and
%                   AIC = 2k - 2N loglik,
%                   BIC = k log(N) - 2N loglik (NaN where loglik is).
%     standardErrors  W (n x n) and b: the square roots of the diagonal of
%                   the inverse penalised Fisher matrix over sampleCount,
%                   where 'StandardErrors' asks for them (else NaN).
%                   ISINGLRTEST compares two nested fits.
%     objective     F at the end ('pseudo': its own objective; 'gibbs': the
%                   exact F where logZ is known, NaN beyond).
%     gradient      the largest entry of the gradient of F at the end.
%     iterations, evaluations
%     exitFlag      why the fit stopped, a word to test: 'tolGrad' (the
%                   gradient within TolGrad), 'maxIter', 'noProgress' (no
%                   step lowers F: the gradient at rounding level),
%                   'outputFcn', 'noFiniteOptimum' (parameters run off, or
%                   the gradient within TolGrad of data with no finite
%                   optimum), 'impossibleMoments' (moments that no
%                   distribution has, below); exitMessage says it in a
%                   sentence.  Gibbs
%                   learning takes all its steps: 'tolGrad' when their
%                   averaged gradient is within TolGrad, else 'maxIter'.
%     converged     true exactly when exitFlag is 'tolGrad'.
%     history       per iteration: objective, gradient, step, seconds.
%     method        the methods run, joined by '+'.
%     options       every option as the fit ran it (see above).
%     coding, seconds.
%
%   Data without a finite optimum (a spin always +1 or always -1, a pair of
%   which one of the four joint outcomes never occurs; for stats,
%   frequencies on or beyond those bounds) get the warning
%   isingmex:fitising:noFiniteOptimum naming the first entries concerned;
%   the fit then stops when a parameter passes 25, with converged false.
%   Moments given as stats that no distribution of -1/+1 spins has (a mean
%   outside [-1, 1], a pair's joint frequency below 0, three spins whose
%   pair means no third moment makes a distribution of: checked up to
%   n = 300; or, at any n, an exact fit whose log-likelihood passes 0) get
%   the warning isingmex:fitising:impossibleMoments: no model fits them
%   and the likelihood has no bound, so the fit ends with exitFlag
%   'impossibleMoments', converged false and loglik NaN.  Such moments
%   come from mixing counts of different recordings or bins, rounding, or
%   a coding mistake; check how they were computed.
%   'exact' where one exact gradient is expected to take over 10 s warns
%   first with isingmex:fitising:slowExact; fewer states than spins get
%   isingmex:fitising:fewStates at once.
%
%   Sparse data (spike trains, rare answers)
%     Where spins are rarely +1 (rates of 1e-3 to 0.1 a bin), many pairs
%     are seen together a few times or never, and their couplings are
%     held by nothing but a penalty: without one, a pair never seen
%     together has the coupling -Inf (noFiniteOptimum), and one seen once
%     or twice a coupling that its noise decides.  Start with 'L2' between
%     1e-3 and 1e-2 (or [lambdaW lambdaB] with lambdaB > 0 when a spin
%     never or always fires), which shrinks those couplings towards 0 and
%     leaves well-sampled ones near their maximum-likelihood values, and
%     choose it by testLoglik on held-out states ('Test'): the largest
%     testLoglik is the penalty the data support.  A mask ('Mask') of the
%     pairs seen together at least a few times is the other remedy.
%   The warnings, and what to do next
%     noFiniteOptimum    a spin or pair on the edge of the data (never or
%                        always +1, never together): add 'L2' as it says,
%                        or leave the spin or pair out.
%     impossibleMoments  stats no distribution has: check how they were
%                        computed (counts of different recordings or bins
%                        mixed, a coding mistake, heavy rounding).
%     fewStates          fewer states than spins: is X transposed?  The
%                        fit is poorly determined; add a penalty.
%     slowExact          one exact gradient takes over 10 s: 'pseudo',
%                        then 'gibbs' from its result, take far less.
%     closureStalled     the exact fit's steps on the approximate Fisher
%                        matrix crawl (denser data, n beyond the exact
%                        matrix's reach): a larger 'L2' or 'pseudo'.
%     beyondExact        'LogZ' (n > 40) or 'StandardErrors' (n > 36)
%                        asked for where no enumeration reaches: those
%                        fields are NaN; compare fits by testLoglik of
%                        'pseudo' or isinginfo's 'gibbs' estimates.
%   Reading the result: converged is true exactly when exitFlag is
%   'tolGrad', the largest gradient entry within TolGrad (for the exact
%   fit: the model's moments within TolGrad of the data's).  'maxIter':
%   raise MaxIter, or see 'Display', 'iter' for a fit that crawls;
%   'noProgress': no step lowered F, usually with the gradient at
%   rounding level (see fit.gradient); 'noFiniteOptimum' and
%   'impossibleMoments': as above, the parameters are not a fit of the
%   data; 'outputFcn': stopped by OutputFcn.
%
%   Errors (identifiers isingmex:fitising:MNEMONIC; the README lists them)
%     notACoding, notStates, statsFields, statsNotSymmetric, statsCoding,
%     statsValues,
%     pseudoNeedsStates, badWeights, weightsWithStats, unknownOption,
%     optionPairs, badValue, badTest, tooManyForExact, exactOutOfMemory,
%     fitTooLarge, usage.
%
%   Example
%     W = [0 0.5; 0.5 0];  b = [0.2; -0.1];
%     X = isingsample(W, b, 1e4);    % 10^4 states drawn from the model
%     fit = fitising(X);             % fit.W, fit.b near W, b
%     fit.loglik                     % exact mean log-likelihood
%     again = fitising(X, fit.options, 'L2', 0.01);   % the same, penalised
%
%   See also VORLANE, ISINGEXACT, ISINGSAMPLE, ISINGPSEUDO, BRIMMOW.
started = tic();
if nargin < 1
  fit_fail('usage');
end
if ischar(X) && strcmpi(X, 'defaults')
  fit = fit_options(varargin);
  return
end
opts = fit_options(varargin);
fit_memory_check(X);
data = fit_data(X, opts.Coding, opts.Weights);
plan = fit_plan(opts, data);
problem = fit_problem(data, resolvedOptions(opts, plan, data));
test = fit_test_states(opts.Test, data);
[concerned, what] = fit_no_finite_optimum(problem);
if concerned
  fit_warn('noFiniteOptimum', what);
end
[impossible, what] = fit_impossible_moments(data);
if impossible
  fit_warn('impossibleMoments', what);
end
theta = fit_initial_theta(opts.Init, problem.pairs, data);
history = struct('objective', zeros(0, 1), 'gradient', zeros(0, 1), ...
                 'step', zeros(0, 1), 'seconds', zeros(0, 1));
run = struct('started', started, 'concerned', concerned, 'impossible', impossible, 'history', history, ...
             'iterations', 0, 'evaluations', 0, 'outputStarted', false);
for i = 1:numel(plan)
  [theta, out, run] = fit_run_method(plan(i), problem, theta, run);
  if out.stopped
    break
  end
end
fit = fit_result(theta, out, run, problem, test, plan);
fit_call_output_fcn(opts, 'done', theta, problem.pairs, data.n, finalValues(fit));
end

function v = finalValues(fit)
% OutputFcn's optimValues at the end: the result's.
steps = [0; fit.history.step];
v = struct('iteration', fit.iterations, 'funccount', fit.evaluations, 'fval', fit.objective, ...
           'gradient', fit.gradient, 'stepsize', steps(end), 'method', fit.method);
end

function opts = resolvedOptions(opts, plan, data)
% Every option as the fit runs it, so that fitising(X, fit.options)
% repeats the fit: the methods run, the coding read, and TolGrad and
% MaxIter (one value, or one a method where they differ).
opts.Method = strjoin({plan.name}, '+');
opts.Coding = data.coding;
opts.TolGrad = oneIfSame([plan.tolGrad]);
opts.MaxIter = oneIfSame([plan.maxIter]);
if ischar(opts.LogZ)
  opts.LogZ = cheapLogZ(plan, data.n);
elseif opts.LogZ && data.n > 40
  fit_warn('beyondExact', 'LogZ', 40, data.n, 'logZ, loglik, testLoglik, entropy, aic and bic');
end
if ischar(opts.StandardErrors)
  % The exact Fisher matrix visits all 2^n states: a tenth of a second at
  % n = 20 on one CPU, and double each further spin.
  opts.StandardErrors = data.n <= 20;
elseif opts.StandardErrors && data.n > 36
  fit_warn('beyondExact', 'StandardErrors', 36, data.n, 'the standard errors');
end
opts.StandardErrors = opts.StandardErrors && data.n <= 36;
end

function yes = cheapLogZ(plan, n)
% 'LogZ' 'auto': the exact logZ where an exact fit ran (its calls cost as
% much) or where one exact call is expected to take a second at most, as
% 'Method' 'auto' reads the oracle.
yes = n <= 40;
if yes && ~any(strcmp({plan.name}, 'exact'))
  [~, about] = fit_exact_oracle(n);
  yes = about.seconds <= 1;
end
end

function v = oneIfSame(v)
if all(v == v(1))
  v = v(1);
end
end
