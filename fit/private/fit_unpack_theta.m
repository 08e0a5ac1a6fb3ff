function [W, b] = fit_unpack_theta(theta, pairs, n, mirror)
% The parameter vector [W(pairs); b] as the plug-ins' W (symmetric, zero
% diagonal) and b; pairs are linear indices of the upper triangle.  mirror,
% where given, holds the same pairs' indices in the lower triangle: a
% caller that unpacks at every step saves the transpose (the same bits).
W = zeros(n);
W(pairs) = theta(1:numel(pairs));
if nargin < 4
  W = W + W.';
else
  W(mirror) = theta(1:numel(pairs));
end
b = theta(numel(pairs) + 1:end);
b = b(:);
end
