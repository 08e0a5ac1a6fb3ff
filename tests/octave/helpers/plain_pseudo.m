## [f, GW, gb] = plain_pseudo (W, b, S, w)
## [HW, Hb] = plain_pseudo (W, b, S, w, V, vb)
## The pseudo-likelihood's formulas in M, as fitising's objective writes
## them (fit_pseudo_objective.m), on -1/+1 doubles S: the negative weighted
## mean log pseudo-likelihood, its gradient (GW symmetric, zero diagonal)
## and, with a direction, the Hessian's product with it.
function [a, c, d] = plain_pseudo (W, b, S, w, V, vb)
  n = columns (S);
  W = (W + W.') / 2;  W(1:n+1:end) = 0;
  if (isempty (w))
    w = ones (rows (S), 1);
  endif
  w = w(:) / sum (w);
  h = S * W + b(:).';
  q = 1 + exp (-2 * abs (h));
  t = ((h > 0) - (h < 0)) .* (2 ./ q - 1);
  if (nargin < 5)
    a = -(w.' * sum (S .* h - abs (h) - log (q), 2));
    R = -(w .* (S - t));
  else
    V = (V + V.') / 2;  V(1:n+1:end) = 0;
    R = w .* (1 - t.^2) .* (S * V + vb(:).');
  endif
  G = S.' * R;
  G = G + G.';
  G(1:n+1:end) = 0;
  if (nargin < 5)
    c = G;  d = sum (R, 1).';
  else
    a = G;  c = sum (R, 1).';
  endif
endfunction
