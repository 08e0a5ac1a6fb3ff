function data = fit_data(X, coding, weights)
% The data of a fit in the -1/+1 coding: the states (or none, for
% moments), their weights, the mean of every spin, the mean of every
% product of two (diagonal 1), the sample count and the coding read.
if isstruct(X)
  if ~isempty(weights)
    fit_fail('weightsWithStats');
  end
  data = fromStats(X, coding);
else
  data = fromStates(X, coding, weights);
end
end

function data = fromStates(X, coding, weights)
if ~(isnumeric(X) || islogical(X)) || ~isreal(X) || ~ismatrix(X) || issparse(X) || isempty(X)
  fit_fail('notStates');
end
[M, n] = size(X);
coding = fit_coding(X, coding);
S = fit_states(X, coding);
if isempty(weights)
  weights = ones(M, 1);
end
if ~isnumeric(weights) || ~isreal(weights) || numel(weights) ~= M ...
    || any(~isfinite(weights(:)) | weights(:) < 0) || ~any(weights(:) > 0)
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
if ~isequal(C, C.')
  fit_fail('statsNotSymmetric');
end
if isempty(coding)
  coding = 'pm1';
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
