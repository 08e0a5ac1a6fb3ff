function [theta, out] = fit_gibbs(data, pairs, lambda, l1, theta, opts, tolGrad, maxIter, onIter)
% Boltzmann learning from persistent chains.  Each step continues the
% Chains chains by Sweeps sweeps under the current model (isingsample with
% 'Start'), estimates the model's moments from their states (one product
% S'S) and takes a stochastic gradient step of size
%   eta_t = StepSize / (1 + t/t0)^0.6,   t0 = MaxIter/10,
% proximal for L1.  The sizes sum to infinity while their squares do not,
% so the iterates settle (Robbins-Monro); the result is the average of the
% iterates of the second half (Polyak-Ruppert), whose error then falls at
% the best rate the noise of the estimates allows.
n = data.n;
moments = [data.pair(pairs); data.mean];
penalty = [lambda(1) * ones(numel(pairs), 1); lambda(2) * ones(n, 1)];
S = startChains(data, theta, pairs, opts);
t0 = max(1, maxIter / 10);
averageFrom = floor(maxIter / 2) + 1;
average = theta;  averageGradient = zeros(size(theta));  averaged = 0;
exitMessage = sprintf('MaxIter (%d) steps taken', maxIter);
for t = 1:maxIter
  [W, b] = fit_unpack(theta, pairs, n);
  seed = seedOption(opts.Seed, t);
  S = isingsample(W, b, [], 'Start', S, 'Sweeps', opts.Sweeps, seed{:});
  C = (S.' * S) / size(S, 1);
  g = [C(pairs); mean(S, 1).'] - moments + penalty .* theta;
  eta = opts.StepSize / (1 + t / t0)^0.6;
  previous = theta;
  theta = softThreshold(theta - eta * g, eta * l1);
  if t >= averageFrom
    averaged = averaged + 1;
    average = average + (theta - average) / averaged;
    averageGradient = averageGradient + (g - averageGradient) / averaged;
  end
  state = struct('iteration', t, 'evaluations', t, 'f', NaN, 'gradient', max(abs(g)), ...
                 'step', norm(theta - previous), 'x', theta);
  [stop, why] = onIter(state);
  if stop
    exitMessage = why;
    break
  end
end
if averaged > 0
  theta = average;
  gradient = max(abs(subgradient(averageGradient, theta, l1)));
else
  gradient = max(abs(g));
end
out = struct('f', NaN, 'gradient', gradient, 'iterations', t, 'evaluations', t, ...
             'converged', gradient <= tolGrad, 'exitMessage', exitMessage);
end

function S = startChains(data, theta, pairs, opts)
% Chains start from the data's states, spread over its rows; from moments
% alone, from the product distribution of the spins' means, run for 10
% sweeps under the starting model.
if ~isempty(data.states)
  rows = round(linspace(1, size(data.states, 1), opts.Chains));
  S = data.states(rows, :);
else
  [W, b] = fit_unpack(theta, pairs, data.n);
  seed = seedOption(opts.Seed, 0);
  S = isingsample(W, b, opts.Chains, 'Method', 'gibbs', 'Sweeps', 10, ...
                  'P1', (1 + data.mean) / 2, seed{:});
end
end

function c = seedOption(seed, step)
% With a seed, step t's streams are fixed by the seed and t alone.
if isempty(seed)
  c = {};
else
  c = {'Seed', mod(seed * 1000003 + step, 2^53)};
end
end

function x = softThreshold(x, t)
x = sign(x) .* max(abs(x) - t, 0);
end

function g = subgradient(g, x, l1)
% The least subgradient of the smooth part plus the L1 term.
atZero = x == 0 & l1 > 0;
g(~atZero) = g(~atZero) + l1(~atZero) .* sign(x(~atZero));
g(atZero) = sign(g(atZero)) .* max(abs(g(atZero)) - l1(atZero), 0);
end
