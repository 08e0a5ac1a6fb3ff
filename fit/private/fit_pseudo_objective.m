function obj = fit_pseudo_objective(data, pairs, singleProducts)
% The negative weighted mean log pseudo-likelihood,
%   F = -(1/sum w) sum_m w_m sum_j [x_mj h_mj - log(2 cosh h_mj)],
% h = X W + b' (W symmetric, zero diagonal), and its gradient: two
% M-by-n by n-by-n products, X W and X' R with R = w .* (X - tanh h).
% [f, g, curv] = obj(theta).  The plug-in isingpseudo computes both in one
% threaded pass, reading the states as they are held (one byte a spin),
% and the Hessian's products with a direction (curv.Hv, exact, a pass
% each; with the mean-field preconditioner of fit_pseudo_preconditioner,
% as below); without it
% the M code below runs over blocks of rows, so that the elementwise work
% on h stays in cache and the scratch is a few blocks, not copies of X
% (its curvature, fit_pseudo_curvature, holds an M x n array and the
% states as doubles).
% With singleProducts true (and the plug-in), curv.Hv is two products in
% single precision of copies of the states and of the curvature weights
% the evaluation returns (fit_pseudo_weights_curvature): a fraction of the
% cost of the plug-in's own product, which makes a pass of its own, and
% rounded to about 1e-7 of its size (curv.exact false); the copies take
% 12 M n bytes.  Where W = 0 (a fit's default start, the independent
% model) it makes no pass: there h = b in every state, and F, its
% gradient and its exact Hessian come from the data's moments.
X = data.states;
n = size(X, 2);
moments = [data.pair, data.mean(:); data.mean(:).', 1];
[j, k] = ind2sub([n n], pairs(:));
if exist('isingpseudo', 'file') ~= 3
  obj = @(theta) blockObjective(theta, X, data.weights / sum(data.weights), pairs);
elseif nargin > 2 && singleProducts
  A = single([fit_state_rows(X, 1:size(X, 1)), ones(size(X, 1), 1)]);
  At = A.';
  obj = @singleObjective;
else
  obj = @pluginObjective;
end
  function [f, g, curv] = singleObjective(theta)
    if ~any(theta(1:numel(pairs)))
      [f, g, curv] = withoutCouplings(data, pairs, theta(numel(pairs) + 1:end));
      return
    end
    [W, b] = fit_unpack_theta(theta, pairs, n);
    if nargout > 2
      [f, GW, gb, D] = isingpseudo(W, b, X, data.weights);
      curv = fit_pseudo_weights_curvature(A, At, D, pairs, moments);
    else
      [f, GW, gb] = isingpseudo(W, b, X, data.weights);
    end
    g = [GW(pairs); gb];
  end
  function [f, g, curv] = pluginObjective(theta)
    [W, b] = fit_unpack_theta(theta, pairs, n);
    [f, GW, gb] = isingpseudo(W, b, X, data.weights);
    g = [GW(pairs); gb];
    if nargout > 2
      % Node j's curvature in any of its parameters is d_j, the sum of
      % w (1 - tanh^2 h_j), and the Hessian's product with [0; 1] has d
      % as its biases' part.
      [~, d] = isingpseudo(W, b, X, data.weights, zeros(n), ones(n, 1));
      curv = struct('Hv', @(v) curvatureProduct(W, b, v), 'exact', true, ...
                    'diagonal', [d(j) + d(k); d], ...
                    'preconditioner', @(shift) fit_pseudo_preconditioner(moments, d, pairs, shift));
    end
  end
  function Hv = curvatureProduct(W, b, v)
    [V, vb] = fit_unpack_theta(v, pairs, n);
    [HW, Hb] = isingpseudo(W, b, X, data.weights, V, vb);
    Hv = [HW(pairs); Hb];
  end
end

function [f, g, curv] = blockObjective(theta, X, w, pairs)
[M, n] = size(X);
[W, b] = fit_unpack_theta(theta, pairs, n);
rows = max(1, floor(2^20 / n));
f = 0;
G = zeros(n);
gb = zeros(1, n);
weighted = zeros(M * (nargout > 2), n);
for first = 1:rows:M
  block = first:min(M, first + rows - 1);
  S = fit_state_rows(X, block);
  [fBlock, R, sech2] = blockTerms(S, w(block), W, b);
  f = f + fBlock;
  G = G + S.' * R;
  gb = gb + sum(R, 1);
  if nargout > 2
    weighted(block, :) = w(block) .* sech2;
  end
end
G = G + G.';
f = -f;
g = -[G(pairs); gb.'];
curv = struct();
if nargout > 2
  curv = fit_pseudo_curvature(fit_state_rows(X, 1:M), weighted, pairs, zeros(numel(g), 1), rows);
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
R = w .* (X - ((h > 0) - (h < 0)) .* (2 ./ q - 1));
sech2 = 4 * (q - 1) ./ q.^2;           % 1 - tanh^2 h, without cancellation
end

function [f, g, curv] = withoutCouplings(data, pairs, b)
% At W = 0 every state's fields are b: with t = tanh b and s = sech^2 b,
% F = sum_j log(2 cosh b_j) - m_j b_j, the gradient is
% -[(C - m t') + (C - m t')'](pairs) and -(m - t) (C the weighted pair
% moments, diagonal 1; m the means), and a Hessian product is
% [X 1]' w ([X 1] [V; c']) diag(s) = Q [V; c'] diag(s), Q the moments of
% [X 1]: n^3 work, none over the states.  Its mean-field preconditioner
% is exact here (every state weighs the same).
n = numel(data.mean);
m = data.mean(:);
b = b(:);
t = tanh(b);
s = 4 ./ (exp(b) + exp(-b)).^2;        % sech^2, without cancellation
f = sum(abs(b) + log(1 + exp(-2 * abs(b))) - m .* b);
G = data.pair - m * t.';
G = G + G.';
g = -[G(pairs); m - t];
Q = [data.pair, m; m.', 1];
[j, k] = ind2sub([n n], pairs(:));
curv = struct('Hv', @times, 'diagonal', [s(j) + s(k); s], 'exact', true, ...
              'preconditioner', @(shift) fit_pseudo_preconditioner(Q, s, pairs, shift));
  function Hv = times(v)
    [V, c] = fit_unpack_theta(v, pairs, n);
    H = (Q * [V; c.']) .* s.';
    S = H(1:n, :);
    S = S + S.';
    Hv = [S(pairs); H(n + 1, :).'];
  end
end
