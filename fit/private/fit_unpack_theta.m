function [W, b] = fit_unpack_theta(theta, pairs, n)
% The parameter vector [W(pairs); b] as the plug-ins' W (symmetric, zero
% diagonal) and b; pairs are linear indices of the upper triangle.
W = zeros(n);
W(pairs) = theta(1:numel(pairs));
W = W + W.';
b = theta(numel(pairs) + 1:end);
b = b(:);
end
