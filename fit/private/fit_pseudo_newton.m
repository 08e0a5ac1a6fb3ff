function [x, out] = fit_pseudo_newton(obj, x, opt)
% Newton's method with a backtracking line search, for the smooth and
% convex pseudo-likelihood objective (no L1 term: opt.l1 is ignored).
% Each iteration solves H p = -g by preconditioned conjugate gradients
% on the objective's curvature products, with the preconditioner the
% curvature offers (fit_pseudo_preconditioner's mean fields; else the
% inverse of the diagonal), to a residual of min(0.3, the Newton
% decrement) of the start's in the preconditioner's measure: loose while
% far from the optimum, where a rough direction does as well, and tight
% near it, where the steps converge quadratically; and never beyond a
% largest residual of tolGrad/10, which ends the fit.  (Limited-memory
% BFGS preconditioners from the earlier iterations' directions and
% products took more products, not fewer.)  No parameter moves by more
% than 5 a step.  A step is taken once F falls by a fair share of what the
% slope promises (Armijo), or, where F changes by less than its rounding,
% once the gradient shrinks.
%
% opt: tolGrad, maxIter, onIter (state -> [stop, why]).  out: f, gradient,
% iterations, evaluations, converged, exitFlag ('tolGrad', 'maxIter',
% 'outputFcn', 'noProgress') and exitMessage.
[f, g, curv] = obj(x);
run = struct('iteration', 0, 'evaluations', 1, 'flag', '', 'message', '');
run = fit_ask_on_iter(opt, run, x, f, max(abs(g)), 0);
while isempty(run.flag)
  [stop, run.flag, run.message] = fit_stopping_test(max(abs(g)), run.iteration, opt);
  if stop
    break
  end
  p = newtonDirection(curv, g, opt.tolGrad);
  [x, f, g, curv, run, moved] = lineSearch(obj, x, f, g, p, run);
  if isempty(run.flag)
    run.iteration = run.iteration + 1;
    run = fit_ask_on_iter(opt, run, x, f, max(abs(g)), moved);
  end
end
out = struct('f', f, 'gradient', max(abs(g)), 'iterations', run.iteration, ...
             'evaluations', run.evaluations, 'converged', strcmp(run.flag, 'tolGrad'), ...
             'exitFlag', run.flag, 'exitMessage', run.message);
end

function p = newtonDirection(curv, g, tolGrad)
% The residual is asked down to min(0.3, the Newton decrement) of its
% start (superlinear steps), and never below a tenth of tolGrad.
if isfield(curv, 'preconditioner')
  precondition = curv.preconditioner(zeros(size(g)));
else
  d = max(curv.diagonal, 1e-4 * max(curv.diagonal));
  precondition = @(r) r ./ d;
end
decrement = sqrt(max(0, g' * precondition(g)));
p = fit_newton_pcg(curv.Hv, precondition, g, min(0.3, decrement), tolGrad / 10);
if ~(g' * p < 0)                    % rounding spoilt the direction
  p = -precondition(g);
end
maxMove = 5;
p = p * min(1, maxMove / max(abs(p)));
end

function [x, f, g, curv, run, moved] = lineSearch(obj, x, f, g, p, run)
slope = g' * p;
rounding = 16 * eps * max(1, abs(f));
t = 1;
for trial = 1:40
  [ft, gt, ct] = obj(x + t * p);
  run.evaluations = run.evaluations + 1;
  lower = ft <= f + 1e-4 * t * slope;
  flat = abs(ft - f) <= rounding && max(abs(gt)) < max(abs(g));
  if isfinite(ft) && (lower || flat)
    x = x + t * p;  f = ft;  g = gt;  curv = ct;
    moved = t * norm(p);
    return
  end
  t = t / 2;
end
moved = 0;
run.flag = 'noProgress';
run.message = sprintf(['no step lowers the objective (the gradient, %.3g, is at its ' ...
                       'rounding level)'], max(abs(g)));
end
