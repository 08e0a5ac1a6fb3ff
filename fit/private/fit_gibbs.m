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
[W, b] = fit_unpack(theta, pairs, n);
fitted = false(n);
fitted(pairs) = true;
fitted = fitted | fitted.';
target = data.pair .* fitted;
S = startChains(data, W, b, opts);
t0 = max(1, maxIter / 10);
averageFrom = floor(maxIter / 2) + 1;
averaged = 0;
meanW = W;  meanB = b;  meanGW = zeros(n);  meanGb = zeros(n, 1);
exitMessage = sprintf('MaxIter (%d) steps taken', maxIter);
% The step works on W and b themselves: no gathering of pairs per step.
for t = 1:maxIter
  seed = seedOption(opts.Seed, t);
  S = isingsample(W, b, [], 'Start', S, 'Sweeps', opts.Sweeps, seed{:});
  GW = ((S.' * S) / size(S, 1)) .* fitted - target + lambda(1) * W;
  Gb = mean(S, 1).' - data.mean + lambda(2) * b;
  eta = opts.StepSize / (1 + t / t0)^0.6;
  previousW = W;  previousB = b;
  W = W - eta * GW;
  if l1 > 0
    W = sign(W) .* max(abs(W) - eta * l1, 0);
  end
  b = b - eta * Gb;
  if t >= averageFrom
    averaged = averaged + 1;
    meanW = meanW + (W - meanW) / averaged;  meanB = meanB + (b - meanB) / averaged;
    meanGW = meanGW + (GW - meanGW) / averaged;  meanGb = meanGb + (Gb - meanGb) / averaged;
  end
  state = struct('iteration', t, 'evaluations', t, 'f', NaN, ...
                 'gradient', max(max(abs(GW(:))), max(abs(Gb))), ...
                 'step', sqrt(sum((W(:) - previousW(:)).^2) + sum((b - previousB).^2)), ...
                 'x', [], 'W', W, 'b', b);
  [stop, why] = onIter(state);
  if stop
    exitMessage = why;
    break
  end
end
if averaged > 0
  W = meanW;  b = meanB;  GW = meanGW;  Gb = meanGb;
end
gradient = max([abs(subgradient(GW(pairs), W(pairs), l1)); abs(Gb)]);
theta = [W(pairs); b];
out = struct('f', NaN, 'gradient', gradient, 'iterations', t, 'evaluations', t, ...
             'converged', gradient <= tolGrad, 'exitMessage', exitMessage);
end

function S = startChains(data, W, b, opts)
% Chains start from the data's states, spread over its rows; from moments
% alone, from the product distribution of the spins' means, run for 10
% sweeps under the starting model.
if ~isempty(data.states)
  rows = round(linspace(1, size(data.states, 1), opts.Chains));
  S = fit_state_rows(data.states, rows);
else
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

function g = subgradient(g, x, l1)
% The least subgradient of the smooth part plus the L1 term l1*|x|.
atZero = x == 0 & l1 > 0;
g(~atZero) = g(~atZero) + l1 * sign(x(~atZero));
g(atZero) = sign(g(atZero)) .* max(abs(g(atZero)) - l1, 0);
end
