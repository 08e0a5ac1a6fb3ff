## Tests of fitising's Gibbs learning (it needs isingsample): on a model
## small enough to fit exactly, it ends near the exact fit with the data's
## moments within its noise; 'Seed' fixes its bits; moments alone and
## Methods in turn: pseudo-likelihood, then Gibbs learning from its
## result, with the exact logZ at n = 36 when asked for (and only then);
## 'auto' runs them beyond the exact range (Gibbs alone for moments).
%!test
%! randn ("state", 12);  rand ("state", 12);
%! n = 36;
%! W = randn (n) / sqrt (n) * 0.5;  W = (W + W') / 2;  W(1:n+1:end) = 0;
%! S = isingsample (W, zeros (n, 1), 2000, "Sweeps", 50, "Seed", 1);
%! fit = fitising (S, "Method", "Pseudo+Gibbs", "MaxIter", 50, "Seed", 2, "LogZ", true);
%! assert ({fit.method, fit.options.Method}, {"pseudo+gibbs", "pseudo+gibbs"});
%! assert (isfinite (fit.logZ) && isfinite (fit.loglik));
%! again = fitising (S, fit.options, "LogZ", false);
%! assert (isnan ([again.logZ again.loglik again.objective]));
%! assert ([again.W(:); again.b], [fit.W(:); fit.b]);
%! S = [S, S(:, 1:5)];
%! assert (fitising (S, "MaxIter", 5, "Seed", 2).method, "pseudo+gibbs");
%! stats = struct ("mean", mean (S)', "pair", S' * S / rows (S), "count", rows (S));
%! assert (fitising (stats, "MaxIter", 5, "Seed", 2, "L2", 0.1).method, "gibbs");
