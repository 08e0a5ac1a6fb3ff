## pseudo_preconditioner ()
## How many Hessian products preconditioned conjugate gradients need on the
## pseudo-likelihood's Newton system at the fitted model, with the
## diagonal's inverse and with fitising's mean-field preconditioner
## (fit_pseudo_preconditioner), to residuals of 1e-2 and 1e-6 of the
## start's (a random right-hand side); and the condition numbers of the
## two preconditioned Hessians.  The Hessian is formed densely from node
## blocks [X 1]' diag(sech^2 h_j / M) [X 1]: sparse_planted (60, 2e4, 3)
## and spike_planted (40, 5e4, 2) as -1/+1 states, 'L2' 1e-4, 1e-2, 1.
function pseudo_preconditioner ()
  addpath (fullfile (fileparts (mfilename ("fullpath")), "..", "tests", "octave", "helpers"));   # in_private
  data = {sparse_planted(60, 2e4, 3), "sparse60"; 2 * double(spike_planted(40, 5e4, 2)) - 1, "spikes40"};
  for c = 1:rows (data)
    X = data{c, 1};
    [M, n] = size (X);
    pairs = find (triu (true (n), 1));
    moments = [X, ones(M, 1)]' * [X, ones(M, 1)] / M;
    for l2 = [1e-4 1e-2 1]
      fit = fitising (X, "Method", "pseudo", "L2", l2);
      D = (1 - tanh (X * fit.W + fit.b').^2) / M;
      shift = [l2 * ones(numel (pairs), 1); zeros(n, 1)];
      H = hessian (X, D, pairs) + diag (shift);
      solve = in_private (@fit_pseudo_preconditioner, moments, sum (D, 1)', pairs, shift);
      diagonal = @(r) r ./ diag (H);
      randn ("state", 1);  g = randn (rows (H), 1);
      printf ("%-8s L2 %-6g  diagonal: %3d, %3d products, kappa %6.1f;  mean field: %3d, %3d, kappa %5.1f\n", ...
              data{c, 2}, l2, products (H, g, diagonal, 1e-2), products (H, g, diagonal, 1e-6), ...
              kappa (H, diagonal), products (H, g, solve, 1e-2), products (H, g, solve, 1e-6), kappa (H, solve));
    endfor
  endfor
endfunction

function H = hessian (X, D, pairs)
  [M, n] = size (X);
  A = [X, ones(M, 1)];
  P = numel (pairs) + n;
  [j, k] = ind2sub ([n n], pairs);
  ## theta's entries in the node-wise parameters: pair (j, k) in nodes j and k
  rows = [sub2ind([n + 1, n], j, k); sub2ind([n + 1, n], k, j); sub2ind([n + 1, n], (n + 1) * ones (n, 1), (1:n)')];
  S = sparse (rows, [1:numel(pairs), 1:numel(pairs), numel(pairs) + (1:n)], 1, (n + 1) * n, P);
  blocks = cell (n, 1);
  for i = 1:n
    blocks{i} = A' * (D(:, i) .* A);
  endfor
  H = full (S' * blkdiag (blocks{:}) * S);
endfunction

function k = products (H, g, precondition, tolerance)
  p = zeros (size (g));  r = g;  z = precondition (r);  d = -z;  rz = r' * z;
  for k = 1:1000
    Hd = H * d;  alpha = rz / (d' * Hd);
    p += alpha * d;  r += alpha * Hd;
    if (norm (r) <= tolerance * norm (g))
      return;
    endif
    z = precondition (r);  rzNew = r' * z;
    d = -z + (rzNew / rz) * d;  rz = rzNew;
  endfor
endfunction

function c = kappa (H, precondition)
  ## the preconditioned Hessian's condition number, from its columns
  P = zeros (size (H));
  for i = 1:columns (H)
    P(:, i) = precondition (H(:, i));
  endfor
  e = real (eig (P));
  c = max (e) / min (e);
endfunction
