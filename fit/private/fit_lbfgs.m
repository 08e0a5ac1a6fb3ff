function [x, out] = fit_lbfgs(obj, x, opt)
% Limited-memory BFGS minimiser of obj(x) + sum(opt.l1 .* abs(x)), in the
% optimisers' contract: [f, g] = obj(x) the smooth part; opt with l1
% (scalar or numel(x)), tolGrad, maxIter, onIter (state -> [stop, why]),
% and memory (pairs kept, default 6) and maxTrials (of the line search,
% default 20); out with f, gradient, iterations, evaluations, converged,
% exitFlag ('tolGrad', 'maxIter', 'lineSearch', 'outputFcn' when onIter
% stops it) and exitMessage.
%
% Where opt.l1 has positive entries the steps are orthant-wise: the
% direction is built from the pseudo-gradient (the subgradient of least
% size), kept in the orthant the pseudo-gradient points to, and each trial
% point is projected back onto it (fit_line_search).  The line search
% backtracks until the Armijo condition holds, so every accepted step
% lowers the objective; a pair of points whose curvature s'y is not
% positive leaves the memory alone, which keeps the inverse Hessian
% estimate positive definite.  onIter gets the start (iteration 0) and
% then every iteration: the fields iteration, evaluations, f, gradient
% (largest pseudo-gradient entry), step (length of the accepted step, 0 at
% the start) and x.
opt = withDefaults(opt);
l1 = opt.l1(:) .* ones(numel(x), 1);
[f0, g] = obj(x);
evaluations = 1;
f = f0 + sum(l1 .* abs(x));
pg = fit_pseudo_gradient(x, g, l1);
S = zeros(numel(x), 0);  Y = S;  rho = zeros(1, 0);
iteration = 0;
state = struct('iteration', 0, 'evaluations', 1, 'f', f, 'gradient', max(abs(pg)), 'step', 0, 'x', x);
while true
  [stop, why] = opt.onIter(state);
  if stop
    exitFlag = 'outputFcn';  exitMessage = why;
    break
  end
  [stop, exitFlag, exitMessage] = fit_stopping_test(max(abs(pg)), iteration, opt);
  if stop
    break
  end
  d = -twoLoop(pg, S, Y, rho);
  if any(l1 > 0)
    d(d .* pg >= 0) = 0;   % stay where the pseudo-gradient points
  end
  if ~(pg' * d < 0)
    d = -pg;               % the memory has lost its way: steepest descent
    S = S(:, []);  Y = S;  rho = rho([]);
  end
  step = 1;
  if iteration == 0
    step = 1 / norm(pg);
  end
  [xNew, fNew, gNew, trials] = fit_line_search(obj, x, f, pg, d, step, l1, opt.maxTrials);
  evaluations = evaluations + trials;
  if isempty(xNew)
    exitFlag = 'lineSearch';
    exitMessage = 'the line search found no lower point (the gradient is at rounding level)';
    break
  end
  iteration = iteration + 1;
  s = xNew - x;  y = gNew - g;
  if s' * y > eps * (y' * y)
    keep = max(1, size(S, 2) - opt.memory + 2):size(S, 2);
    S = [S(:, keep), s];  Y = [Y(:, keep), y];  rho = [rho(keep), 1 / (s' * y)];
  end
  x = xNew;  f = fNew;  g = gNew;
  pg = fit_pseudo_gradient(x, g, l1);
  state = struct('iteration', iteration, 'evaluations', evaluations, 'f', f, ...
                 'gradient', max(abs(pg)), 'step', norm(s), 'x', x);
end
out = struct('f', f, 'gradient', max(abs(pg)), 'iterations', iteration, ...
             'evaluations', evaluations, 'converged', strcmp(exitFlag, 'tolGrad'), ...
             'exitFlag', exitFlag, 'exitMessage', exitMessage);
end

function opt = withDefaults(opt)
defaults = struct('memory', 6, 'maxTrials', 20);
for name = fieldnames(defaults).'
  if ~isfield(opt, name{1})
    opt.(name{1}) = defaults.(name{1});
  end
end
end

function r = twoLoop(q, S, Y, rho)
% The inverse Hessian estimate applied to q (the two-loop recursion).
k = numel(rho);
a = zeros(1, k);
for i = k:-1:1
  a(i) = rho(i) * (S(:, i)' * q);
  q = q - a(i) * Y(:, i);
end
if k > 0
  q = q * ((S(:, k)' * Y(:, k)) / (Y(:, k)' * Y(:, k)));
end
for i = 1:k
  q = q + S(:, i) * (a(i) - rho(i) * (Y(:, i)' * q));
end
r = q;
end
