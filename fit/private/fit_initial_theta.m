function theta = fit_initial_theta(init, pairs, data)
% The starting parameters: those of Init (its W's symmetric part, its b),
% or the independent model of the data's means, W = 0 and b = atanh(mean):
% on spike-like data a start from zero spends its first steps bringing
% rates of 1/2 down to those of the data, where the curvature changes by
% orders of magnitude (doc/benchmarks-fitising.md).  A spin that never
% changes starts at the bias of a mean within 1e-6 of its value.
n = data.n;
if isempty(init)
  m = min(max(data.mean(:), -1 + 1e-6), 1 - 1e-6);
  theta = [zeros(numel(pairs), 1); atanh(m)];
  return
end
W = init.W;  b = init.b;
if ~isnumeric(W) || ~isnumeric(b) || ~isreal(W) || ~isreal(b) || ~isequal(size(W), [n n]) ...
    || numel(b) ~= n || ~all(isfinite([W(:); b(:)]))
  fit_fail('badValue', 'Init', sprintf('a fit of %d spins, or a struct with W (%d x %d) and b (%d)', n, n, n, n));
end
W = (double(W) + double(W).') / 2;
theta = [W(pairs); double(b(:))];
end
