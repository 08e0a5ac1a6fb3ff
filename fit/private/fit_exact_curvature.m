function curvature = fit_exact_curvature(n, pairs)
% The exact objective's curvature without its penalty, a handle of the
% model and its moments (W, b, DW, Db as the exact plug-ins give them) to
% the third output of the objective contract.  It is the Fisher matrix:
% exactly (fit_exact_fisher, one enumeration of the 2^n states, from
% isinginfo_exact) where that is expected (isinginfo_seconds, on the CPUs
% the process may use) to cost at most twice the closure, else the closure
% (fit_fisher_closure) from the moments the gradient already has.  The
% exact matrix makes Newton's steps converge quadratically, in 1.1 to 2
% times fewer evaluations than the closure's linear rate: it won at 1.4
% times the closure's cost and lost at 4 times (bench/fitising_curvature.m,
% doc/benchmarks-fitising.md).
%
% Where the closure is used and the exact matrix is within reach (one
% enumeration expected to take at most exactWhenStalled seconds), the
% closure's struct also holds `exactly`, a handle that gives the exact
% matrix at the same point: the minimiser turns to it when the closure's
% steps stall, as on dense data, where its error leaves Newton's steps
% crawling for thousands of iterations.
P = numel(pairs) + n;
haveExact = exist('isinginfo_exact', 'file') == 3 && n <= 36;
if haveExact && isinginfo_seconds(n, true) <= 2 * closureSeconds(P)
  curvature = @(W, b, DW, Db) exactCurvature(W, b, pairs);
elseif haveExact && isinginfo_seconds(n, true) <= exactWhenStalled()
  curvature = @(W, b, DW, Db) setfield(closure(DW, Db, pairs, n), 'exactly', ...
                                       @() exactCurvature(W, b, pairs));
else
  curvature = @(W, b, DW, Db) closure(DW, Db, pairs, n);
end
end

function seconds = exactWhenStalled()
% A fit whose closure stalls takes up to MaxIter evaluations; ten exact
% matrices of at most this long each take less on any n where a
% derivative call takes over a tenth of a second.
seconds = 10;
end

function curv = exactCurvature(W, b, pairs)
curv = struct('H', fit_exact_fisher(W, b, pairs), 'exact', true);
end

function curv = closure(DW, Db, pairs, n)
curv = struct('H', fit_fisher_closure(Db, 2 * DW + eye(n), pairs), 'exact', false);
end

function seconds = closureSeconds(P)
% The closure builds a few dozen P x P arrays in the interpreter, on one
% CPU: 1.4 ms at P = 136 (n = 16), 2.5 ms at P = 210 (n = 20), 5.2 ms at
% P = 300 (n = 24), measured by bench/fitising_curvature.m.
seconds = 6e-8 * P^2;
end
