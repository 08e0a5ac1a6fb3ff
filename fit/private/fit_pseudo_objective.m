function obj = fit_pseudo_objective(data, pairs)
% The negative weighted mean log pseudo-likelihood,
%   F = -(1/sum w) sum_m w_m sum_j [x_mj h_mj - log(2 cosh h_mj)],
% h = X W + b' (W symmetric, zero diagonal), and its gradient: two
% M-by-n by n-by-n products, X W and X' R with R = w .* (X - tanh h).
% Both run over blocks of rows, so that the elementwise work on h stays
% in cache and the scratch is a few blocks, not copies of X.  [f, g, curv]
% = obj(theta); no curvature yet: curv = struct().
X = data.states;
w = data.weights / sum(data.weights);
[M, n] = size(X);
rows = max(1, floor(2^20 / n));
obj = @objective;
  function [f, g, curv] = objective(theta)
    [W, b] = fit_unpack_theta(theta, pairs, n);
    f = 0;
    G = zeros(n);
    gb = zeros(1, n);
    for first = 1:rows:M
      block = first:min(M, first + rows - 1);
      [fBlock, R] = blockTerms(X(block, :), w(block), W, b);
      f = f + fBlock;
      G = G + X(block, :).' * R;
      gb = gb + sum(R, 1);
    end
    G = G + G.';
    f = -f;
    g = -[G(pairs); gb.'];
    curv = struct();
  end
end

function [f, R] = blockTerms(X, w, W, b)
% log(2 cosh h) = |h| + log(q) and tanh h = sign(h) (2/q - 1) share
% q = 1 + exp(-2|h|), which cannot overflow; log(q) in place of log1p
% errs by less than 2^-53 a term, and is faster.
h = X * W + b.';
a = abs(h);
q = 1 + exp(-2 * a);
f = w.' * sum(X .* h - a - log(q), 2);
R = w .* (X - ((h > 0) - (h < 0)) .* (2 ./ q - 1));
end
