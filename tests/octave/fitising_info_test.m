## Tests of what fitising says of its model beside the fit (entropy, aic,
## bic, standardErrors) and of isinglrtest.

## The standard errors cover the planted parameters about 95% of the time
## over repeated samples.
%!test
%! n = 4;  W = 0.4 * (ones (n) - eye (n)) .* [0 1 0 1; 1 0 1 0; 0 1 0 1; 1 0 1 0];  b = [0.2; -0.3; 0.1; 0];
%! pairs = find (triu (true (n), 1));
%! inside = [];
%! for r = 1:60
%!   X = isingsample (W, b, 2000, "Seed", r);
%!   fit = fitising (X, "Display", "off");
%!   z = [(fit.W(pairs) - W(pairs)) ./ fit.standardErrors.W(pairs); (fit.b - b) ./ fit.standardErrors.b];
%!   inside = [inside; abs(z) <= 1.96];
%! endfor
%! assert (mean (inside) > 0.91 && mean (inside) < 0.99, sprintf ("coverage %.3f", mean (inside)));

## One spin: the Fisher information of b is 1 - tanh(b)^2, plus the penalty.
%!test
%! X = [ones(70, 1); -ones(30, 1)];
%! fit = fitising (X, "L2", [0 0.5], "Display", "off");
%! assert (fit.standardErrors.b, 1 / sqrt (100 * (1 - tanh (fit.b)^2 + 0.5)), 1e-10);
%! assert (fit.freeParameters, 1);
%! assert (fit.sampleCount, 100);

## aic and bic of the fit's log-likelihood, the entropy of isinginfo, the
## free parameters of a mask, the sample count of the weights.
%!test
%! X = isingsample (0.3 * (ones (5) - eye (5)), zeros (5, 1), 800, "Seed", 3);
%! mask = logical (diag (ones (4, 1), 1));
%! fit = fitising (X, "Mask", mask, "Weights", 2 * ones (800, 1), "Display", "off");
%! assert (fit.freeParameters, 4 + 5);
%! assert (fit.sampleCount, 1600);
%! assert (fit.aic, 2 * 9 - 2 * 1600 * fit.loglik, 1e-9);
%! assert (fit.bic, 9 * log (1600) - 2 * 1600 * fit.loglik, 1e-9);
%! assert (fit.entropy, isinginfo (fit.W, fit.b).entropy, 1e-12);
%! assert (fit.standardErrors.W(! (mask | mask')), zeros (17, 1));

## The likelihood-ratio test: its statistic and chi-squared p-value; the
## fits must be nested and of the same data.
%!test
%! n = 5;  W = 0.3 * (diag (ones (n - 1, 1), 1) + diag (ones (n - 1, 1), -1));
%! X = isingsample (W, zeros (n, 1), 3000, "Seed", 8);
%! chain = logical (W > 0);
%! small = fitising (X, "Mask", chain, "Display", "off");
%! large = fitising (X, "Display", "off");
%! t = isinglrtest (small, large);
%! assert (t.df, 6);
%! assert (t.statistic, 2 * 3000 * (large.loglik - small.loglik), 1e-9);
%! assert (t.pValue, exp (-t.statistic / 2) * sum ((t.statistic / 2) .^ (0:2) ./ factorial (0:2)), 1e-12);
%! other = fitising (X(1:1000, :), "Display", "off");
%! bad = {"isinglrtest (large, small)", "notNested"; "isinglrtest (small, other)", "otherData";
%!        "isinglrtest (small, 1)", "notFits"};
%! for i = 1:rows (bad)
%!   try
%!     eval ([bad{i, 1} ";"]);
%!     error ("no error from %s", bad{i, 1});
%!   catch err
%!     assert (err.identifier, ["isingmex:isinglrtest:" bad{i, 2}]);
%!   end_try_catch
%! endfor
