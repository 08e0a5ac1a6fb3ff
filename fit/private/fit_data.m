function data = fit_data(X, coding, weights)
% The data of a fit in the -1/+1 coding: the states (or none, for
% moments), their weights, the mean of every spin, the mean of every
% product of two (diagonal 1), the sample count and the coding read.
% Fewer states (rows of positive weight, or stats.count) than spins get
% the warning fewStates at once: such data hold little of a model of n
% spins, and X may be transposed.
if isstruct(X)
  if ~isempty(weights)
    fit_fail('weightsWithStats');
  end
  data = fromStats(X, coding);
  states = data.count;
else
  data = fromStates(X, coding, weights);
  states = nnz(data.weights > 0);
end
if states < data.n
  fit_warn('fewStates', states, data.n);
end
end

function data = fromStates(X, coding, weights)
if ~(isnumeric(X) || islogical(X)) || ~isreal(X) || ~ismatrix(X) || issparse(X) || isempty(X)
  fit_fail('notStates');
end
[M, n] = size(X);
coding = fit_read_coding(X, coding);
S = fit_states(X, coding);
if isempty(weights)
  weights = ones(M, 1);
end
if ~isnumeric(weights) || ~isreal(weights) || numel(weights) ~= M ...
    || any(~isfinite(weights(:)) | weights(:) < 0) || ~any(weights(:) > 0) ...
    || ~isfinite(sum(double(weights(:))))     % an overflowing sum: the uniform model, unsaid
  fit_fail('badWeights', M);
end
weights = double(weights(:));
[m, pair] = stateMoments(S, weights / sum(weights));
data = struct('n', n, 'states', S, 'weights', weights, 'mean', m, ...
              'pair', pair, 'count', sum(weights), 'coding', coding);
end

function [m, pair] = stateMoments(S, w)
% The weighted means and pair means of the states, a block of rows at a
% time: no copy of all of them as doubles.
[M, n] = size(S);
rows = max(1, floor(2^22 / n));
m = zeros(n, 1);
pair = zeros(n);
for first = 1:rows:M
  block = first:min(M, first + rows - 1);
  B = fit_state_rows(S, block);
  m = m + B.' * w(block);
  pair = pair + B.' * (w(block) .* B);
end
pair = (pair + pair.') / 2;
pair(1:n + 1:end) = 1;
end

function data = fromStats(stats, coding)
if ~all(isfield(stats, {'mean', 'pair', 'count'})) || numel(stats) ~= 1
  fit_fail('statsFields');
end
m = stats.mean;  C = stats.pair;  count = stats.count;
n = numel(m);
if n == 0 || ~isnumeric(m) || ~isnumeric(C) || ~isnumeric(count) || ~isequal(size(C), [n n])
  fit_fail('statsFields');
end
m = double(m(:));  C = double(C);
if ~isreal(m) || ~isreal(C) || ~all(isfinite([m; C(:)])) || ~isscalar(count) ...
    || ~isreal(count) || ~(count > 0) || ~isfinite(count)
  fit_fail('statsValues');
end
C = symmetric(C);
if isempty(coding)
  coding = statsCoding(m, diag(C));
end
if strcmp(coding, '01')
  % Frequencies of 0/1 spins: s = 2x - 1.
  C = 4 * C - 2 * m - 2 * m.' + 1;
  m = 2 * m - 1;
end
C(1:n + 1:end) = 1;
data = struct('n', n, 'states', [], 'weights', [], 'mean', m, 'pair', C, ...
              'count', double(count), 'coding', coding);
end

function C = symmetric(C)
% stats.pair symmetric to rounding (1e-12 of its entries), made exactly so.
if any(any(abs(C - C.') > 1e-12 * max(abs(C), abs(C.'))))
  fit_fail('statsNotSymmetric');
end
C = (C + C.') / 2;
end

function coding = statsCoding(m, d)
% The coding of moments read from the pair means' diagonal: <x_j x_j> is
% 1 for -1/+1 spins and the mean <x_j> for 0/1 spins.
if all(abs(d - 1) <= 1e-12)
  coding = 'pm1';
elseif all(abs(d - m) <= 1e-12)
  coding = '01';
else
  fit_fail('statsCoding');
end
end
