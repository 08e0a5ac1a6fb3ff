function [x, out] = fit_lbfgs(fun, x, opt)
% Limited-memory BFGS minimiser of fun(x) + sum(opt.l1 .* abs(x)).
%
% fun returns the smooth part's value and gradient.  Where opt.l1 has
% positive entries the steps are orthant-wise: the direction is built from
% the pseudo-gradient (the subgradient of least size), kept in the orthant
% the pseudo-gradient points to, and each trial point is projected back
% onto it.  The line search backtracks until the Armijo condition holds,
% so every accepted step lowers the objective; a pair of points whose
% curvature s'y is not positive leaves the memory alone, which keeps the
% inverse Hessian estimate positive definite.
%
% opt: l1 (scalar or numel(x)), tolGrad, maxIter, memory, maxTrials, and
% onIter(state) -> stop, called after every iteration with the fields
% iteration, evaluations, f, gradient (largest pseudo-gradient entry),
% step (length of the accepted step) and x.
%
% out: f, gradient, iterations, evaluations, converged, exitMessage.
l1 = opt.l1(:) .* ones(numel(x), 1);
[f0, g] = fun(x);
evaluations = 1;
f = f0 + sum(l1 .* abs(x));
pg = pseudoGradient(x, g, l1);
S = zeros(numel(x), 0);  Y = S;  rho = zeros(1, 0);
iteration = 0;
exitMessage = '';
while true
  if max(abs(pg)) <= opt.tolGrad
    exitMessage = sprintf('the largest gradient entry %.3g is at most TolGrad', max(abs(pg)));
    break
  end
  if iteration >= opt.maxIter
    exitMessage = sprintf('MaxIter (%d) reached', opt.maxIter);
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
  [xNew, fNew, gNew, trials] = lineSearch(fun, x, f, pg, d, step, l1, opt.maxTrials);
  evaluations = evaluations + trials;
  if isempty(xNew)
    exitMessage = 'the line search found no lower point (the gradient is at rounding level)';
    break
  end
  iteration = iteration + 1;
  s = xNew - x;  y = gNew - g;
  if s' * y > eps * (y' * y)
    S = [S(:, max(1, end - opt.memory + 2):end), s];
    Y = [Y(:, max(1, end - opt.memory + 2):end), y];
    rho = [rho(max(1, end - opt.memory + 2):end), 1 / (s' * y)];
  end
  x = xNew;  f = fNew;  g = gNew;
  pg = pseudoGradient(x, g, l1);
  state = struct('iteration', iteration, 'evaluations', evaluations, 'f', f, ...
                 'gradient', max(abs(pg)), 'step', norm(s), 'x', x);
  [stop, why] = opt.onIter(state);
  if stop
    exitMessage = why;
    break
  end
end
out = struct('f', f, 'gradient', max(abs(pg)), 'iterations', iteration, ...
             'evaluations', evaluations, ...
             'converged', max(abs(pg)) <= opt.tolGrad, 'exitMessage', exitMessage);
end

function pg = pseudoGradient(x, g, l1)
% The subgradient of least size of the smooth part plus the L1 term.
pg = g + l1 .* sign(x);
atZero = x == 0 & l1 > 0;
right = g + l1;  left = g - l1;
pg(atZero) = 0;
pg(atZero & right < 0) = right(atZero & right < 0);
pg(atZero & left > 0) = left(atZero & left > 0);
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

function [xNew, fNew, gNew, trials] = lineSearch(fun, x, f, pg, d, step, l1, maxTrials)
% Backtracking to the Armijo condition f(x+) <= f(x) + 1e-4 pg'(x+ - x),
% with x+ projected onto the orthant of the search where there is an L1
% term.  The step shrinks by a safeguarded quadratic interpolation.
orthant = sign(x);
orthant(x == 0) = -sign(pg(x == 0));
hasL1 = l1 > 0;
slope = pg' * d;
for trials = 1:maxTrials
  xNew = x + step * d;
  leaves = hasL1 & xNew .* orthant <= 0;
  xNew(leaves) = 0;
  [fSmooth, gNew] = fun(xNew);
  fNew = fSmooth + sum(l1 .* abs(xNew));
  decrease = pg' * (xNew - x);
  if isfinite(fNew) && fNew <= f + 1e-4 * decrease && decrease < 0
    return
  end
  % Near the optimum F changes by less than its rounding (about g^2, below
  % eps |F| once g is below about 1e-8 |F|^(1/2)): there a step that keeps F
  % within rounding and shrinks the gradient is progress the values cannot
  % show.
  if isfinite(fNew) && fNew <= f + 4 * eps * abs(f) && decrease < 0 ...
      && max(abs(pseudoGradient(xNew, gNew, l1))) < max(abs(pg))
    return
  end
  if isfinite(fNew)
    trial = -slope * step^2 / (2 * (fNew - f - slope * step));
    step = min(max(trial, 0.1 * step), 0.5 * step);
  else
    step = 0.1 * step;
  end
end
xNew = [];  fNew = [];  gNew = [];
end
