function fun = fit_pseudo_objective(data, pairs, lambda)
% The negative weighted mean log pseudo-likelihood plus the L2 terms,
%   F = -(1/sum w) sum_m w_m sum_j [x_mj h_mj - log(2 cosh h_mj)],
% h = X W + b' (W symmetric, zero diagonal), and its gradient: two
% M-by-n by n-by-n products, X W and X' R with R = w .* (X - tanh h).
X = data.states;
w = data.weights / sum(data.weights);
n = data.n;
penalty = [lambda(1) * ones(numel(pairs), 1); lambda(2) * ones(n, 1)];
fun = @objective;
  function [f, g] = objective(theta)
    [W, b] = fit_unpack(theta, pairs, n);
    h = X * W + b.';
    % log(2 cosh h) = |h| + log1p(e) and tanh h = sign(h) (1 - e)/(1 + e)
    % share e = exp(-2|h|), which cannot overflow.
    a = abs(h);
    e = exp(-2 * a);
    f = -(w.' * sum(X .* h - a - log1p(e), 2)) + 0.5 * (penalty' * theta.^2);
    R = w .* (X - sign(h) .* ((1 - e) ./ (1 + e)));
    G = X.' * R;
    G = G + G.';
    g = -[G(pairs); sum(R, 1).'] + penalty .* theta;
  end
end
