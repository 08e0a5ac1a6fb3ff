function fun = fit_pseudo_objective(data, pairs, lambda)
% The negative weighted mean log pseudo-likelihood plus the L2 terms,
%   F = -(1/sum w) sum_m w_m sum_j [x_mj h_mj - log(2 cosh h_mj)],
% h = X W + b' (W symmetric, zero diagonal), and its gradient: two
% M-by-n by n-by-n products, X W and X' R with R = w .* (X - tanh h).
% Both run over blocks of rows, so that the elementwise work on h stays
% in cache and the scratch is a few blocks, not copies of X.
X = data.states;
w = data.weights / sum(data.weights);
[M, n] = size(X);
penalty = [lambda(1) * ones(numel(pairs), 1); lambda(2) * ones(n, 1)];
rows = max(1, floor(2^20 / n));
fun = @objective;
  function [f, g, curv] = objective(theta)
    [W, b] = fit_unpack(theta, pairs, n);
    f = 0;
    G = zeros(n);
    gb = zeros(1, n);
    if nargout > 2
      weighted = zeros(M, n);
    end
    for first = 1:rows:M
      block = first:min(M, first + rows - 1);
      [fBlock, R, sech2] = blockTerms(X(block, :), w(block), W, b);
      if nargout > 2
        weighted(block, :) = w(block) .* sech2;
      end
      f = f + fBlock;
      G = G + X(block, :).' * R;
      gb = gb + sum(R, 1);
    end
    G = G + G.';
    f = -f + 0.5 * (penalty' * theta.^2);
    g = -[G(pairs); gb.'] + penalty .* theta;
    if nargout > 2
      curv = fit_pseudo_curvature(X, weighted, pairs, penalty, rows);
    end
  end
end

function [f, R, sech2] = blockTerms(X, w, W, b)
% log(2 cosh h) = |h| + log(q) and tanh h = sign(h) (2/q - 1) share
% q = 1 + exp(-2|h|), which cannot overflow; log(q) in place of log1p
% errs by less than 2^-53 a term, and is faster.
h = X * W + b.';
a = abs(h);
q = 1 + exp(-2 * a);
f = w.' * sum(X .* h - a - log(q), 2);
t = ((h > 0) - (h < 0)) .* (2 ./ q - 1);
R = w .* (X - t);
if nargout > 2
  sech2 = 4 * (q - 1) ./ q.^2;           % 1 - tanh^2 h, without cancellation
end
end
