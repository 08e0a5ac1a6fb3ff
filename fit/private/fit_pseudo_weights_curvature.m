function curv = fit_pseudo_weights_curvature(A, At, D, pairs, moments)
% The pseudo-likelihood's Hessian products from the curvature weights an
% evaluation returns (isingpseudo's D = w .* sech^2 h, M x n single), in
% single precision: for v = [V(pairs); c], R = D .* (A [V; c']) and
% G = At R with A = [X 1] and At = A' held as singles, Hv is
% [G(pairs) + G'(pairs); G(n + 1, :)'].  Two products of the BLAS and one
% elementwise pass (the column of ones carries the biases); At held
% transposed makes the second product a plain one, which the BLAS runs
% faster than a transposed one.  The diagonal is node j's sum of D (in
% double), as in fit_pseudo_curvature; the preconditioner (a handle of
% the penalty's diagonal shift) is fit_pseudo_preconditioner's mean
% fields, from those sums and the states' moments [X 1]' w [X 1] / sum w.
n = size(D, 2);
d = sum(D, 1, 'double').';
[j, k] = ind2sub([n n], pairs(:));
curv = struct('Hv', @times, 'diagonal', [d(j) + d(k); d], 'exact', false, ...
              'preconditioner', @(shift) fit_pseudo_preconditioner(moments, d, pairs, shift));
  function Hv = times(v)
    [V, c] = fit_unpack_theta(v, pairs, n);
    G = At * (D .* (A * single([V; c.'])));
    S = G(1:n, :);
    S = S + S.';
    Hv = double([S(pairs); G(n + 1, :).']);
  end
end
