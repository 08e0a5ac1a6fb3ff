## Tests of fitising: closed forms, the optimality conditions of every
## objective it minimises, the result's fields against enumeration, the
## data that have no finite optimum, and its errors.

%!function X = rows_of (counts, states)
%!  X = repelem (states, counts, 1);
%!endfunction

%!function [C, m] = moments (X, w)
%!  w = w(:) / sum (w);
%!  C = X' * (w .* X);  m = X' * w;
%!endfunction

## The negative mean log pseudo-likelihood, spin by spin, as its definition
## reads (no shared products), for finite differences.
%!function f = pseudo_objective (X, W, b)
%!  f = 0;
%!  for j = 1:columns (X)
%!    h = X(:, [1:j-1, j+1:end]) * W([1:j-1, j+1:end], j) + b(j);
%!    f -= mean (log ((1 + X(:, j) .* tanh (h)) / 2));
%!  endfor
%!endfunction

%!shared W5, b5, X5
%! randn ("state", 7);
%! W5 = randn (5) / 3;  W5 = (W5 + W5') / 2;  W5(1:6:end) = 0;  b5 = randn (5, 1) / 3;
%! X5 = planted_states (W5, b5, 3000, 1);

## n = 2 from its four state counts: W = log(N++ N-- / (N+- N-+))/4 and
## b likewise, in both codings and by weights in place of repeated rows.
%!test
%! N = [7 3 2 5];                       # (+,+), (+,-), (-,+), (-,-)
%! pm = [1 1; 1 -1; -1 1; -1 -1];
%! W = log (N(1) * N(4) / (N(2) * N(3))) / 4;
%! b = [log(N(1) * N(2) / (N(3) * N(4))); log(N(1) * N(3) / (N(2) * N(4)))] / 4;
%! runs = {rows_of(N, pm), {};  rows_of(N, (pm + 1) / 2), {};  rows_of(N, pm > 0), {};
%!         pm, {"Weights", N}};
%! for i = 1:rows (runs)
%!   fit = fitising (runs{i, 1}, runs{i, 2}{:}, "TolGrad", 1e-12);
%!   assert (fit.converged);
%!   assert (fit.W, [0 W; W 0], 1e-9);
%!   assert (fit.b, b, 1e-9);
%!   assert (fit.loglik, N * log (N' / sum (N)) / sum (N), 1e-12);
%! endfor
%! assert ({fitising(runs{2, 1}).coding, fitising(runs{1, 1}).coding}, {"01", "pm1"});

## The independent model: pair means the products of the means give W = 0,
## b = atanh(mean), from moments in either coding.
%!test
%! m = [0.3; -0.5; 0.1; 0.8];
%! p = (1 + m) / 2;
%! cases = {struct("mean", m, "pair", m * m', "count", 100), "pm1"
%!          struct("mean", p, "pair", p * p', "count", 100), "01"};
%! for i = 1:rows (cases)
%!   fit = fitising (cases{i, 1}, "Coding", cases{i, 2}, "Method", "exact", "TolGrad", 1e-12);
%!   assert (fit.W, zeros (4), 1e-9);
%!   assert (fit.b, atanh (m), 1e-9);
%! endfor

## Exact fits match the data's moments within 1e-8 (vorlane below 8 spins,
## isingexact from 8 on), also with a mask, whose other pairs stay 0;
## W01, b01, logZ01 give the same distribution over 0/1 states.
%!test
%! randn ("state", 3);
%! W = randn (9) / 4;  W = (W + W') / 2;  W(1:10:end) = 0;  b = randn (9, 1) / 4;
%! mask = rand (9) < 0.5;
%! cases = {X5, {};  planted_states(W, b, 4000, 2), {};  planted_states(W, b, 4000, 3), {"Mask", mask}};
%! for i = 1:rows (cases)
%!   X = cases{i, 1};  n = columns (X);
%!   fit = fitising (X, "Method", "exact", cases{i, 2}{:});
%!   [C, m] = moments (X, ones (rows (X), 1));
%!   [~, DW, Db] = vorlane (fit.W, fit.b);
%!   fitted = triu (true (n), 1);
%!   if ! isempty (cases{i, 2})
%!     fitted &= mask | mask';
%!     assert (all (fit.W(! (fitted | fitted')) == 0));
%!   endif
%!   assert (max (abs (2 * DW(fitted) - C(fitted))) <= 1e-8);
%!   assert (max (abs (Db - m)) <= 1e-8);
%!   assert (fit.converged && fit.gradient <= 1e-8);
%! endfor
%! [logZ, t] = vorlane (fit.W, fit.b);
%! x = dec2bin (0:2^n - 1, n) - "0";
%! assert (fit.logZ, logZ, 1e-12);
%! assert (sum ((x * fit.W01) .* x, 2) / 2 + x * fit.b01 - fit.logZ01, log (t'), 1e-10);

## The pseudo-likelihood fit has a zero gradient of its own objective
## (central differences of its definition), which it reports.
%!test
%! fit = fitising (X5, "Method", "pseudo");
%! assert (fit.objective, pseudo_objective (X5, fit.W, fit.b), 1e-12);
%! h = 1e-5;  g = zeros (15, 1);  k = 0;
%! for j = 1:5
%!   for l = [(j + 1):5, 0]
%!     W = fit.W;  b = fit.b;  E = zeros (5);  e = zeros (5, 1);
%!     if l > 0, E(j, l) = h;  E(l, j) = h;  else, e(j) = h;  endif
%!     g(++k) = (pseudo_objective (X5, W + E, b + e) - pseudo_objective (X5, W - E, b - e)) / (2 * h);
%!   endfor
%! endfor
%! assert (max (abs (g)) <= 1e-7);

## Regularised fits satisfy their optimality conditions: L2 on W (and b),
## and L1, whose couplings at zero have gradients within the weight (and
## which count as free parameters only where nonzero).

%!test
%! cases = {"exact", {"L2", 0.1};  "exact", {"L2", [0.05 0.2]};  "exact", {"L1", 0.03};
%!          "exact", {"L1", 0.01, "L2", 0.1}};
%! zeroed = [false false true false];   # couplings the L1 term sets to 0
%! [C, m] = moments (X5, ones (rows (X5), 1));
%! up = triu (true (5), 1);
%! for i = 1:rows (cases)
%!   opts = struct (cases{i, 2}{:});
%!   lambda = [0 0 0];
%!   if isfield (opts, "L2"), lambda(1:2) = opts.L2 .* [1 1];  lambda(2) *= numel (opts.L2) > 1;  endif
%!   if isfield (opts, "L1"), lambda(3) = opts.L1;  endif
%!   fit = fitising (X5, "Method", cases{i, 1}, cases{i, 2}{:});
%!   [~, DW, Db] = vorlane (fit.W, fit.b);
%!   gW = 2 * DW(up) - C(up) + lambda(1) * fit.W(up);
%!   gb = Db - m + lambda(2) * fit.b;
%!   w = fit.W(up);
%!   assert (max (abs (gb)) <= 1e-8, "%d", i);
%!   assert (max (abs (gW(w != 0) + lambda(3) * sign (w(w != 0)))) <= 1e-8, "%d", i);
%!   assert (all (abs (gW(w == 0)) <= lambda(3) + 1e-8), "%d", i);
%!   assert (any (w == 0) >= zeroed(i), "%d", i);
%!   free = numel (w);
%!   if (lambda(3) > 0)
%!     free = nnz (w);
%!   endif
%!   assert (fit.freeParameters, 5 + free);
%! endfor

## Weights equal repeated rows; testLoglik is the direct mean of the test
## states' log probabilities; Init at an optimum stops at once.
%!test
%! w = 1 + mod (0:199, 3)';
%! X = X5(1:200, :);
%! a = fitising (X, "Weights", w, "Test", X5(201:300, :), "TolGrad", 1e-12);
%! b = fitising (repelem (X, w, 1), "TolGrad", 1e-12);
%! assert (a.W, b.W, 1e-9);  assert (a.b, b.b, 1e-9);  assert (a.loglik, b.loglik, 1e-12);
%! [~, t] = vorlane (a.W, a.b);
%! index = (X5(201:300, :) > 0) * 2.^(4:-1:0)' + 1;
%! assert (a.testLoglik, mean (log (t(index))), 1e-12);
%! assert (fitising (X5(201:300, :) > 0, "Init", a, "Test", X5(201:300, :) > 0).testLoglik > -Inf);
%! again = fitising (X, "Weights", w, "Init", a);
%! assert (again.iterations, 0);

## Display, OutputFcn and the history: one line and one entry per
## iteration; OutputFcn is called as MATLAB's solvers call it, 'init',
## then 'iter' for every iteration, then 'done', with x the parameters
## and the model in optimValues; its true stops the fit, not converged.
%!function stop = record (x, values, state, stopAt)
%!  global calls
%!  calls(end + 1) = struct ("state", state, "x", x, "values", values);
%!  stop = values.iteration >= stopAt;
%!endfunction

%!test
%! global calls
%! out = evalc ("fit = fitising (X5, 'display', 'ITER');");
%! assert (numel (regexp (out, '\n\s+\d+\s+\d+\s+[\d.]+\s')), fit.iterations);
%! assert (numel (fit.history.objective), fit.iterations);
%! assert (all (diff (fit.history.objective) <= 1e-15));
%! for method = {"exact", "pseudo+gibbs"}
%!   calls = struct ("state", {}, "x", {}, "values", {});
%!   fit = fitising (X5, "Method", method{1}, "OutputFcn", @(x, v, s) record (x, v, s, Inf), "MaxIter", 40);
%!   assert ({calls.state}, [{"init"}, repmat({"iter"}, 1, fit.iterations), {"done"}]);
%!   v = [calls.values];
%!   assert ([v.iteration], [0:fit.iterations, fit.iterations]);
%!   assert (fieldnames (v)', {"iteration", "funccount", "fval", "gradient", "stepsize", "method", "firstorderopt", "W", "b"});
%!   assert ([v.gradient], [v.firstorderopt]);
%!   assert (v(end).W, fit.W);  assert (v(end).b, fit.b);  assert (calls(end).x, [fit.W(triu (true (5), 1)); fit.b]);
%!   assert ({v(end).fval, v(end).funccount, v(end).method}, {fit.objective, fit.evaluations, fit.method});
%!   [W, b] = deal (v(3).W, v(3).b);
%!   assert (calls(3).x, [W(triu (true (5), 1)); b]);
%! endfor
%! assert (v(2).method, "pseudo");  assert (v(end - 1).method, "gibbs");
%! stop = fitising (X5, "OutputFcn", @(x, v, s) record (x, v, s, 3));
%! assert ({stop.iterations, stop.converged, stop.exitFlag, stop.exitMessage}, {3, false, "outputFcn", "stopped by OutputFcn"});
%! stop = fitising (X5, "OutputFcn", @(x, v, s) record (x, v, s, 0));
%! assert ({stop.iterations, stop.exitFlag, stop.W}, {0, "outputFcn", zeros(5)});

## Options as a struct: fit.options holds every option as the fit ran it
## (the method run, the coding read, TolGrad and MaxIter), so that it
## repeats the fit; later pairs override it; fitising ('defaults') gives
## the defaults; names in any case; exitFlag agrees with converged.
%!test
%! fit = fitising (X5 > 0, "l2", 0.1, "MAXITER", 500);
%! assert ({fit.options.Method, fit.options.Coding, fit.options.TolGrad, fit.options.MaxIter}, {"exact", "01", 1e-8, 500});
%! again = fitising (X5 > 0, fit.options);
%! assert (same_bits (again.W, fit.W) && same_bits (again.b, fit.b));
%! other = fitising (X5 > 0, fit.options, "L2", 0.2);
%! assert (other.options.L2, 0.2);  assert (! isequal (other.W, fit.W));
%! defaults = fitising ("defaults");
%! assert ({defaults.Method, defaults.L2, defaults.TolGrad, defaults.Chains}, {"auto", 0, [], 1000});
%! assert (fieldnames (defaults), fieldnames (fit.options));
%! assert (fitising ("defaults", "method", "PSEUDO").Method, "pseudo");
%! assert (same_bits (fitising (X5, defaults).W, fitising (X5).W));
%! g = fitising (X5, "Method", "pseudo+gibbs", "MaxIter", [100 3], "Seed", 1);
%! assert ({g.options.TolGrad, g.options.MaxIter}, {[1e-8, 3 / sqrt(1000)], [100 3]});
%! assert (g.converged, strcmp (g.exitFlag, "tolGrad"));
%! short = fitising (X5, "MaxIter", 4);
%! assert ({short.converged, short.exitFlag, short.exitMessage}, {false, "maxIter", "MaxIter (4) reached"});
%! assert ({fit.converged, fit.exitFlag}, {true, "tolGrad"});

## Data with no finite optimum: the warning names the first entries
## concerned and 'L2', and the fit stops early, not converged, with its
## parameters bounded; with the penalty it names, the fit converges (a
## constant spin needs its bias held alone: its couplings stay finite).
%!test
%! X = X5(1:400, :);
%! up = X;  up(:, 3) = 1;                         # spin 3 always +1
%! apart = X > 0;  apart(apart(:, 1), 2) = false; # spins 1, 2 never active together
%! m = [0.2; 1; 0];
%! cases = {up, {}, "spin 3 is always +1", [0.1 0.1]
%!          apart, {}, "pair (1, 2) never takes (+1, +1)", 0.1
%!          struct("mean", m, "pair", m * m' + diag (1 - m.^2), "count", 50), {"Method", "exact"}, "spin 2 is always +1", [0.1 0.1]
%!          up, {"Method", "pseudo"}, "spin 3 is always +1", [0.1 0.1]
%!          up, {}, "spin 3 is always +1", [0 0.1]
%!          up, {"Method", "pseudo"}, "spin 3 is always +1", [0 0.1]};
%! state = warning ();
%! warning ("on", "quiet");
%! unwind_protect
%!   for i = 1:rows (cases)
%!     [data, opts, named, penalty] = cases{i, :};
%!     lastwarn ("", "");
%!     fit = fitising (data, opts{:});
%!     [msg, id] = lastwarn ();
%!     assert (id, "isingmex:fitising:noFiniteOptimum");
%!     assert (! isempty (strfind (msg, named)) && ! isempty (strfind (msg, "'L2'")), msg);
%!     assert (! fit.converged && fit.iterations < 1000, "%d", i);
%!     assert (max (abs ([fit.W(:); fit.b])) < 30, "%d", i);
%!     lastwarn ("", "");
%!     fit = fitising (data, opts{:}, "L2", penalty);
%!     assert (lastwarn (), "");
%!     assert (fit.converged, "%d", i);
%!   endfor
%! unwind_protect_cleanup
%!   warning (state);
%! end_unwind_protect

## Moments of no distribution: three spins whose pair means are all -0.5
## (found before the fit, with or without a penalty), four whose means and
## pair means are all -0.25 (every triple possible, the whole not: found
## when the log-likelihood passes 0), a pair frequency below 0 and a mean
## beyond 1.  Each warns, ends 'impossibleMoments', not converged, with
## loglik NaN.  The exact moments of random distributions, on the
## boundary too, are never taken for such.
%!test
%! C3 = 1.5 * eye (3) - 0.5;  C4 = 1.25 * eye (4) - 0.25;
%! cases = {struct("mean", zeros (3, 1), "pair", C3, "count", 100), {}, "spins (1, 2, 3)"
%!          struct("mean", zeros (3, 1), "pair", C3, "count", 100), {"L2", 0.01}, "spins (1, 2, 3)"
%!          struct("mean", -0.25 * ones (4, 1), "pair", C4, "count", 100), {}, "log-likelihood passed 0"
%!          struct("mean", [0.5; 0.5], "pair", [1 -0.2; -0.2 1], "count", 100), {}, "pair (1, 2) takes (-1, -1)"
%!          struct("mean", [1.5; 0], "pair", eye (2), "count", 100), {"L2", 0.1}, "spin 1 has the mean 1.5"};
%! state = warning ();
%! warning ("off", "isingmex:fitising:noFiniteOptimum");
%! warning ("on", "quiet");
%! unwind_protect
%!   for i = 1:rows (cases)
%!     [stats, opts, named] = cases{i, :};
%!     lastwarn ("", "");
%!     fit = fitising (stats, "Method", "exact", opts{:});
%!     [msg, id] = lastwarn ();
%!     assert (strcmp (id, "isingmex:fitising:impossibleMoments"), "case %d: %s", i, id);
%!     assert (! isempty (strfind (msg, named)), msg);
%!     assert (strcmp (fit.exitFlag, "impossibleMoments"), "case %d: %s", i, fit.exitFlag);
%!     assert (! fit.converged && isnan (fit.loglik) && fit.iterations < 100, "%d", i);
%!   endfor
%!   rand ("seed", 3);
%!   S = 2 * (dec2bin (0:31) - "0") - 1;
%!   for t = 0:4:24
%!     p = rand (32, 1) .^ 6;  p(1:t) = 0;  p = p / sum (p);
%!     lastwarn ("", "");
%!     fit = fitising (struct ("mean", S' * p, "pair", S' * (p .* S), "count", 1e3), "L2", [0.01 0.01]);
%!     assert (lastwarn (), "");
%!     assert (! strcmp (fit.exitFlag, "impossibleMoments") && fit.loglik < 0);
%!   endfor
%! unwind_protect_cleanup
%!   warning (state);
%! end_unwind_protect

## Small faults: 0/1 frequencies as stats are read as such from their
## diagonal, pairs symmetric to rounding are accepted; the Mask messages
## name the size and the class; fewer states than spins warn before any
## work; Gibbs learning with MaxIter 0 returns its start.
%!test
%! p = (1 + X5) / 2;
%! freq = struct ("mean", mean (p)', "pair", p' * p / rows (p), "count", rows (p));
%! read = fitising (freq);
%! told = fitising (freq, "Coding", "01");
%! assert ({read.coding, read.W, read.b}, {"01", told.W, told.b});
%! pm = struct ("mean", mean (X5)', "pair", X5' * X5 / rows (X5), "count", rows (X5));
%! off = pm;  off.pair(1, 2) *= 1 + 1e-13;
%! assert (fitising (off).W, fitising (pm).W, 1e-9);
%! assert (read.W, fitising (pm).W, 1e-9);
%! messages = {"fitising (X5, 'Mask', true (3))", "must be a logical matrix, 5 x 5"
%!             "fitising (X5, 'Mask', ones (5))", "logical(Mask) of a numeric one"};
%! for i = 1:rows (messages)
%!   try
%!     eval ([messages{i, 1} ";"]);
%!   catch err
%!     assert (! isempty (strfind (err.message, messages{i, 2})), err.message);
%!   end_try_catch
%! endfor
%! state = warning ();
%! unwind_protect
%!   warning ("error", "isingmex:fitising:fewStates");
%!   for data = {X5(1:3, :), struct("mean", pm.mean, "pair", pm.pair, "count", 4)}
%!     try
%!       fitising (data{1});
%!       error ("no warning");
%!     catch err
%!       assert (err.identifier, "isingmex:fitising:fewStates", err.message);
%!     end_try_catch
%!   endfor
%! unwind_protect_cleanup
%!   warning (state);
%! end_unwind_protect
%! start = struct ("W", W5, "b", b5);
%! if exist ("isingsample", "file") == 3
%!   still = fitising (X5, "Method", "gibbs", "MaxIter", 0, "Init", start);
%!   assert ({still.W, still.b, still.iterations, still.exitFlag, still.converged}, {W5, b5, 0, "maxIter", false});
%! endif

## 'LogZ' or 'StandardErrors' asked for beyond the enumeration's reach:
## a warning that names what comes back NaN, and the fit itself.
%!test
%! rand ("seed", 15);
%! cases = {37, "StandardErrors", "standard errors", @(f) all (isnan (f.standardErrors.b))
%!          41, "LogZ", "logZ", @(f) isnan (f.logZ) && isnan (f.loglik)};
%! state = warning ();
%! warning ("error", "isingmex:fitising:beyondExact");
%! unwind_protect
%!   for i = 1:rows (cases)
%!     [n, option, named, unset] = cases{i, :};
%!     X = double (rand (3000, n) < 0.05);
%!     try
%!       fitising (X, "Method", "pseudo", "L2", 0.01, option, true);
%!       error ("no warning");
%!     catch err
%!       assert (err.identifier, "isingmex:fitising:beyondExact", err.message);
%!       assert (! isempty (strfind (err.message, named)), err.message);
%!     end_try_catch
%!     warning ("off", "isingmex:fitising:beyondExact");
%!     fit = fitising (X, "Method", "pseudo", "L2", 0.01, option, true);
%!     assert (fit.converged && unset (fit));
%!     warning ("error", "isingmex:fitising:beyondExact");
%!   endfor
%! unwind_protect_cleanup
%!   warning (state);
%! end_unwind_protect

## A Gibbs seed fixes a stream for every step of a fit, whatever its size
## below 2^53: step t's seed is Seed * 1000003 + t mod 2^53, exactly
## (checked in 64-bit integers where the product fits them).
%!test
%! here = pwd ();
%! cd (fullfile (fileparts (which ("fitising")), "private"));
%! unwind_protect
%!   for seed = [0, 8, 1.7e12, 1.8e13, 2^53 - 1]
%!     steps = cellfun (@(c) c{2}, arrayfun (@(t) fit_gibbs_seed (seed, t), 0:1000, "UniformOutput", false));
%!     assert (numel (unique (steps)), 1001);
%!     assert (all (steps == round (steps) & steps >= 0 & steps < 2^53));
%!     if seed < 1.8e13
%!       exact = mod (uint64 (seed) * uint64 (1000003) + uint64 (0:1000), uint64 (2)^53);
%!       assert (uint64 (steps), exact);
%!     endif
%!   endfor
%!   assert (isempty (fit_gibbs_seed ([], 3)));
%! unwind_protect_cleanup
%!   cd (here);
%! end_unwind_protect

## Bad input: each error's identifier.
%!test
%! s = struct ("mean", [0; 0], "pair", eye (2), "count", 10);
%! cases = {
%!   "fitising ([1 0; -1 1])",                       "notACoding"
%!   "fitising ([1 2; 1 1])",                        "notACoding"
%!   "fitising ([0 1; 1 1], 'Coding', 'pm1')",       "notACoding"
%!   "fitising ([1 NaN; -1 1])",                     "notACoding"
%!   "fitising ([0 Inf; 1 0])",                      "notACoding"
%!   "fitising ({1})",                               "notStates"
%!   "fitising ([1 -1; -1 1], 'Weights', [1 NaN])",  "badWeights"
%!   "fitising ([1 -1; -1 1], 'Weights', [1 Inf])",  "badWeights"
%!   "fitising ([1 -1; -1 1], 'Weights', [1e308 1e308])",  "badWeights"
%!   "fitising ([1 -1; -1 1], 'Weights', [1 2 3])",  "badWeights"
%!   "fitising ([1 -1; -1 1], 'Weights', [1 -1])",   "badWeights"
%!   "fitising ([1 -1; -1 1], 'Weights', [0 0])",    "badWeights"
%!   "fitising (rmfield (s, 'count'))",              "statsFields"
%!   "fitising (setfield (s, 'pair', [1 0.2; 0 1]))", "statsNotSymmetric"
%!   "fitising (setfield (s, 'pair', [1 0.2; 0.2 + 1e-10 1]))", "statsNotSymmetric"
%!   "fitising (setfield (s, 'pair', [0.5 0; 0 1]))", "statsCoding"
%!   "fitising (struct ('mean', [0.2; 0.4], 'pair', [0.2 0.1; 0.1 0.5], 'count', 9))", "statsCoding"
%!   "fitising (setfield (s, 'count', -1))",         "statsValues"
%!   "fitising (setfield (s, 'mean', [NaN; 0]))",    "statsValues"
%!   "fitising (setfield (s, 'pair', [1 Inf; Inf 1]))", "statsValues"
%!   "fitising (s, 'Method', 'pseudo')",             "pseudoNeedsStates"
%!   "fitising (s, 'Weights', 1)",                   "weightsWithStats"
%!   "fitising ([1 -1], 'Tolerance', 1)",            "unknownOption"
%!   "fitising ([1 -1], 'L2')",                      "optionPairs"
%!   "fitising ([1 -1], struct ('L2', {1, 2}))",     "optionPairs"
%!   "fitising ([1 -1], struct ('Tolerance', 1))",   "unknownOption"
%!   "fitising ([1 -1], struct ('L2', -1))",         "badValue"
%!   "fitising ([1 -1], 'L2', 1, struct ('L1', 1))", "optionPairs"
%!   "fitising ([1 -1], 3, 1)",                      "optionPairs"
%!   "fitising ([1 -1], 'L2', -1)",                  "badValue"
%!   "fitising ([1 -1], 'MaxIter', 2.5)",            "badValue"
%!   "fitising ([1 -1], 'Method', 'newton')",        "badValue"
%!   "fitising ([1 -1], 'Method', 'pseudo+newton')", "badValue"
%!   "fitising ([1 -1], 'Method', 'auto+gibbs')",    "badValue"
%!   "fitising ([1 -1], 'Method', 2)",               "badValue"
%!   "fitising ([1 -1], 'TolGrad', [1 2])",          "badValue"
%!   "fitising (s, 'Method', 'exact+pseudo')",       "pseudoNeedsStates"
%!   "fitising ([1 -1], 'Mask', true (3))",          "badValue"
%!   "fitising ([1 -1], 'Init', struct ('W', 1))",   "badValue"
%!   "fitising ([1 -1], 'Init', struct ('W', [0 1i; 1i 0], 'b', [0; 0]))", "badValue"
%!   "fitising ([1 -1], 'StepSize', 0)",             "badValue"
%!   "fitising ([1 -1], 'Seed', 2^53)",              "badValue"
%!   "fitising ([1 -1], 'L2', {1})",                 "badValue"
%!   "fitising ([1 -1], 'Test', sparse ([1 -1]))",   "badValue"
%!   "fitising ([1 -1], 'Mask', [0 1; 1 0])",        "badValue"
%!   "fitising ([1 -1], 'Test', [1 -1 1])",          "badTest"
%!   "fitising ([1 -1], 'Test', [0 1])",             "badTest"
%!   "fitising ([1 -1], 'Test', [1 NaN])",           "badTest"
%!   "fitising (ones (2, 41), 'Method', 'exact')",   "tooManyForExact"
%!   "fitising (false (2, 2e5))",                    "fitTooLarge"
%!   "fitising (struct ('mean', zeros (2e5, 1)))",   "fitTooLarge"
%!   "fitising ()",                                  "usage"
%! };
%! for i = 1:rows (cases)
%!   try
%!     eval ([cases{i, 1} ";"]);
%!     error ("no error from %s", cases{i, 1});
%!   catch err
%!     assert (err.identifier, ["isingmex:fitising:" cases{i, 2}], cases{i, 1});
%!     assert (strncmp (err.message, "fitising: ", 10), cases{i, 1});
%!   end_try_catch
%! endfor

## The README's table of fitising's messages is its table (fit_messages,
## private to it), row for row, and the help names every mnemonic.
%!test
%! here = pwd ();
%! cd (fullfile (fileparts (which ("fitising")), "private"));
%! unwind_protect
%!   listed = fit_messages ();
%! unwind_protect_cleanup
%!   cd (here);
%! end_unwind_protect
%! readme = fileread (fullfile (source_root (), "README.md"));
%! section = regexp (readme, '### fitising''s messages\n(.*?)\n#', "tokens", "once"){1};
%! found = regexp (section, '\n\| `(\w+)` \| `([^`]*)` \|', "tokens");
%! shown = vertcat (found{:});
%! assert (shown, listed(:, [1 3]));
%! assert (listed(:, 2), strcat ("isingmex:fitising:", listed(:, 1)));
%! text = help ("fitising");
%! for i = 1:rows (listed)
%!   assert (! isempty (strfind (text, listed{i, 1})), listed{i, 1});
%! endfor
