function curv = fit_pseudo_curvature(X, weighted, pairs, penalty, rows)
% The pseudo-likelihood objective's exact Hessian as products: node j's
% term has curvature X' diag(w (1 - tanh^2 h_j)) X in its parameters, and
% W_jk is shared by nodes j and k, so H v for v = [V(pairs); c] is
% [G(pairs) + G'(pairs); sum(R)] with R = weighted .* (X V + c') and
% G = X' R: two M-by-n by n-by-n products, over blocks of rows of
% X.  weighted holds w_m (1 - tanh^2 h_mj), M x n.  The diagonal (for the
% trust region's scale) is cheap: x^2 = 1, so node j's curvature in any of
% its parameters is d_j = sum_m weighted_mj.
[M, n] = size(X);
d = sum(weighted, 1).';
[j, k] = ind2sub([n n], pairs(:));
curv = struct('Hv', @times, 'diagonal', [d(j) + d(k); d] + penalty, 'exact', true);
  function Hv = times(v)
    [V, c] = fit_unpack_theta(v, pairs, n);
    G = zeros(n);
    gc = zeros(1, n);
    if M <= rows                  % one block: no copies of X's rows
      R = weighted .* (X * V + c.');
      G = X.' * R;
      gc = sum(R, 1);
    end
    for first = 1:rows:M * (M > rows)
      block = first:min(M, first + rows - 1);
      R = weighted(block, :) .* (X(block, :) * V + c.');
      G = G + X(block, :).' * R;
      gc = gc + sum(R, 1);
    end
    G = G + G.';
    Hv = [G(pairs); gc.'] + penalty .* v;
  end
end
