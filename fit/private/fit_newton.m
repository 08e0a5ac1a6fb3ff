function [x, out] = fit_newton(fun, x, opt)
% Trust-region Newton minimiser of fun(x) + sum(opt.l1 .* abs(x)).
%
% fun returns the smooth part's value, gradient and curvature (the third
% output: a matrix H, or a product handle Hv, and whether it is exact).
% A matrix is solved by Cholesky factors on the dogleg path, a handle by
% truncated conjugate gradients to the trust region's edge; the region is
% scaled by the curvature's diagonal, so that parameters whose curvature
% differs by orders of magnitude step alike.  A curvature that is only an
% approximation makes the convergence linear, at the rate of its error:
% BFGS corrections from the secant pairs of a run of good steps speed up
% the last digits (far from the optimum they lose their way, where the
% curvature changes by orders of magnitude along a step), and where the
% steps stall the exact curvature is taken, if the objective offers it
% (doc/benchmarks-fitising.md).
% Where opt.l1 has positive entries the steps are orthant-wise, as in
% fit_lbfgs: from the pseudo-gradient, the parameters held at zero by
% their L1 term left out, every trial projected back onto the orthant.
%
% opt: l1, tolGrad, maxIter, onIter (state -> [stop, why]) and radius (the
% first trust radius, scaled; default sqrt(numel(x))).  An iteration is an
% accepted step; every trial is an evaluation.
% out: f, gradient, iterations, evaluations, converged, exitFlag,
% exitMessage; converged is true exactly when exitFlag is 'tolGrad'.
l1 = opt.l1(:) .* ones(numel(x), 1);
[f, g] = fun(x);
at = struct('x', x, 'f', f + sum(l1 .* abs(x)), 'g', g);
at.pg = fit_pseudo_gradient(x, g, l1);
run = struct('iteration', 0, 'evaluations', 1, 'radius', sqrt(numel(x)), ...
             'flag', '', 'message', '', 'memory', fit_secant_memory(), ...
             'exactly', false, 'gradients', max(abs(at.pg)), 'toldStall', false);
if isfield(opt, 'radius') && ~isempty(opt.radius)
  run.radius = opt.radius;
end
run = fit_ask_on_iter(opt, run, at.x, at.f, max(abs(at.pg)), 0);
while isempty(run.flag)
  [stop, run.flag, run.message] = fit_stopping_test(max(abs(at.pg)), run.iteration, opt);
  if stop
    break
  end
  [at, run] = oneIteration(fun, at, run, l1, opt);
end
x = at.x;
out = fit_outcome(at, run);
end

function [at, run] = oneIteration(fun, at, run, l1, opt)
% Trial steps from at, the radius shrinking after each rejected one, until
% one is accepted (then onIter is asked) or the radius collapses.  The
% secant pairs are kept only along a run of Newton steps inside the region
% whose decrease the model foretold: the approximate curvature is then
% close, and what the pairs learn about it holds at the next point; far
% from the optimum the curvature changes by orders of magnitude along a
% step, and pairs learnt there lead the steps astray.  The curvature is
% asked for only here, at the point the steps start from: none for
% rejected trials or the last point, and an objective that keeps its last
% point's moments gives it without evaluating again.
secantPairs = 5;
[~, ~, curv] = fun(at.x);
if run.exactly && isfield(curv, 'exactly')
  curv = curv.exactly();
end
free = at.x ~= 0 | l1 == 0 | abs(at.g) > l1;
base = fit_newton_model(curv);
while true
  model = correctedModel(base, curv, run.memory);
  [p, scaledLength] = fit_newton_step(model, at.pg, free, run.radius);
  [p, predicted] = orthantStep(p, at, l1, model);
  [f, g] = fun(at.x + p);
  run.evaluations = run.evaluations + 1;
  trial = struct('x', at.x + p, 'f', f + sum(l1 .* abs(at.x + p)), 'g', g);
  trial.pg = fit_pseudo_gradient(trial.x, g, l1);
  [accepted, ratio] = judge(at, trial, predicted);
  radius = run.radius;
  run.radius = newRadius(run.radius, ratio, scaledLength);
  if accepted
    break
  end
  run.memory = fit_secant_memory();
  if ~(run.radius > 1e-12 * max(1, norm(at.x))) || ~any(p)
    run.flag = 'noProgress';
    run.message = sprintf(['no step lowers the objective (the gradient, %.3g, is at its ' ...
                           'rounding level)'], max(abs(at.pg)));
    return
  end
