## fitising's own minimiser against the published L-BFGS library
## (lbfgs_reference, a test-only plug-in): on the same problems, smooth and
## with an L1 term, both reach the same optimum, ours in a comparable
## number of evaluations.  The minimiser is private to fitising, so the
## tests run inside its private folder.

%!function [f, g] = rosenbrock (x)
%!  a = x(1:2:end);  b = x(2:2:end);
%!  f = sum (100 * (b - a.^2).^2 + (1 - a).^2);
%!  g = zeros (size (x));
%!  g(1:2:end) = -400 * a .* (b - a.^2) - 2 * (1 - a);
%!  g(2:2:end) = 200 * (b - a.^2);
%!endfunction

%!function [f, g] = least_squares (x, A, y)
%!  r = A * x - y;
%!  f = 0.5 * (r' * r);
%!  g = A' * r;
%!endfunction

%!function [x, out] = ours (fun, x0, l1)
%!  here = pwd ();
%!  cd (fullfile (fileparts (which ("fitising")), "private"));
%!  unwind_protect
%!    opt = struct ("l1", l1, "tolGrad", 1e-9, "maxIter", 2000, "memory", 6,
%!                  "maxTrials", 20, "onIter", @(s) deal (false, ""));
%!    [x, out] = fit_lbfgs (fun, x0, opt);
%!  unwind_protect_cleanup
%!    cd (here);
%!  end_unwind_protect
%!endfunction

%!function funs = fit_objectives (X)
%!  here = pwd ();
%!  cd (fullfile (fileparts (which ("fitising")), "private"));
%!  unwind_protect
%!    data = fit_data (X, "", []);
%!    pairs = fit_fitted_pairs ([], data.n);
%!    funs = {fit_exact_objective(data, pairs, fit_exact_oracle(data.n)), fit_pseudo_objective(data, pairs), numel(pairs)};
%!  unwind_protect_cleanup
%!    cd (here);
%!  end_unwind_protect
%!endfunction

%!function [f, g, curv] = quadratic (x, A, c, curv)
%!  f = 0.5 * x' * A * x - c' * x;
%!  g = A * x - c;
%!endfunction

## Each row: problem, start, L1 weight and the 0-based range [first, end)
## of the variables it applies to, as the library counts them.
%!test
%! randn ("state", 4);  rand ("state", 4);
%! A = randn (40, 12);  y = A * (randn (12, 1) .* (rand (12, 1) < 0.4)) + 0.1 * randn (40, 1);
%! X = 2 * (rand (400, 6) < 0.3 + 0.4 * rand (1, 6)) - 1;
%! X(:, 2) = X(:, 1) .* (2 * (rand (400, 1) < 0.8) - 1);
%! f = fit_objectives (X);
%! p = f{3};
%! cases = {
%!   "rosenbrock",   @rosenbrock,                     repmat([-1.2; 1], 5, 1), 0,    [0 0]
%!   "lasso",        @(x) least_squares(x, A, y),     zeros(12, 1),             3,    [0 12]
%!   "exact fit",    f{1},                            zeros(p + 6, 1),          0,    [0 0]
%!   "pseudo fit",   f{2},                            zeros(p + 6, 1),          0,    [0 0]
%!   "exact, L1",    f{1},                            zeros(p + 6, 1),          0.02, [0 p]
%!   "pseudo, L1",   f{2},                            zeros(p + 6, 1),          0.02, [0 p]
%! };
%! for i = 1:rows (cases)
%!   [name, fun, x0, c, range] = cases{i,:};
%!   l1 = zeros (size (x0));
%!   l1(range(1) + 1:range(2)) = c;
%!   [x, out] = ours (fun, x0, l1);
%!   [xr, ~, evals, status] = lbfgs_reference (fun, x0, c, range, 1e-10, 2000);
%!   ## -998, -1001: its line search stopped at rounding level.
%!   assert (any (status == [0 2 -998 -1001]), "%s: liblbfgs status %d", name, status);
%!   fr = fun (xr) + sum (l1 .* abs (xr));
%!   assert (out.converged, name);
%!   assert (abs (out.f - fr) <= 1e-10 * max (1, abs (fr)), "%s: F %.15g against %.15g", name, out.f, fr);
%!   assert (max (abs (x - xr)) <= 1e-6, "%s: x off by %g", name, max (abs (x - xr)));
%!   assert (out.evaluations <= 1.5 * evals + 5, "%s: %d evaluations against %d", name, out.evaluations, evals);
%!   printf ("  %-12s ours %4d evaluations, liblbfgs %4d\n", name, out.evaluations, evals);
%! endfor

## The seams the fits' methods share: the penalty wrapper adds its terms to
## the value, the gradient and either form of curvature (and is the
## objective itself without weights); the exact oracle's descriptor names
## the plug-in that serves n and its cost, twice for each further spin.
%!test
%! here = pwd ();
%! cd (fullfile (fileparts (which ("fitising")), "private"));
%! unwind_protect
%!   A = [2 1; 1 3];  c = [1; -1];  l2 = [0.5; 2];  x = [0.3; -0.7];
%!   quadratics = {@(x) quadratic(x, A, c, struct ("H", A, "exact", true))
%!                 @(x) quadratic(x, A, c, struct ("Hv", @(v) A * v))};
%!   for i = 1:2
%!     penalised = fit_penalty (quadratics{i}, l2);
%!     [f, g, curv] = penalised (x);
%!     assert (f, 0.5 * x' * (A + diag (l2)) * x - c' * x, 1e-15);
%!     assert (g, (A + diag (l2)) * x - c, 1e-15);
%!     assert (penalised (x), f);
%!     if i == 1
%!       assert ({curv.H, curv.exact}, {A + diag(l2), true});
%!     else
%!       assert (curv.Hv ([1; 2]), (A + diag (l2)) * [1; 2], 1e-15);
%!     endif
%!   endfor
%!   assert (func2str (fit_penalty (quadratics{1}, [0; 0])), func2str (quadratics{1}));
%!   [oracle, about] = fit_exact_oracle (5);
%!   assert ({about.name, about.split}, {"vorlane", ""});
%!   [logZ, DW, Db] = oracle (zeros (5), ones (5, 1));
%!   assert ([logZ, Db'], [5 * log(2 * cosh(1)), tanh(ones(1, 5))], 1e-12);
%!   if exist ("isingexact", "file") == 3
%!     [~, about] = fit_exact_oracle (8);
%!     assert ({about.name, about.spins, about.split}, {"isingexact", [8 40], "Slice"});
%!   endif
%!   [~, at35] = fit_exact_oracle (35);  [~, at36] = fit_exact_oracle (36);
%!   assert (at36.seconds / at35.seconds, 2, 1e-12);
%! unwind_protect_cleanup
%!   cd (here);
%! end_unwind_protect
