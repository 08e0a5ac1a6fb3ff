function fit = fitising(X, varargin)
%FITISING Fit an Ising model to binary data by maximum likelihood.
%   (help text follows)
started = tic();
if nargin < 1
  print_usage();
end
opts = fit_options(varargin);
data = fit_data(X, opts.Coding, opts.Weights);
n = data.n;
pairs = fit_pairs(opts.Mask, n);
lambda = opts.L2(:).' .* [1 1];
if isscalar(opts.L2)
  lambda(2) = 0;
end
stages = fit_stages(opts.Method, data);
test = testStates(opts.Test, data);
[concerned, what] = fit_no_optimum(data, pairs, lambda, opts.L1);
if concerned
  fit_warn('noFiniteOptimum', what);
end
theta = fit_start(opts.Init, pairs, n);
run = struct('started', started, 'concerned', concerned, 'opts', opts, ...
             'history', emptyHistory(), 'iterations', 0, 'evaluations', 0);
for i = 1:numel(stages)
  [theta, out, run] = fit_stage(stages{i}, data, pairs, lambda, theta, run);
  if out.stopped
    break
  end
end
fit = fit_result(theta, out, run, data, pairs, lambda, test, stages);
end

function test = testStates(X, data)
% Held-out states in the coding of the data, as -1/+1.
test = [];
if isempty(X)
  return
end
if size(X, 2) ~= data.n
  fit_fail('badTest', data.n);
end
try
  test = fit_recode(X, fit_coding(X, data.coding));
catch
  fit_fail('badTest', data.n);
end
end

function h = emptyHistory()
h = struct('objective', zeros(0, 1), 'gradient', zeros(0, 1), ...
           'step', zeros(0, 1), 'seconds', zeros(0, 1));
end
