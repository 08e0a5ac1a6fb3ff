function est = isinginfo_gibbs(W, b, opts, exact)
%ISINGINFO_GIBBS Estimates of ISINGINFO's statistics from Gibbs chains.
%
%   est = ISINGINFO_GIBBS(W, b, opts) is ISINGINFO's 'gibbs' method, for W
%   n x n and b n x 1 as ISINGINFO checked them, opts the struct of its
%   options (Temperatures, Triplets, Fisher, Chains, Samples, Burnin, Nodes,
%   Seed).  est = ISINGINFO_GIBBS(W, b, opts, exact) takes logZ and
%   meanScore from the struct exact (their errors 0) in place of the
%   thermodynamic integration.  Call ISINGINFO instead: its help describes
%   the estimates.
%
%   Example
%     W = 0.1 * ones(8) - 0.1 * eye(8);  b = zeros(8, 1);
%     info = isinginfo(W, b, 'Method', 'gibbs', 'Seed', 1);
%
%   See also ISINGINFO, ISINGSAMPLE.
n = numel(b);
A = (W + W.') / 2;
A(1:n + 1:end) = 0;
constant = sum(diag(W)) / 2;
model = struct('A', A, 'b', b, 'constant', constant, 'opts', opts);
stream = opts.Nodes + 1;
one = runChains(model, 1, stream, opts.Triplets || opts.Fisher);
if nargin < 4
  [est.logZ, est.logZStdErr] = integratedLogZ(model, n);
  [est.meanScore, est.meanScoreStdErr] = chainMean(mean(one.E, 2));
else
  est = struct('logZ', exact.logZ, 'logZStdErr', 0, 'meanScore', exact.meanScore, 'meanScoreStdErr', 0);
end
est.entropy = est.logZ - est.meanScore;
est.entropyStdErr = sqrt(est.logZStdErr^2 + est.meanScoreStdErr^2);
est.entropyBits = est.entropy / log(2);
est.entropyBitsStdErr = est.entropyStdErr / log(2);
est = heatCapacities(est, model, one, stream);
[est.synchrony, est.synchronyStdErr] = synchronyOf(one.K, n);
if opts.Triplets
  [est.triplets, est.tripletsStdErr] = tripletsOf(one.states, n);
end
if opts.Fisher
  est.fisher = fisherOf(one.states, n);
end
est.chains = opts.Chains;
est.samples = opts.Samples;
end

% logZ = n log 2 + the integral over beta of <E> under beta*W, beta*b, by
% Gauss-Legendre quadrature on opts.Nodes nodes, each node's chains on
% their own streams; the error from the chains' spread at each node.
function [logZ, err] = integratedLogZ(model, n)
[nodes, weights] = gaussLegendre(model.opts.Nodes);
means = zeros(numel(nodes), 1);
errors = zeros(numel(nodes), 1);
for q = 1:numel(nodes)
  run = runChains(model, nodes(q), q, false);
  [means(q), errors(q)] = chainMean(mean(run.E, 2));
end
logZ = n * log(2) + weights.' * means;
err = sqrt(sum((weights .* errors).^2));
end

% opts.Chains independent chains of the model at inverse temperature beta,
% each opts.Burnin sweeps from a uniform start and then opts.Samples
% states, one sweep apart: their scores E (chains x samples, the score of
% the model at beta = 1), their counts K of +1 spins and, if asked, the
% states themselves (chains x n x samples, int8).
function run = runChains(model, beta, stream, keep)
o = model.opts;
C = o.Chains;
n = numel(model.b);
seed = seedOption(o, stream, 0);
S = isingsample(beta * model.A, beta * model.b, C, 'Method', 'gibbs', 'Sweeps', o.Burnin, seed{:});
run.E = zeros(C, o.Samples);
run.K = zeros(C, o.Samples);
run.states = [];
if keep
  run.states = zeros(C, n, o.Samples, 'int8');
end
for r = 1:o.Samples
  seed = seedOption(o, stream, r);
  S = isingsample(beta * model.A, beta * model.b, [], 'Method', 'gibbs', 'Sweeps', 1, 'Start', S, seed{:});
  run.E(:, r) = sum((S * model.A) .* S, 2) / 2 + S * model.b + model.constant;
  run.K(:, r) = sum(S > 0, 2);
  if keep
    run.states(:, :, r) = int8(S);
  end
end
end

% Each call of a run its own seed: stream s, call r of opts.Samples + 1,
% an offset from the 'Seed' mixed as fitising's Gibbs steps mix theirs
% (fit_gibbs_seed, in the private folder beside this file).  Offsets from
% the seed itself made the runs of seeds s and s + 1 the same chains one
% sweep apart: their spread understated the errors ninefold.
function c = seedOption(o, stream, r)
c = fit_gibbs_seed(o.Seed, (stream - 1) * (o.Samples + 1) + r);
end

% The mean of independent chains' values and its standard error.
function [m, e] = chainMean(values)
m = mean(values);
e = std(values) / sqrt(numel(values));
end

% Var(E/T) at each temperature (the T = 1 run's states serve T = 1), each
% with the jackknife's error over chains.
function est = heatCapacities(est, model, one, stream)
T = model.opts.Temperatures;
est.heatCapacity = zeros(1, numel(T));
est.heatCapacityStdErr = zeros(1, numel(T));
for t = 1:numel(T)
  E = one.E;
  if T(t) ~= 1
    run = runChains(model, 1 / T(t), stream + t, false);
    E = run.E;
  end
  [c, e] = jackknife(E, @(x) var(x(:), 1));
  est.heatCapacity(t) = c / T(t)^2;
  est.heatCapacityStdErr(t) = e / T(t)^2;
end
end

% A statistic of all chains' values (rows: chains) and its delete-one-chain
% jackknife error.
function [value, err] = jackknife(values, statistic)
C = size(values, 1);
value = statistic(values);
partial = zeros(C, 1);
for c = 1:C
  partial(c) = statistic(values([1:c - 1, c + 1:C], :));
end
err = sqrt((C - 1) / C * sum((partial - mean(partial)).^2));
end

function [p, e] = synchronyOf(K, n)
C = size(K, 1);
perChain = zeros(C, n + 1);
for c = 1:C
  perChain(c, :) = accumarray(K(c, :).' + 1, 1, [n + 1, 1]).' / size(K, 2);
end
p = mean(perChain, 1).';
e = std(perChain, 0, 1).' / sqrt(C);
end

% <s_i s_j s_k>, i < j < k in the order of nchoosek(1:n, 3), per chain.
function [t, e] = tripletsOf(states, n)
C = size(states, 1);
[I, J, K] = tripletIndices(n);
perChain = zeros(C, numel(I));
for c = 1:C
  S = double(squeeze(states(c, :, :))).';
  if n == 1
    S = S(:);
  end
  cube = zeros(n, n, n);
  for i = 1:n
    cube(:, :, i) = (S .* S(:, i)).' * S / size(S, 1);
  end
  perChain(c, :) = cube(sub2ind([n n n], J, K, I)).';
end
t = mean(perChain, 1).';
e = std(perChain, 0, 1).' / sqrt(C);
end

function [I, J, K] = tripletIndices(n)
if n < 3
  I = zeros(0, 1); J = I; K = I;
  return
end
c = nchoosek(1:n, 3);
I = c(:, 1); J = c(:, 2); K = c(:, 3);
end

% The covariance of the parameters' statistics over the kept states,
% thinned to at most 20000 so that the statistics (P of them a state) fit
% in memory at large n.
function F = fisherOf(states, n)
S = reshape(permute(states, [1 3 2]), [], n);
S = double(S(1:ceil(size(S, 1) / 20000):end, :));
pairs = find(triu(true(n), 1));
[j, k] = ind2sub([n n], pairs);
Phi = [S(:, j) .* S(:, k), S];
F = cov(Phi, 1);
end

% Gauss-Legendre nodes and weights on [0, 1] (Golub-Welsch).
function [x, w] = gaussLegendre(q)
k = (1:q - 1).';
beta = k ./ sqrt(4 * k.^2 - 1);
[V, D] = eig(diag(beta, 1) + diag(beta, -1));
[x, order] = sort(diag(D));
w = 2 * V(1, order).'.^2;
x = (x + 1) / 2;
w = w / 2;
end
