## Tests of fitising's Gibbs learning (it needs isingsample): on a model
## small enough to fit exactly, it ends near the exact fit with the data's
## moments within its noise; 'Seed' fixes its bits; moments alone and
## 'auto' beyond the exact range take this path.

%!shared X, exact, up
%! randn ("state", 11);
%! n = 12;
%! W = randn (n) / sqrt (n) * 0.8;  W = (W + W') / 2;  W(1:n+1:end) = 0;  b = randn (n, 1) * 0.3;
%! X = planted_states (W, b, 20000, 5);
%! exact = fitising (X, "Method", "exact");
%! up = triu (true (n), 1);

## The averaged iterates come within the noise of 1000 chains over 250
## averaged steps of the exact optimum: the model's moments (exact, from
## vorlane) match the data's within 0.01, and the gradient it reports is
## within its tolerance.
%!test
%! fit = fitising (X, "Method", "gibbs", "Init", fitising (X, "Method", "pseudo"), "Seed", 3, "MaxIter", 500);
%! [~, DW, Db] = vorlane (fit.W, fit.b);
%! C = X' * X / rows (X);
%! assert (max (abs (2 * DW(up) - C(up))) < 0.01);
%! assert (max (abs (Db - mean (X)')) < 0.01);
%! assert (max (abs (fit.W(up) - exact.W(up))) < 0.05);
%! assert (fit.converged && fit.gradient <= 3 / sqrt (1000));
%! assert ({fit.method, fit.iterations, numel(fit.history.gradient)}, {"gibbs", 500, 500});
%! assert (fit.loglik <= exact.loglik && fit.loglik > exact.loglik - 1e-3);

## The same seed gives the same bits, another seed others; moments alone
## start the chains from their product distribution.
%!test
%! a = fitising (X, "Method", "gibbs", "Seed", 8, "MaxIter", 20);
%! b = fitising (X, "Method", "gibbs", "Seed", 8, "MaxIter", 20);
%! c = fitising (X, "Method", "gibbs", "Seed", 9, "MaxIter", 20);
%! assert (same_bits (a.W, b.W) && same_bits (a.b, b.b));
%! assert (! isequal (a.W, c.W));
%! stats = struct ("mean", mean (X)', "pair", X' * X / rows (X), "count", rows (X));
%! s = fitising (stats, "Method", "gibbs", "Seed", 8, "MaxIter", 400);
%! assert (max (abs (s.W(up) - exact.W(up))) < 0.08);

## 'auto' beyond the exact range: pseudo-likelihood, then Gibbs learning,
## with the exact logZ still computed at n = 36.
%!test
%! randn ("state", 12);  rand ("state", 12);
%! n = 36;
%! W = randn (n) / sqrt (n) * 0.5;  W = (W + W') / 2;  W(1:n+1:end) = 0;
%! S = isingsample (W, zeros (n, 1), 2000, "Sweeps", 50, "Seed", 1);
%! fit = fitising (S, "MaxIter", 50, "Seed", 2);
%! assert (fit.method, "pseudo+gibbs");
%! assert (isfinite (fit.logZ) && isfinite (fit.loglik));
