## isingpseudo against the M formulas of fitising's pseudo-likelihood
## (plain_pseudo.m) on a table of small cases, every storage of the same
## spins with the same bits, every thread count with the same bits, and
## fitising's pseudo fits at their optimality conditions.

%!function X = stored (S, kind)
%!  switch (kind)
%!    case "int8",    X = int8 (S);
%!    case "logical", X = S > 0;
%!    case "uint8",   X = uint8 (S > 0);
%!    otherwise,      X = S;
%!  endswitch
%!endfunction

%!function [W, b, S, w] = draw_case (M, n, scale, weighted, masked, seed)
%!  rand ("seed", seed);  randn ("seed", seed);
%!  W = scale * randn (n);  W = (W + W.') / 2;  W(1:n+1:end) = 0;
%!  if (masked)
%!    W(rand (n) < 0.5) = 0;  W = triu (W, 1) + triu (W, 1).';
%!  endif
%!  b = scale * randn (n, 1);
%!  S = 2 * (rand (M, n) < 0.6) - 1;
%!  w = [];
%!  if (weighted)
%!    w = rand (M, 1);  w(1:3:end) = 0;  w(end) = 1;
%!  endif
%!endfunction

## M, n, scale, weighted, masked
%!shared cases
%! cases = [1 1 0.5 0 0; 9 2 0.5 1 0; 300 5 1 0 1; 300 12 0.3 1 1; 1000 7 6 1 0; 40 30 0.2 0 1];

%!test
%! for c = 1:rows (cases)
%!   [W, b, S, w] = draw_case (cases(c,1), cases(c,2), cases(c,3), cases(c,4), cases(c,5), c);
%!   [f0, G0, g0] = plain_pseudo (W, b, S, w);
%!   [f, G, g] = isingpseudo (W, b, int8 (S), w);
%!   assert (f, f0, 1e-13 * max (1, abs (f0)));
%!   assert (G, G0, 1e-13);
%!   assert (g, g0, 1e-13);
%!   for kind = {"logical", "uint8", "double"}
%!     [fk, Gk, gk] = isingpseudo (W, b, stored (S, kind{1}), w);
%!     assert (same_bits (fk, f) && same_bits (Gk, G) && same_bits (gk, g), "%s, case %d", kind{1}, c);
%!   endfor
%!   A = randn (columns (S));  vb = randn (columns (S), 1);
%!   [H0, h0] = plain_pseudo (W, b, S, w, A, vb);
%!   [H, h] = isingpseudo (W, b, stored (S, "logical"), w, A, vb);
%!   assert (H, H0, 1e-12);
%!   assert (h, h0, 1e-12);
%!   ## The curvature weights: the help's products from them are H's.
%!   [fd, Gd, gd, D] = isingpseudo (W, b, int8 (S), w);
%!   assert (same_bits (fd, f) && same_bits (Gd, G) && same_bits (gd, g));
%!   assert (class (D), "single");
%!   P = [S ones(rows (S), 1)];
%!   V = (A + A.') / 2 .* ! eye (columns (S));
%!   E = double (D) .* (P * [V; vb.']);
%!   HD = P.' * E;
%!   HD = HD(1:end-1, :) + HD(1:end-1, :).';
%!   HD(1:columns (S) + 1:end) = 0;
%!   assert (HD, H, 1e-6 * max (abs ([H(:); h])));
%!   assert (sum (E, 1).', h, 1e-6 * max (abs ([H(:); h])));
%! endfor

## Only the symmetric part of W off its diagonal counts, as for every
## plug-in; one result is the value alone.
%!test
%! [W, b, S] = draw_case (50, 4, 0.5, 0, 0, 3);
%! A = W + triu (ones (4)) - tril (ones (4));
%! A(1:5:end) = 3;
%! [f, G, g] = isingpseudo (W, b, int8 (S));
%! [fa, Ga, ga] = isingpseudo (A, b, int8 (S));
%! assert (same_bits (f, fa) && same_bits (G, Ga) && same_bits (g, ga));
%! assert (same_bits (isingpseudo (W, b, int8 (S)), f));

## Every thread count gives the same bits, over several chunks of rows.
%!test
%! [W, b, S] = draw_case (250001, 20, 0.2, 0, 0, 4);
%! X = int8 (S);  clear S;
%! unwind_protect
%!   setenv ("ISINGMEX_THREADS", "1");
%!   [f1, G1, g1] = isingpseudo (W, b, X);
%!   [H1, h1] = isingpseudo (W, b, X, [], W, b);
%!   for threads = {"2", "5"}
%!     setenv ("ISINGMEX_THREADS", threads{1});
%!     [f, G, g] = isingpseudo (W, b, X);
%!     [H, h] = isingpseudo (W, b, X, [], W, b);
%!     assert (same_bits (f, f1) && same_bits (G, G1) && same_bits (g, g1), threads{1});
%!     assert (same_bits (H, H1) && same_bits (h, h1), threads{1});
%!   endfor
%! unwind_protect_cleanup
%!   unsetenv ("ISINGMEX_THREADS");
%! end_unwind_protect

## fitising's pseudo fits, on states of every class, with weights, a mask
## and L2: the optimum's gradient (by the M formulas) vanishes, and the
## classes agree.
%!test
%! randn ("seed", 8);
%! n = 6;  Wt = 0.4 * randn (n);  Wt = (Wt + Wt.') / 2;  Wt(1:n+1:end) = 0;
%! S = double (isingsample (Wt, 0.2 * randn (n, 1), 3000, "Seed", 8));
%! mask = true (n);  mask(1, 2:3) = false;  mask(2:3, 1) = false;
%! w = 1 + mod ((1:3000).', 3);
%! pairs = find (triu (mask, 1));
%! for kind = {"int8", "logical", "double"}
%!   X = stored (S, kind{1});
%!   fit = fitising (X, "Method", "pseudo", "Weights", w, "Mask", mask, "L2", 0.01, "TolGrad", 1e-10);
%!   [~, G, g] = plain_pseudo (fit.W, fit.b, S, w);
%!   assert (max (abs ([G(pairs) + 0.01 * fit.W(pairs); g])) < 1e-9, kind{1});
%!   assert (all (fit.W(! mask) == 0));
%!   if (strcmp (kind{1}, "int8"))
%!     first = fit;
%!   else
%!     assert (fit.W, first.W, 1e-8);
%!     assert (fit.b, first.b, 1e-8);
%!   endif
%! endfor

## fitising's pseudo objective (private to it, so called from its folder):
## f and g against the M formulas plus the L2 terms, curv.Hv against
## central differences of g, and the data's moments taken by blocks
## against those of all the states at once.
%!test
%! [W, b, S, w] = draw_case (700, 6, 0.5, 1, 1, 9);
%! mask = W != 0;
%! penalty = [0.1 * ones(nnz (triu (mask, 1)), 1); 0.02 * ones(6, 1)];
%! v = sin (1:numel (penalty)).';
%! e = 1e-5;
%! here = pwd ();
%! cd (fullfile (fileparts (which ("fitising")), "private"));
%! unwind_protect
%!   data = fit_data (S > 0, "", w);
%!   pairs = fit_fitted_pairs (mask, 6);
%!   fun = fit_penalty (fit_pseudo_objective (data, pairs), penalty);
%!   theta = [W(pairs); b];
%!   [f, g, curv] = fun (theta);
%!   Hv = curv.Hv (v);
%!   [~, up] = fun (theta + e * v);
%!   [~, down] = fun (theta - e * v);
%! unwind_protect_cleanup
%!   cd (here);
%! end_unwind_protect
%! assert (islogical (data.states));
%! wn = w / sum (w);
%! assert (data.mean, S.' * wn, 1e-14);
%! C = S.' * (wn .* S);  C(1:7:end) = 1;
%! assert (data.pair, C, 1e-14);
%! [f0, G0, g0] = plain_pseudo (W, b, S, w);
%! assert (f, f0 + 0.5 * penalty.' * theta.^2, 1e-13);
%! assert (g, [G0(pairs); g0] + penalty .* theta, 1e-13);
%! assert (curv.exact);
%! assert (Hv, (up - down) / (2 * e), 1e-8);
