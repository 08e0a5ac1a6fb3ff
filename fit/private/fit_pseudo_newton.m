function [x, out] = fit_pseudo_newton(obj, x, opt)
% Newton's method with a backtracking line search, for the smooth and
% convex pseudo-likelihood objective plus sum(opt.l1 .* abs(x)).
% Each iteration solves H p = -g by preconditioned conjugate gradients
% on the objective's curvature products, with the preconditioner the
% curvature offers (fit_pseudo_preconditioner's mean fields), to a
% residual of min(0.3, the Newton decrement) of the start's in the
% preconditioner's measure: loose while
% far from the optimum, where a rough direction does as well, and tight
% near it, where the steps converge quadratically; and never beyond a
% largest residual of tolGrad/10, which ends the fit.  (Limited-memory
% BFGS preconditioners from the earlier iterations' directions and
% products took more products, not fewer.)  No parameter moves by more
% than 5 a step.  A step is taken once F falls by a fair share of what the
% slope promises (Armijo) and by more than its rounding, or, where F
% changes by less than its rounding, once the gradient shrinks by a tenth
% (steps taken on less, on data with no finite optimum and a TolGrad below
% what F's rounding allows, went on for hundreds of iterations of 1e-14
% each).
% With L1 the steps are orthant-wise, as in fit_newton and fit_lbfgs: the
% Newton system is solved over the parameters not held at zero by their
% L1 term, with the least subgradient in place of the gradient; entries at
% zero move only the way that subgradient points, and every trial is
% projected back onto the orthant (entries that cross zero stop there).
%
% opt: tolGrad, maxIter, onIter (state -> [stop, why]).  out: f, gradient,
% iterations, evaluations, converged, exitFlag ('tolGrad', 'maxIter',
% 'outputFcn', 'noProgress') and exitMessage.
l1 = opt.l1(:) .* ones(numel(x), 1);
[f, g, curv] = obj(x);
at = struct('x', x, 'f', f + sum(l1 .* abs(x)), 'g', g, 'curv', curv);
at.pg = fit_pseudo_gradient(x, g, l1);
run = struct('iteration', 0, 'evaluations', 1, 'flag', '', 'message', '', 'step', 1);
run = fit_ask_on_iter(opt, run, x, at.f, max(abs(at.pg)), 0);
while isempty(run.flag)
  [stop, run.flag, run.message] = fit_stopping_test(max(abs(at.pg)), run.iteration, opt);
  if stop
    break
  end
  p = newtonDirection(at, l1, opt.tolGrad);
  [at, run, moved] = lineSearch(obj, at, p, l1, run);
  if isempty(run.flag)
    run.iteration = run.iteration + 1;
    run = fit_ask_on_iter(opt, run, at.x, at.f, max(abs(at.pg)), moved);
  end
end
x = at.x;
out = fit_outcome(at, run);
end

function p = newtonDirection(at, l1, tolGrad)
% The residual is asked down to min(0.3, the Newton decrement) of its
% start (superlinear steps), and never below a tenth of tolGrad.  With
% L1, over the free parameters only (the preconditioner restricted to
% them); entries at zero whose step would go the way their subgradient
% points are then held at zero too and the system solved again: zeroing
% them in the first solution instead spoilt the rest of it (spike-like
% data, L1 1e-4: 907 evaluations against 9).
curv = at.curv;
solve = curv.preconditioner(zeros(size(at.g)));
free = at.x ~= 0 | l1 == 0 | abs(at.g) > l1;
decrement = sqrt(max(0, at.pg' * (free .* solve(free .* at.pg))));
forcing = min(0.3, decrement);
p = restrictedNewton(curv.Hv, solve, at.pg, free, forcing, tolGrad);
if any(wrongWay(p, at, l1))
  p = restrictedNewton(curv.Hv, solve, at.pg, free & ~wrongWay(p, at, l1), forcing, tolGrad);
  p(wrongWay(p, at, l1)) = 0;
end
if ~(at.pg' * p < 0)                % rounding, or the orthant, spoilt it
  p = -(free .* solve(free .* at.pg));
  p(wrongWay(p, at, l1)) = 0;
end
maxMove = 5;
p = p * min(1, maxMove / max(abs(p)));
end

function wrong = wrongWay(p, at, l1)
% Entries at zero, held there by L1, that p moves the way their
% subgradient points (uphill).
wrong = at.x == 0 & l1 > 0 & p .* at.pg > 0;
end

function p = restrictedNewton(Hv, solve, pg, free, forcing, tolGrad)
% Preconditioned conjugate gradients over the free parameters.
if all(free)
  p = fit_newton_pcg(Hv, solve, pg, forcing, tolGrad / 10);
  return
end
times = @(v) free .* Hv(free .* v);
precondition = @(r) free .* solve(free .* r);
p = fit_newton_pcg(times, precondition, free .* pg, forcing, tolGrad / 10);
end

function [at, run, moved] = lineSearch(obj, at, p, l1, run)
% Halves of the step, each projected onto the orthant, from the whole
% step or four times the last one taken, if less: where the steps stay
% short (spike-like data with L1: an eighth to a hundredth), trials from
% the whole step each time took four times the evaluations.  (Cutting the
% step where its first entry reaches zero, as fit_newton does, made the
% 60-spin fit at L1 1e-2 take 199 evaluations instead of 12.)
orthant = sign(at.x);
orthant(at.x == 0) = -sign(at.pg(at.x == 0));
rounding = 16 * eps * max(1, abs(at.f));
t = min(1, 4 * run.step);
for trial = 1:40
  x = at.x + t * p;
  x(l1 > 0 & sign(x) ~= orthant) = 0;
  [ft, gt, ct] = obj(x);
  run.evaluations = run.evaluations + 1;
  ft = ft + sum(l1 .* abs(x));
  pgt = fit_pseudo_gradient(x, gt, l1);
  lower = ft <= at.f + 1e-4 * (at.pg' * (x - at.x)) && at.f - ft > rounding;
  flat = abs(ft - at.f) <= rounding && max(abs(pgt)) < 0.9 * max(abs(at.pg));
  if isfinite(ft) && (lower || flat)
    moved = norm(x - at.x);
    run.step = t;
    at = struct('x', x, 'f', ft, 'g', gt, 'curv', ct, 'pg', pgt);
    return
  end
  t = t / 2;
end
moved = 0;
run.flag = 'noProgress';
run.message = sprintf(['no step lowers the objective (the gradient, %.3g, is at its ' ...
                       'rounding level)'], max(abs(at.pg)));
end
