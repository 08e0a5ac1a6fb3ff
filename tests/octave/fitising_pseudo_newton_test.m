## fitising's pseudo-likelihood Newton steps: the single-precision
## Hessian products from isingpseudo's curvature weights against the
## plug-in's exact products, and fits of a sparse planted model that end at
## a zero gradient (recomputed from the definition) in few evaluations,
## from zero and from a saturated start, with limited-memory BFGS (the L1
## fits) at the same optimum.  The minimiser and its objective are private
## to fitising, so those calls run inside its private folder.

## A sparse model: about 4 couplings of +-0.5 a spin, Gibbs states.
%!function X = sparse_states (n, M, seed)
%!  rand ("state", seed);  randn ("state", seed);
%!  W = 0.5 * sign (randn (n)) .* (rand (n) < 4 / (n - 1));
%!  W = triu (W, 1);  W = W + W';
%!  X = isingsample (W, 0.2 * randn (n, 1), M, "Method", "gibbs", "Sweeps", 50, "Seed", seed, "Class", "int8");
%!endfunction

## The largest entry of the pseudo-likelihood's gradient, L2 on the
## couplings (as fitising's scalar 'L2'), over the pairs a mask fits; with
## L1 on the couplings, of its least subgradient.
%!function g = largest_gradient (X, W, b, l2, mask = true (columns (X)), l1 = 0)
%!  S = double (X);  M = rows (S);  upper = triu (mask | mask', 1);
%!  R = S - tanh (S * W + b');
%!  G = S' * R / M;
%!  gW = -(G(upper) + G'(upper)) + l2 * W(upper);
%!  w = W(upper);
%!  gW = (w != 0) .* (gW + l1 * sign (w)) + (w == 0) .* sign (gW) .* max (0, abs (gW) - l1);
%!  g = max (abs ([gW; -mean(R, 1)']));
%!endfunction

%!shared X, n
%! n = 24;
%! X = sparse_states (n, 6000, 3);

## The products in single precision are the exact ones within 1e-6 of
## their size, and the diagonal is the products' own diagonal.
%!test
%! pairs = find (triu (true (n), 1));  P = numel (pairs) + n;
%! data = in_private (@fit_data, X, "", []);
%! fast = in_private (@fit_pseudo_objective, data, pairs, true);
%! exact = in_private (@fit_pseudo_objective, data, pairs);
%! randn ("state", 4);
%! theta = 0.3 * randn (P, 1);  v = randn (P, 1);
%! [f1, g1, c1] = in_private (fast, theta);
%! [f0, g0, c0] = in_private (exact, theta);
%! H1 = in_private (c1.Hv, v);  H0 = in_private (c0.Hv, v);
%! assert (same_bits (f1, f0) && same_bits (g1, g0));
%! assert (! c1.exact && c0.exact);
%! assert (H1, H0, 1e-6 * max (abs (H0)));
%! assert (c1.diagonal, c0.diagonal, 1e-6 * max (c0.diagonal));
%! ## Without couplings (zero, and the independent model a fit starts
%! ## from), value, gradient and exact products from the moments, with
%! ## weights and a mask.
%! w = 1 + mod ((1:rows (X)).', 4);
%! mask = rand (n) < 0.7;
%! data = in_private (@fit_data, X, "", w);
%! pairs = in_private (@fit_fitted_pairs, mask, n);
%! fast = in_private (@fit_pseudo_objective, data, pairs, true);
%! exact = in_private (@fit_pseudo_objective, data, pairs);
%! for b = {zeros(n, 1), 2 * randn(n, 1)}
%!   start = [zeros(numel (pairs), 1); b{1}];  v = randn (size (start));
%!   [f1, g1, c1] = in_private (fast, start);
%!   [f0, g0, c0] = in_private (exact, start);
%!   assert (f1, f0, 1e-13 * max (1, abs (f0)));
%!   assert (g1, g0, 1e-13);
%!   assert (in_private (c1.Hv, v), in_private (c0.Hv, v), 1e-12);
%!   assert (c1.diagonal, c0.diagonal, 1e-13);
%! endfor

## The mean-field preconditioner inverts the Hessian where every state's
## curvature weights are the same, that of the independent model: exactly
## (to the small weight it gives the constant) with equal biases and the
## couplings' and biases' penalties, and without
## a penalty for any biases.
%!test
%! data = in_private (@fit_data, X, "", 1 + mod ((1:rows (X)).', 3));
%! pairs = find (triu (true (n), 1));  np = numel (pairs);
%! obj = in_private (@fit_pseudo_objective, data, pairs, true);
%! randn ("state", 6);
%! cases = {0.7 * ones(n, 1), [0.1 * ones(np, 1); 0.05 * ones(n, 1)];
%!          randn(n, 1), zeros(np + n, 1)};
%! for c = 1:rows (cases)
%!   [~, ~, curv] = in_private (obj, [zeros(np, 1); cases{c, 1}]);
%!   shift = cases{c, 2};
%!   solve = in_private (curv.preconditioner, shift);
%!   v = randn (np + n, 1);
%!   Hv = in_private (curv.Hv, v) + shift .* v;
%!   assert (in_private (solve, Hv), v, 1e-5 * max (abs (v)));
%! endfor

## Spike-like data, where the curvature weights vary most from state to
## state, and a spin that copies another (its moments singular), fitted to
## a zero gradient, every pair or a mask's, and with L1.
%!test
%! S = double (sparse_states (20, 4000, 8));
%! S(:, 1:19) = 2 * (rand (4000, 19) < 0.002 + 0.02 * rand (1, 19)) - 1;
%! S(:, 20) = S(:, 5);
%! mask = rand (20) < 0.3;
%! for l2 = [1e-4 1]
%!   fit = fitising (S, "Method", "pseudo", "L2", l2, "TolGrad", 1e-9);
%!   assert (fit.converged, true, fit.exitMessage);
%!   assert (largest_gradient (S, fit.W, fit.b, l2) <= 1e-8);
%!   fit = fitising (S, "Method", "pseudo", "L2", l2, "TolGrad", 1e-9, "Mask", mask);
%!   assert (fit.converged, true, fit.exitMessage);
%!   assert (largest_gradient (S, fit.W, fit.b, l2, mask) <= 1e-8);
%!   assert (all (fit.W(! (mask | mask')) == 0));
%!   fit = fitising (S, "Method", "pseudo", "L2", l2, "L1", 1e-4, "TolGrad", 1e-9);
%!   assert (fit.converged, true, fit.exitMessage);
%!   assert (largest_gradient (S, fit.W, fit.b, l2, true (20), 1e-4) <= 1e-8);
%!   assert (fit.evaluations <= 30);
%! endfor

## From zero and from b = 30 (every spin +1, no curvature at the start) to
## the same zero gradient, in few evaluations; the L1-free fit takes Newton
## steps and an L1 of 0 the same optimum; OutputFcn stops a Newton fit.
%!test
%! l2 = 1e-3;
%! zero = fitising (X, "Method", "pseudo", "L2", l2);
%! assert (zero.converged && zero.evaluations <= 15);
%! assert (largest_gradient (X, zero.W, zero.b, l2) <= 1e-8);
%! hot = fitising (X, "Method", "pseudo", "L2", l2, "Init", struct ("W", zeros (n), "b", 30 * ones (n, 1)));
%! assert (hot.converged);
%! assert ([hot.W(:); hot.b], [zero.W(:); zero.b], 1e-6);
%! sparse = fitising (X, "Method", "pseudo", "L2", l2, "L1", 1e-3);
%! assert (sparse.converged && any (sparse.W(:) == 0));
%! stopped = fitising (X, "Method", "pseudo", "L2", l2, "OutputFcn", @(x, v, s) v.iteration >= 2);
%! assert (! stopped.converged && stopped.iterations == 2);
%! assert (stopped.exitFlag, "outputFcn");

## The minimiser on the objective as fitising builds it, against limited-
## memory BFGS on the same objective, without and with L1 (orthant-wise
## both): the same optimum, a third of the evaluations or fewer, and with
## L1 the same couplings at zero; MaxIter ends it with its word.
%!test
%! pairs = find (triu (true (n), 1));  P = numel (pairs) + n;
%! data = in_private (@fit_data, X, "", []);
%! obj = in_private (@() fit_penalty (fit_pseudo_objective (data, pairs, true), 1e-3 * ones (P, 1)));
%! opt = struct ("l1", 0, "tolGrad", 1e-9, "maxIter", 300, "onIter", @(s) deal (false, ""));
%! for l1 = {0, [1e-2 * ones(numel (pairs), 1); zeros(n, 1)]}
%!   opt.l1 = l1{1};
%!   [newton, out] = in_private (@fit_pseudo_newton, obj, zeros (P, 1), opt);
%!   [lbfgs, old] = in_private (@fit_lbfgs, obj, zeros (P, 1), opt);
%!   assert (out.converged, true, out.exitMessage);
%!   assert (old.converged, true, old.exitMessage);
%!   assert (newton, lbfgs, 1e-6);
%!   assert (newton == 0, lbfgs == 0);
%!   assert (out.evaluations * 3 < old.evaluations);
%! endfor
%! assert (nnz (newton) < 0.7 * P);
%! opt.maxIter = 2;
%! [~, out] = in_private (@fit_pseudo_newton, obj, zeros (P, 1), opt);
%! assert (out.exitFlag, "maxIter");
%! assert (out.iterations == 2 && ! out.converged);
