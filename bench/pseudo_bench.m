function pseudo_bench(part)
%PSEUDO_BENCH The pseudo-likelihood's evaluation against its products, its
% peak memory, and fitising's pseudo fits on data for node-wise peers.
%
%   pseudo_bench('products')  one evaluation of isingpseudo (value and
%       gradient) against the time of its two products X*W and X'*R
%       through Octave's BLAS, n = 50 and 200, M = 1e5 int8 states; the
%       best of 10 each.
%   pseudo_bench('memory')    the peak resident memory above the data of
%       one evaluation and of a pseudo fit of one iteration, n = 1000, M = 1e6
%       int8 states (1 GB): VmHWM, reset after the data are made.
%   pseudo_bench('fits')      writes build/bench-pseudo/data_*.csv (n = 50
%       dense, n = 200 sparse, M = 1e5, drawn by isingsample) and times
%       fitising's pseudo fit of each to TolGrad 1e-8 (at most 400
%       iterations of today's L-BFGS).
%   pseudo_bench('compare')   our fits against the node-wise regressions
%       of bench/pseudo_nodewise.py (run after 'fits'): the largest
%       difference of W from the node-wise couplings' symmetric part, and
%       of the node-wise couplings from their own transpose.
%   pseudo_bench('weights')   per call at n = 60, M = 2e4 (bench/
%       sparse_planted, at its fit): an evaluation with and without the
%       curvature weights, a Hessian product from them (fitising's, in
%       single precision) and by the plug-in, in units of X*W and X'*X;
%       the best of 20 each.
%   pseudo_bench('newton')    fitising's pseudo fit ('L2' 1e-4) of a sparse
%       200-spin and a dense 50-spin model (M = 1e5 Gibbs states), and of
%       spike_planted(40, 5e4) as -1/+1 states ('L2' 1e-4 and 1e-2),
%       against limited-memory BFGS on the same objective (bench/old_fit.m),
%       in units of X*W and X'*X.
%   pseudo_bench('l1')        the same with 'L1' (orthant-wise steps both):
%       sparse_planted(60, 2e4, 3) at 1e-3 and 1e-2, the spikes at 1e-4
%       and 1e-3, 'L2' 1e-4; the couplings left nonzero.
% Run from the source tree, e.g.
%   ISINGMEX_THREADS=4 taskset -c 0-3 octave-cli -q -H --path build/plugins \
%     --eval "addpath bench; pseudo_bench('products')"
switch part
  case 'products', productsPart();
  case 'memory',   memoryPart();
  case 'fits',     fitsPart();
  case 'compare',  comparePart();
  case 'weights',  weightsPart();
  case 'newton',   newtonPart();
  case 'l1',       l1Part();
end
end

