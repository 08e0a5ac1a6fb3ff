function solve = fit_pseudo_preconditioner(moments, d, pairs, shift)
% An approximate inverse of the pseudo-likelihood's Hessian (plus the
% diagonal shift, a penalty's curvature), as a handle r -> M \ r, for
% preconditioned conjugate gradients.  Node j's curvature block is
% At diag(w sech^2 h_j) A with A = [X 1]; in place of the state-by-state
% weights it takes their sum d_j times the states' moments Q = A' w A /
% sum w (moments, n+1 square): a Hessian of mean fields, whose product
% with the symmetric matrix U = [V c; c' 0] of a direction is
% Q U D + D U Q (D = diag(d, 0)), read off the diagonal.  That operator
% has an exact inverse at n^3 cost: with Y = D^(-1/2) E, E Lambda E' the
% eigendecomposition of D^(-1/2) Q D^(-1/2), it is
% U = Y ((Y' R Y) ./ (lambda_a + lambda_b)) Y'; the zero diagonal of U
% (no spin couples to itself) is met by choosing R's diagonal, an
% (n+1)-square system solved once.  That system costs n^4 to form: beyond
% 150 spins (or where it is singular) the inverse is only restricted to
% the off-diagonal entries, as with a mask.  It has the exact Hessian's
% diagonal, and it keeps the states' correlations, which the diagonal
% alone misses: on sparse planted models and on spike-like data conjugate
% gradients then need several times fewer products
% (doc/benchmarks-fitising.md).
% The shift (uniform over the couplings, s, and over the biases, t)
% enters as Q + diag(s ./ (2 d), t / mean d): exact where the d are
% equal, larger where they differ.  The constant's own weight is a small
% fraction of the least d, so that D can be inverted.
% With a Mask, the pairs not fitted are held at zero in R and not read
% from U: the inverse restricted to the fitted pairs, still positive
% definite, and better than the diagonal on the masks tried.
n = numel(d);
np = numel(pairs);
if ~(min(d) > 0) || ~all(isfinite(d))
  solve = @(r) r ./ diagonal(d, pairs, shift);
  return
end
d = d(:);
s = 0;
if np > 0
  s = mean(shift(1:np));
end
t = mean(shift(np + 1:end));
weights = [d; 1e-6 * min(d)];
Q = moments + diag([s ./ (2 * d); t / exp(mean(log(d)))]);
root = 1 ./ sqrt(weights);
[E, lambda] = eig((root .* Q .* root.' + (root .* Q .* root.').') / 2, 'vector');
lambda = max(lambda, 1e-12 * max(lambda));   % moments of collinear spins
Y = root .* E;
F = 1 ./ (lambda + lambda.');
[upper, lower] = entries(pairs, n);
onDiagonal = 1:n + 2:(n + 1)^2;
if ~all(isfinite(Y(:)))
  solve = @(r) r ./ diagonal(d, pairs, shift);
  return
end
K = [];
if n <= 150
  [K, failed] = chol(diagonalResponses(Y, F));
  if failed
    K = [];
  end
end
solve = @apply;
  function x = apply(r)
    R = zeros(n + 1);
    R(upper) = r;  R(lower) = r;
    U = Y * ((Y.' * R * Y) .* F) * Y.';
    if ~isempty(K)
      R(onDiagonal) = -(K \ (K.' \ U(onDiagonal).'));
      U = Y * ((Y.' * R * Y) .* F) * Y.';
    end
    x = U(upper);
  end
end

function K = diagonalResponses(Y, F)
% K(j, l): the diagonal entry l of the inverse's response to R = e_j e_j',
% sum over a, b of F_ab Y_ja Y_jb Y_la Y_lb: one product.
m = size(Y, 1);
Omega = reshape(Y .* permute(Y, [1 3 2]), m, m^2);
K = (Omega .* F(:).') * Omega.';
K = (K + K.') / 2;
end

function [upper, lower] = entries(pairs, n)
% Where theta's entries sit in U: pair (j, k) at (j, k) and (k, j), bias
% j at (j, n+1) and (n+1, j).
[j, k] = ind2sub([n n], pairs(:));
rows = [j; (1:n).'];
cols = [k; (n + 1) * ones(n, 1)];
upper = sub2ind([n + 1, n + 1], rows, cols);
lower = sub2ind([n + 1, n + 1], cols, rows);
end

function h = diagonal(d, pairs, shift)
n = numel(d);
[j, k] = ind2sub([n n], pairs(:));
h = [d(j) + d(k); d(:)] + shift;
h = max(h, 1e-4 * max(h));
if ~(max(h) > 0)
  h = ones(size(h));
end
end
