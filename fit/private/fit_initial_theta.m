function theta = fit_initial_theta(init, pairs, n)
% The starting parameters: those of Init (its W's symmetric part, its b),
% or zero.
if isempty(init)
  theta = zeros(numel(pairs) + n, 1);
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