end
if scaledLength < 0.99 * radius && abs(ratio - 1) < 0.5
  run.memory = fit_secant_memory(run.memory, p, trial.g - at.g, secantPairs);
else
  run.memory = fit_secant_memory();
end
at = trial;
run.iteration = run.iteration + 1;
run = watchForStall(run, curv, max(abs(at.pg)));
run = fit_ask_on_iter(opt, run, at.x, at.f, max(abs(at.pg)), norm(p));
end

function run = watchForStall(run, curv, gradient)
% Steps on an approximate curvature that halve the gradient less than once
% in stallSpan iterations have stalled: where the objective offers its
% exact curvature (curv.exactly), the rest of the fit takes it; where it
% does not, the caller is told once, for the fit may take MaxIter steps.
stallSpan = 5;
run.gradients(end + 1) = gradient;
approximate = isfield(curv, 'exact') && ~curv.exact;
if run.exactly || ~approximate || numel(run.gradients) <= stallSpan ...
    || gradient <= 0.5 * run.gradients(end - stallSpan)
  return
end
if isfield(curv, 'exactly')
  run.exactly = true;
elseif ~run.toldStall
  fit_warn('closureStalled', gradient);
  run.toldStall = true;
end
end

function model = correctedModel(model, curv, memory)
% An approximate curvature matrix corrected by the secant pairs of the
% last steps: Newton's steps on the approximation alone converge only
% linearly, at the rate of its error (doc/benchmarks-fitising.md).
if isempty(model.dense) || ~isfield(curv, 'exact') || curv.exact || isempty(memory.S)
  return
end
B = fit_secant_corrected(model.dense, memory);
model.dense = B;
model.times = @(v) B * v;
end

function [accepted, ratio] = judge(at, trial, predicted)
% A step is taken when it lowers F by a fair share of what the model
% promised.  Near the optimum F changes by less than its rounding (about
% g^2 / curvature, below eps |F| once g is near 1e-8): there a step that
% keeps F within rounding and shrinks the gradient is progress the values
% cannot show.
decrease = at.f - trial.f;
ratio = decrease / predicted;
rounding = 16 * eps * max(1, abs(at.f));
if ~isfinite(trial.f) || ~(predicted > 0)
  accepted = false;  ratio = -Inf;
elseif abs(decrease) <= rounding || predicted <= rounding
  accepted = decrease >= -rounding && max(abs(trial.pg)) < max(abs(at.pg));
  ratio = double(accepted);         % a rejected trial shrinks the region: never the same trial again
else
  accepted = ratio > 1e-4;
end
end

function radius = newRadius(radius, ratio, scaledLength)
if ratio < 0.25
  radius = 0.25 * min(radius, scaledLength);
elseif ratio > 0.75 && scaledLength >= 0.99 * radius
  radius = 3 * radius;
end
end

function [p, predicted] = orthantStep(p, at, l1, model)
% The trial step kept within the orthant, and the decrease the model
% predicts for it.  Cutting the entries that would cross zero can leave a
% step the model says goes uphill (the cut entries took the curvature's
% coupling with them): then the step is shortened along its own direction
% to where the first entry reaches zero, which the model says goes down.
decrease = @(q) -(at.pg' * q + 0.5 * (q' * model.times(q)));
cut = keepOrthant(p, at.x, at.pg, l1);
predicted = decrease(cut);
if predicted > 0 || isequal(cut, p)
  p = cut;
  return
end
p(cut == 0 & p ~= 0) = 0;             % the entries kept at zero stay there
toZero = (cut ~= p) & p ~= 0;
if ~any(toZero)
  p = cut;
  return
end
t = min(1, min(-at.x(toZero) ./ p(toZero)));
shortened = t * p;
shortened(toZero & abs(at.x + shortened) <= 4 * eps * abs(at.x)) = ...
  -at.x(toZero & abs(at.x + shortened) <= 4 * eps * abs(at.x));
if decrease(shortened) > predicted
  p = shortened;
  predicted = decrease(shortened);
else
  p = cut;
end
end

function p = keepOrthant(p, x, pg, l1)
% Steps with an L1 term go where the pseudo-gradient points, and stop at
% zero rather than cross it.
hasL1 = l1 > 0;
if ~any(hasL1)
  return
end
p(hasL1 & p .* pg >= 0 & x == 0) = 0;
orthant = sign(x);
orthant(x == 0) = -sign(pg(x == 0));
crosses = hasL1 & (x + p) .* orthant <= 0;
p(crosses) = -x(crosses);
end
