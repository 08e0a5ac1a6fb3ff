## g = pseudo_gradient (X, W, b, l2)
## The largest entry of the gradient of the negative mean log
## pseudo-likelihood plus (l2/2) sum_{j<k} W_jk^2 at (W, b), spin by spin as
## its definition reads: node j's term gives (x_k (x_j - tanh h_j)) for
## W_jk and node k's the same with j, k swapped.
function g = pseudo_gradient (X, W, b, l2)
  [M, n] = size (X);
  R = X - tanh (X * W + b');
  G = X' * R / M;
  upper = triu (true (n), 1);
  gW = -(G(upper) + G'(upper)) + l2 * W(upper);
  gb = -mean (R, 1)';
  g = max (abs ([gW; gb]));
endfunction
