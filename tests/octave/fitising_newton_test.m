## fitising's Newton steps: the curvature each objective gives against
## enumeration and finite differences, and fits of sparse, spike-like
## data that reach a gradient of 1e-8 in few evaluations and meet their
## optimality conditions (exact gradients from vorlane), also from a
## saturated start and with an L1 term.  The curvature is private to
## fitising, so those tests run inside its private folder.

## Spike-like 0/1 data: rates 0.01 to 0.1, a few strong couplings.
%!function [X, W, b] = spikes (n, M, seed)
%!  rand ("state", seed);  randn ("state", seed);
%!  J = 2 * (rand (n) < 0.15) .* sign (randn (n));  J = triu (J, 1);  J = J + J';
%!  h = log (linspace (0.01, 0.1, n)' ./ 0.95);
%!  W = J / 4;  b = h / 2 + sum (J, 2) / 4;
%!  X = (planted_states (W, b, M, seed) + 1) / 2;
%!endfunction

## Exact gradient of F (+-1 moments) at a fit, and its L1 optimality gap.
%!function gap = optimality_gap (fit, X, l2, l1)
%!  S = 2 * X - 1;  n = columns (S);
%!  [~, DW, Db] = vorlane (fit.W, fit.b);
%!  upper = triu (true (n), 1);
%!  C = S' * S / rows (S);
%!  gW = 2 * DW(upper) - C(upper) + l2 * fit.W(upper);
%!  w = fit.W(upper);
%!  gapW = abs (gW + l1 * sign (w));
%!  gapW(w == 0) = max (abs (gW(w == 0)) - l1, 0);
%!  gap = max ([gapW; abs(Db - mean (S, 1)')]);
%!endfunction

## The exact Fisher matrix against the covariance of the statistics over
## all states, with a mask; the sparse-data closure is exact for
## independent spins and in every entry of statistics that share a spin.
%!test
%! n = 7;  randn ("state", 4);  rand ("state", 4);
%! W = randn (n) / 2;  W = (W + W') / 2;  W(1:n+1:end) = 0;  b = randn (n, 1) - 1;
%! pairs = find (triu (rand (n) < 0.7, 1));
%! [j, k] = ind2sub ([n n], pairs);
%! S = all_states (n);  [~, p] = vorlane (W, b);
%! T = [S(:, j) .* S(:, k), S];
%! mu = T' * p(:);  H = T' * (p(:) .* T) - mu * mu';
%! assert (in_private (@fit_exact_fisher, W, b, pairs), H, 1e-13);
%! [~, DW, Db] = vorlane (W, b);
%! Hc = in_private (@fit_fisher_closure, Db, 2 * DW + eye (n), pairs);
%! stats = [j k; (1:n)' (1:n)'];
%! share = false (rows (stats));
%! for a = 1:rows (stats)
%!   share(a, :) = any (ismember (stats, stats(a, :)), 2)';
%! endfor
%! assert (Hc(share), H(share), 1e-13);
%! [~, DW, Db] = vorlane (zeros (n), b);
%! assert (in_private (@fit_fisher_closure, Db, 2 * DW + eye (n), pairs), ...
%!         in_private (@fit_exact_fisher, zeros (n), b, pairs), 1e-13);

## The secant correction of an approximate curvature: the compact form
## against BFGS updates one pair at a time, and a pair that shows no
## positive curvature left out.
%!test
%! randn ("state", 8);
%! P = 9;  A = randn (P);  B0 = A' * A + eye (P);  H = B0 + diag (1:P);
%! memory = in_private (@fit_secant_memory);
%! steps = randn (P, 4);
%! for i = 1:4
%!   memory = in_private (@fit_secant_memory, memory, steps(:, i), H * steps(:, i), 3);
%! endfor
%! assert (memory.S, steps(:, 2:4));
%! sequential = B0;
%! for i = 1:3
%!   s = memory.S(:, i);  y = memory.Y(:, i);
%!   sequential = sequential - (sequential * s) * (sequential * s)' / (s' * sequential * s) + y * y' / (s' * y);
%! endfor
%! assert (in_private (@fit_secant_corrected, B0, memory), sequential, 1e-10 * norm (sequential));
%! kept = in_private (@fit_secant_memory, memory, memory.S(:, 1), -memory.Y(:, 1), 3);
%! assert (kept, memory);

## The pseudo-likelihood's Hessian products against central differences
## of its gradient, and its diagonal against the products' entries.
%!test
%! [X, W, b] = spikes (6, 500, 5);
%! l2 = [0.01 * ones(15, 1); 0.02 * ones(6, 1)];
%! funs = in_private (@(X) {fit_penalty(fit_pseudo_objective (fit_data (X, "", []), fit_fitted_pairs ([], 6)), l2)}, X);
%! fun = funs{1};
%! randn ("state", 6);
%! theta = randn (21, 1) / 2;  v = randn (21, 1);
%! [~, ~, curv] = in_private (fun, theta);
%! [~, gp] = in_private (fun, theta + 1e-5 * v);
%! [~, gm] = in_private (fun, theta - 1e-5 * v);
%! assert (in_private (curv.Hv, v), (gp - gm) / 2e-5, 1e-8);
%! E = eye (21);
%! entries = in_private (@() arrayfun (@(i) E(:, i)' * curv.Hv (E(:, i)), (1:21)'));
%! assert (curv.diagonal, entries, 1e-13);

## Sparse data fit to 1e-8 in few evaluations, exactly optimal: exact
## curvature (n = 10, also with an L1 term, whose steps must not be cut
## into ones that go uphill; n = 16, 1000 iterations without converging
## with limited-memory BFGS; with 20000 states the last steps meet F's
## rounding, where a trial that did not shrink the gradient was once tried
## again and again), and from a saturated start (b = 30) to the same fit.
%!test
%! cases = {10, 0, 15, 4000, 1;  16, 0, 30, 4000, 2;  10, 0.002, 45, 4000, 3;  16, 0, 30, 20000, 1};
%! for i = 1:rows (cases)
%!   X = spikes (cases{i, 1}, cases{i, 4}, cases{i, 5});
%!   fit = fitising (X, "Method", "exact", "L2", 0.01, "L1", cases{i, 2});
%!   assert (fit.converged && fit.gradient <= 1e-8);
%!   assert (fit.evaluations <= cases{i, 3});
%!   assert (optimality_gap (fit, X, 0.01, cases{i, 2}) <= 1e-8);
%! endfor
%! X = spikes (10, 4000, 1);
%! zero = fitising (X, "Method", "exact", "L2", 0.01);
%! hot = fitising (X, "Method", "exact", "L2", 0.01, "Init", struct ("W", zeros (10), "b", 30 * ones (10, 1)));
%! assert (hot.converged);
%! assert ([hot.W(:); hot.b], [zero.W(:); zero.b], 1e-7);

## The closure's error makes the last digits converge linearly, yet to
## the exact optimum: Newton steps on it (the curvature of fits beyond the
## exact Fisher matrix's reach), the gradient checked from vorlane.
%!test
%! n = 16;  X = spikes (n, 4000, 2);
%! data = in_private (@fit_data, X, "", []);
%! pairs = in_private (@fit_fitted_pairs, [], n);
%! closure = @(W, b, DW, Db) struct ("H", fit_fisher_closure (Db, 2 * DW + eye (n), pairs), "exact", false);
%! oracle = in_private (@fit_exact_oracle, n);
%! obj = in_private (@fit_exact_objective, data, pairs, oracle, closure);
%! obj = in_private (@fit_penalty, obj, [0.01 * ones(numel (pairs), 1); zeros(n, 1)]);
%! opt = struct ("l1", 0, "tolGrad", 1e-8, "maxIter", 200, "onIter", @(s) deal (false, ""));
%! [theta, out] = in_private (@fit_newton, obj, zeros (numel (pairs) + n, 1), opt);
%! assert (out.converged && out.evaluations <= 80);
%! [W, b] = in_private (@fit_unpack_theta, theta, pairs, n);
%! assert (optimality_gap (struct ("W", W, "b", b), X, 0.01, 0) <= 1e-8);

## On denser data the closure's steps stall (this fit took 80 evaluations
## and ended short of 1e-8): offered the exact matrix, the minimiser turns
## to it and converges in a few more.
%!test
%! n = 16;  X = spikes (n, 20000, 1);
%! data = in_private (@fit_data, X, "", []);
%! pairs = in_private (@fit_fitted_pairs, [], n);
%! closure = @(W, b, DW, Db) struct ("H", fit_fisher_closure (Db, 2 * DW + eye (n), pairs), "exact", false, ...
%!                                  "exactly", @() struct ("H", fit_exact_fisher (W, b, pairs), "exact", true));
%! oracle = in_private (@fit_exact_oracle, n);
%! obj = in_private (@fit_exact_objective, data, pairs, oracle, closure);
%! obj = in_private (@fit_penalty, obj, [0.01 * ones(numel (pairs), 1); zeros(n, 1)]);
%! opt = struct ("l1", 0, "tolGrad", 1e-8, "maxIter", 200, "onIter", @(s) deal (false, ""));
%! theta0 = in_private (@fit_initial_theta, [], pairs, data);
%! [theta, out] = in_private (@fit_newton, obj, theta0, opt);
%! assert (out.converged && out.evaluations <= 30);
%! [W, b] = in_private (@fit_unpack_theta, theta, pairs, n);
%! assert (optimality_gap (struct ("W", W, "b", b), X, 0.01, 0) <= 1e-8);
%! ## Not offered the exact matrix, a fit of 20 such spins (1000
%! ## iterations to a gradient of 2e-4) says once that it has stalled.
%! n = 20;  X = spikes (n, 20000, 2);
%! data = in_private (@fit_data, X, "", []);
%! pairs = in_private (@fit_fitted_pairs, [], n);
%! closureOnly = @(W, b, DW, Db) struct ("H", fit_fisher_closure (Db, 2 * DW + eye (n), pairs), "exact", false);
%! theta0 = in_private (@fit_initial_theta, [], pairs, data);
%! obj = in_private (@fit_exact_objective, data, pairs, in_private (@fit_exact_oracle, n), closureOnly);
%! obj = in_private (@fit_penalty, obj, [0.01 * ones(numel (pairs), 1); zeros(n, 1)]);
%! state = warning ();
%! warning ("on", "quiet");
%! unwind_protect
%!   lastwarn ("", "");
%!   in_private (@fit_newton, obj, theta0, setfield (opt, "maxIter", 40));
%!   [~, id] = lastwarn ();
%!   assert (id, "isingmex:fitising:closureStalled");
%! unwind_protect_cleanup
%!   warning (state);
%! end_unwind_protect

## A pseudo-likelihood fit of sparse data converges to a zero gradient,
## recomputed from the objective's definition; Newton steps on the
## objective's Hessian products reach it in few evaluations.
%!test
%! X = 2 * spikes (12, 3000, 7) - 1;
%! fit = fitising (X, "Method", "pseudo", "L2", 1e-3);
%! assert (fit.converged);
%! l2 = [1e-3 * ones(66, 1); zeros(12, 1)];
%! obj = in_private (@() fit_penalty (fit_pseudo_objective (fit_data (X, "", []), fit_fitted_pairs ([], 12)), l2));
%! opt = struct ("l1", 0, "tolGrad", 1e-8, "maxIter", 100, "onIter", @(s) deal (false, ""));
%! [theta, out] = in_private (@fit_newton, obj, zeros (78, 1), opt);
%! assert (out.converged && out.evaluations <= 30);
%! assert (theta, [fit.W(triu (true (12), 1)); fit.b], 1e-4);   # both within 1e-8 of a zero gradient
%! R = X - tanh (X * fit.W + fit.b');
%! G = X' * R / rows (X);  upper = triu (true (12), 1);
%! g = [-(G(upper) + G'(upper)) + 1e-3 * fit.W(upper); -mean(R, 1)'];
%! assert (max (abs (g)) <= 1e-8);