function weightsPart()
X = sparse_planted(60, 2e4, 3);
n = 60;
fit = fitising(X, 'Method', 'pseudo', 'L2', 1e-4);
[W, b] = deal(fit.W, fit.b);
randn('state', 1);
V = randn(n);  V = (V + V.') .* ~eye(n);  vb = randn(n, 1);
[~, ~, ~, D] = isingpseudo(W, b, X);
A = single([X ones(size(X, 1), 1)]);  At = A.';
unit = best(@() products(X, W));
row = @(name, t) fprintf('%-32s %7.2f ms = %5.2f units\n', name, 1e3 * t, t / unit);
fprintf('%-32s %7.2f ms\n', 'X*W and X''*X (the unit)', 1e3 * unit);
row('evaluation', best(@() isingpseudo(W, b, X)));
row('evaluation with D', best(@() withWeights(W, b, X)));
row('product from D (single)', best(@() At * (D .* (A * single([V; vb.'])))));
row('product by the plug-in', best(@() isingpseudo(W, b, X, [], V, vb)));
end

function newtonPart()
randn('state', 1);
W = randn(50) / (2 * sqrt(50));  W = triu(W, 1);  W = W + W.';
dense = isingsample(W, 0.2 * randn(50, 1), 1e5, 'Method', 'gibbs', 'Sweeps', 50, 'Seed', 1);
spikes = 2 * double(spike_planted(40, 5e4, 2)) - 1;
cases = {sparse_planted(200, 1e5, 5), 'sparse 200', 1e-4;  dense, 'dense 50', 1e-4;
         spikes, 'spikes 40, L2 1e-4', 1e-4;  spikes, 'spikes 40, L2 1e-2', 1e-2};
for c = 1:size(cases, 1)
  X = cases{c, 1};
  fit = fitising(X, 'Method', 'pseudo', 'L2', cases{c, 3});
  unit = best(@() products(X, fit.W));
  [old, seconds] = old_fit(X, {'L2', cases{c, 3}}, 'pseudo');
  fprintf('%s: %d evaluations %.3g s = %.1f units, gradient %.2g; L-BFGS %d evaluations %.3g s = %.1f units\n', ...
          cases{c, 2}, fit.evaluations, fit.seconds, fit.seconds / unit, fit.gradient, ...
          old.evaluations, seconds, seconds / unit);
end
end

function l1Part()
spikes = 2 * double(spike_planted(40, 5e4, 2)) - 1;
sparse = sparse_planted(60, 2e4, 3);
cases = {sparse, 'sparse 60', 1e-3;  sparse, 'sparse 60', 1e-2;
         spikes, 'spikes 40', 1e-4;  spikes, 'spikes 40', 1e-3};
for c = 1:size(cases, 1)
  X = cases{c, 1};
  options = {'L2', 1e-4, 'L1', cases{c, 3}};
  fit = fitising(X, 'Method', 'pseudo', options{:});
  unit = best(@() products(X, fit.W));
  [old, seconds] = old_fit(X, options, 'pseudo');
  fprintf('%s, L1 %g: %d evaluations %.3g s = %.1f units, gradient %.2g, %d couplings; L-BFGS %d evaluations %.3g s = %.1f units, gradient %.2g\n', ...
          cases{c, 2}, cases{c, 3}, fit.evaluations, fit.seconds, fit.seconds / unit, fit.gradient, ...
          nnz(triu(fit.W, 1)), old.evaluations, seconds, seconds / unit, old.gradient);
end
end

function t = best(f)
t = inf;
for r = 1:20
  tic;  f();  t = min(t, toc);
end
end

function products(X, W)
H = X * W;  G = X.' * X;
end

function withWeights(W, b, X)
[f, G, g, D] = isingpseudo(W, b, X);
end

function productsPart()
for n = [50 200]
  [W, b, X] = randomCase(1e5, n, 2);
  S = double(X);  R = S;
  te = inf;  tp = inf;
  for r = 1:10
    tic;  [f, G, g] = isingpseudo(W, b, X);  te = min(te, toc);
    tic;  H = S * W;  G = S.' * R;  tp = min(tp, toc);
  end
  fprintf('n = %d, M = 1e5: evaluation %.4f s, products %.4f s: %.2f times\n', n, te, tp, te / tp);
end
end

function memoryPart()
n = 1000;  M = 1e6;
X = zeros(M, n, 'int8');
for first = 1:50:n
  X(:, first:first + 49) = int8(2 * (rand(M, 50) < 0.5) - 1);
end
rand('seed', 1);
W = 0.01 * randn(n);  W = (W + W.') / 2;  W(1:n + 1:end) = 0;  b = zeros(n, 1);
base = resetPeak();
tic;  [f, G, g] = isingpseudo(W, b, X);  t = toc;
fprintf('evaluation: %.1f s, peak %.0f MB above the %.0f MB before it\n', t, (peakKiB() - base) / 1024, base / 1024);
base = resetPeak();
tic;  fit = fitising(X, 'Method', 'pseudo', 'MaxIter', 1);  t = toc;
fprintf('fit, 1 iteration (%d evaluations): %.1f s, peak %.0f MB above the %.0f MB before it\n', ...
        fit.evaluations, t, (peakKiB() - base) / 1024, base / 1024);
end

function fitsPart()
% Planted models: n = 50 dense (every pair), n = 200 sparse (4 neighbours
% a spin on a ring), M = 1e5 states by Gibbs chains.
for c = {{50, 'dense'}, {200, 'sparse'}}
  [n, kind] = c{1}{:};
  randn('seed', n);
  if strcmp(kind, 'dense')
    W = 0.6 * randn(n) / sqrt(n);
  else
    W = zeros(n);
    for d = [1 2]
      W = W + diag(0.3 * ones(n - d, 1), d) + diag(0.3 * ones(d, 1), n - d);
    end
  end
  W = triu(W, 1);  W = W + W.';  b = 0.1 * randn(n, 1);
  X = isingsample(W, b, 1e5, 'Method', 'gibbs', 'Sweeps', 50, 'Seed', n, 'Class', 'int8');
  folder = 'build/bench-pseudo';
  if ~exist(folder, 'dir')
    mkdir(folder);
  end
  file = sprintf('%s/data_%d.csv', folder, n);
  dlmwrite(file, double(X));
  tic;  fit = fitising(X, 'Method', 'pseudo', 'TolGrad', 1e-8, 'MaxIter', 400);  t = toc;
  fprintf('n = %d %s: fitising pseudo %.1f s, %d iterations, %d evaluations, gradient %.2g, converged %d\n', ...
          n, kind, t, fit.iterations, fit.evaluations, fit.gradient, fit.converged);
  dlmwrite(sprintf('%s/fit_%d.csv', folder, n), [fit.W; fit.b.'], 'precision', 17);
end
end

function comparePart()
for n = [50 200]
  ours = dlmread(sprintf('build/bench-pseudo/fit_%d.csv', n));
  peer = dlmread(sprintf('build/bench-pseudo/data_%d.csv.nodewise.csv', n));
  W = ours(1:n, :);  Wn = peer(1:n, :);
  fprintf('n = %d: max |W - (Wn + Wn'')/2| = %.2g, max |Wn - Wn''| = %.2g, max |b - bn| = %.2g, max |W| = %.2g\n', ...
          n, max(max(abs(W - (Wn + Wn.') / 2))), max(max(abs(Wn - Wn.'))), ...
          max(abs(ours(end, :) - peer(end, :))), max(abs(W(:))));
end
end

function [W, b, X] = randomCase(M, n, seed)
rand('seed', seed);  randn('seed', seed);
W = 0.1 * randn(n);  W = (W + W.') / 2;  W(1:n + 1:end) = 0;  b = 0.2 * randn(n, 1);
X = int8(2 * (rand(M, n) > 0.5) - 1);
end

function kib = peakKiB()
text = fileread('/proc/self/status');
kib = str2double(regexp(text, 'VmHWM:\s*(\d+)', 'tokens', 'once'){1});
end

function kib = resetPeak()
% Writing 5 to clear_refs resets the peak to the resident size now.
fid = fopen('/proc/self/clear_refs', 'w');  fputs(fid, '5');  fclose(fid);
kib = peakKiB();
end
