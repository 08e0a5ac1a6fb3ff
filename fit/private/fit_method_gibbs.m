function [theta, out] = fit_method_gibbs(problem, theta, opt)
% Boltzmann learning from persistent chains.  Each step continues the
% Chains chains by Sweeps sweeps under the current model (isingsample with
% 'Start'), estimates the model's moments from their states (one product
% S'S), adds the L2 term's gradient (fit_penalty) and takes a stochastic
% gradient step of size
%   eta_t = StepSize / (1 + t/t0)^0.6,   t0 = MaxIter/10,
% proximal for L1.  The sizes sum to infinity while their squares do not,
% so the iterates settle (Robbins-Monro); the result is the average of the
% iterates of the second half (Polyak-Ruppert), whose error then falls at
% the best rate the noise of the estimates allows.  With MaxIter 0 the
% start is the result.
data = problem.data;  pairs = problem.pairs;  opts = problem.options;  l1 = problem.l1;
[W, b] = fit_unpack_theta(theta, pairs, data.n);
S = startChains(data, W, b, opts);
target = [data.pair(pairs); data.mean];
[j, k] = ind2sub([data.n data.n], pairs);
mirror = sub2ind([data.n data.n], k, j);
estimate = fit_penalty(@modelMinusData, problem.l2);
t0 = max(1, opt.maxIter / 10);
averageFrom = floor(opt.maxIter / 2) + 1;
averaged = 0;  meanTheta = theta;  meanG = zeros(size(theta));  g = NaN(size(theta));
shrinks = l1 > 0;
t = 0;
[stopped, why] = opt.onIter(struct('iteration', 0, 'evaluations', 0, 'f', NaN, ...
                                   'gradient', NaN, 'step', 0, 'x', theta));
while t < opt.maxIter && ~stopped
  t = t + 1;
  [~, g] = estimate(theta);
  eta = opts.StepSize / (1 + t / t0)^0.6;
  previous = theta;
  theta = theta - eta * g;
  theta(shrinks) = sign(theta(shrinks)) .* max(abs(theta(shrinks)) - eta * l1(shrinks), 0);
  if t >= averageFrom
    averaged = averaged + 1;
    meanTheta = meanTheta + (theta - meanTheta) / averaged;
    meanG = meanG + (g - meanG) / averaged;
  end
  state = struct('iteration', t, 'evaluations', t, 'f', NaN, 'gradient', max(abs(g)), ...
                 'step', norm(theta - previous), 'x', theta);
  [stopped, why] = opt.onIter(state);
end
if averaged > 0
  theta = meanTheta;  g = meanG;
end
gradient = max(abs(fit_pseudo_gradient(theta, g, l1)));
out = outcome(gradient, t, stopped, opt);
if stopped
  out.exitMessage = why;
end
  function [f, difference] = modelMinusData(x)
    % The step's estimate of the model's moments minus the data's; the
    % chains S are the fit's, carried from step to step.
    [Wx, bx] = fit_unpack_theta(x, pairs, data.n, mirror);
    seed = fit_gibbs_seed(opts.Seed, t);
    S = isingsample(Wx, bx, [], 'Start', S, 'Sweeps', opts.Sweeps, seed{:});
    C = (S.' * S) / size(S, 1);
    f = NaN;
    difference = [C(pairs); mean(S, 1).'] - target;
  end
end

function out = outcome(gradient, steps, stopped, opt)
% Gibbs learning takes all its steps; it has converged when the averaged
% gradient is within TolGrad.
if stopped
  exitFlag = 'outputFcn';  exitMessage = '';
elseif steps == 0
  exitFlag = 'maxIter';  exitMessage = 'MaxIter (0) steps taken: the start is the result';
elseif gradient <= opt.tolGrad
  exitFlag = 'tolGrad';
  exitMessage = sprintf('MaxIter (%d) steps taken; the averaged gradient''s largest entry %.3g is at most TolGrad', steps, gradient);
else
  exitFlag = 'maxIter';
  exitMessage = sprintf('MaxIter (%d) steps taken; the averaged gradient''s largest entry %.3g is above TolGrad', steps, gradient);
end
out = struct('f', NaN, 'gradient', gradient, 'iterations', steps, 'evaluations', steps, ...
             'converged', strcmp(exitFlag, 'tolGrad'), 'exitFlag', exitFlag, 'exitMessage', exitMessage);
end

function S = startChains(data, W, b, opts)
% Chains start from the data's states, spread over its rows; from moments
% alone, from the product distribution of the spins' means, run for 10
% sweeps under the starting model.
if ~isempty(data.states)
  rows = round(linspace(1, size(data.states, 1), opts.Chains));
  S = fit_state_rows(data.states, rows);
else
  seed = fit_gibbs_seed(opts.Seed, 0);
  S = isingsample(W, b, opts.Chains, 'Method', 'gibbs', 'Sweeps', 10, ...
                  'P1', (1 + data.mean) / 2, seed{:});
end
end
