## Tests of isinginfo and its plug-in isinginfo_exact: every statistic
## against a brute force at small n, the data's entropies against their
## formulas, the Gibbs estimates within three standard errors of exact
## values at n = 30 and of the closed forms of equal couplings at n = 40,
## the split's statistics against the enumeration and the closed forms
## (n = 37), and the errors with their identifiers.

%!function r = brute_force (W, b, T)
%!  n = numel (b);  b = b(:);
%!  S = 2 * (dec2bin (0:2^n-1, n) - "0") - 1;
%!  E = 0.5 * sum ((S * W) .* S, 2) + S * b;
%!  r.logZ = log (sum (exp (E)));
%!  p = exp (E - r.logZ);
%!  r.meanScore = p' * E;
%!  r.entropy = -sum (p .* log (p));
%!  r.entropyBits = r.entropy / log (2);
%!  for t = 1:numel (T)
%!    q = exp (E / T(t));  q = q / sum (q);
%!    r.heatCapacity(t) = q' * (E - q' * E).^2 / T(t)^2;
%!  endfor
%!  r.synchrony = accumarray (sum (S > 0, 2) + 1, p, [n + 1, 1]);
%!  r.triplets = zeros (0, 1);
%!  if (n >= 3)
%!    c = nchoosek (1:n, 3);
%!    r.triplets = prod (reshape (S(:, c'), 2^n, 3, []), 2);
%!    r.triplets = squeeze (sum (p .* r.triplets, 1));
%!    r.triplets = r.triplets(:);
%!  endif
%!  [j, k] = ind2sub ([n n], find (triu (true (n), 1)));
%!  Phi = [S(:, j) .* S(:, k), S];
%!  mu = p' * Phi;
%!  r.fisher = Phi' * (Phi .* p) - mu' * mu;
%!endfunction

%!function r = equal_couplings (n, J, h, T)
%!  ## Every statistic as a sum over K, the spins at +1, with binomial weights.
%!  K = (0:n)';  m = 2 * K - n;
%!  E = J / 2 * (m.^2 - n) + h * m;
%!  lw = gammaln (n + 1) - gammaln (K + 1) - gammaln (n - K + 1);
%!  for t = 1:numel (T)
%!    q = exp (lw + E / T(t) - max (lw + E / T(t)));  q = q / sum (q);
%!    r.heatCapacity(t) = q' * (E - q' * E).^2 / T(t)^2;
%!  endfor
%!  a = lw + E;
%!  r.logZ = max (a) + log (sum (exp (a - max (a))));
%!  p = exp (a - r.logZ);
%!  r.meanScore = p' * E;
%!  r.entropy = r.logZ - r.meanScore;
%!  r.synchrony = p;
%!endfunction

## Every field of the exact method, with an asymmetric W and a diagonal.
%!test
%! randn ("state", 3);
%! for n = [1 2 3 5 8]
%!   W = 0.7 * randn (n);  b = randn (1, n);  T = [0.4 1 2.5];
%!   got = isinginfo (W, b, "Temperatures", T, "Triplets", true, "Fisher", true, "Method", "exact");
%!   want = brute_force (W, b, T);
%!   for f = fieldnames (want)'
%!     assert (got.(f{1}), want.(f{1}), 1e-12 * (1 + n^2));
%!   endfor
%!   assert (got.temperatures, T);
%!   assert (got.method, "exact");
%!   assert (got.fisher, got.fisher');
%! endfor

## The data's entropies against their formulas, in both codings.
%!test
%! X = [1 1 -1; 1 1 -1; -1 1 1; 1 -1 -1; 1 1 -1];
%! info = isinginfo (zeros (3), zeros (3, 1), "Data", X);
%! f = mean (X > 0);
%! S1 = -sum (f(f < 1) .* log (f(f < 1)) + (1 - f(f < 1)) .* log (1 - f(f < 1)));
%! p = [3 1 1] / 5;
%! SN = -sum (p .* log (p));
%! assert (info.independentEntropy, S1, 1e-15);
%! assert (info.dataEntropy, SN, 1e-15);
%! assert (info.dataEntropyMillerMadow, SN + 2 / 10, 1e-15);
%! assert (info.multiInformation, S1 - SN, 1e-15);
%! assert (info.pairwiseFraction, (S1 - 3 * log (2)) / (S1 - SN), 1e-14);
%! assert (info.dataSynchrony, [0; 1; 4; 0] / 5);
%! assert (isinginfo (zeros (3), zeros (3, 1), "Data", X > 0), info);
%! ## Rows that carry no multi-information (S1 = SN) share none out.
%! same = isinginfo (zeros (3), zeros (3, 1), "Data", repmat ([1 -1 1], 4, 1));
%! assert (same.multiInformation, 0);
%! assert (isnan (same.pairwiseFraction));

## A fitted model's pairwise fraction lies between 0 and about 1.
%!test
%! W = 0.3 * (ones (6) - eye (6));  b = -0.2 * ones (6, 1);
%! X = isingsample (W, b, 20000, "Seed", 5);
%! info = isinginfo (W, b, "Data", X);
%! assert (info.pairwiseFraction > 0.9 && info.pairwiseFraction < 1.1);
%! assert (max (abs (info.dataSynchrony - info.synchrony)) < 0.02);

## Gibbs estimates within three standard errors of the exact values, n = 30.
%!test
%! randn ("state", 11);  n = 30;
%! W = randn (n) / sqrt (n);  W = (W + W') / 2;  W(1:n+1:end) = 0;  b = 0.1 * randn (n, 1);
%! T = [1 2];
%! e = isinginfo (W, b, "Method", "exact", "Temperatures", T, "Triplets", true);
%! g = isinginfo (W, b, "Method", "gibbs", "Temperatures", T, "Triplets", true, "Seed", 4, "Samples", 500);
%! assert (g.method, "gibbs");
%! for f = {"logZ", "entropy", "entropyBits", "meanScore", "heatCapacity"}
%!   err = g.([f{1} "StdErr"]);
%!   assert (all (err > 0), f{1});
%!   assert (all (abs (g.(f{1}) - e.(f{1})) <= 3 * err), f{1});
%! endfor
%! floor = 1 / (g.chains * g.samples);
%! assert (all (abs (g.synchrony - e.synchrony) <= 3 * g.synchronyStdErr + floor));
%! assert (mean (abs (g.triplets - e.triplets) <= 3 * g.tripletsStdErr) > 0.98);

## At n = 40 'auto' samples, and the estimates meet the closed forms.
%!test
%! n = 40;  J = 0.6 / n;  h = 0.05;  T = [1 3];
%! W = J * (ones (n) - eye (n));  b = h * ones (n, 1);
%! g = isinginfo (W, b, "Temperatures", T, "Seed", 9, "Samples", 300, "ExactSeconds", 0.01);
%! assert (g.method, "gibbs");
%! r = equal_couplings (n, J, h, T);
%! for f = {"logZ", "entropy", "meanScore", "heatCapacity"}
%!   assert (all (abs (g.(f{1}) - r.(f{1})) <= 3 * g.([f{1} "StdErr"])), f{1});
%! endfor

## Past the enumeration's crossover the statistics come from the split's
## product: every one against the enumeration (which the Fisher matrix
## asks for), at several temperatures, on one thread and on several.
%!test
%! randn ("state", 7);  n = 22;  T = [0.5 1 2.5];
%! W = randn (n) / sqrt (n);  b = 0.3 * randn (n, 1);
%! e = isinginfo_exact (W, b, T, false, true);
%! s = isinginfo_exact (W, b, T, false, false);
%! for f = {"logZ", "entropy", "entropyBits", "meanScore", "heatCapacity", "synchrony"}
%!   assert (s.(f{1}), e.(f{1}), 1e-12 * max (abs (e.(f{1})(:))));
%! endfor
%! setenv ("ISINGMEX_THREADS", "1");
%! unwind_protect
%!   assert (isinginfo_exact (W, b, T, false, false), s);
%! unwind_protect_cleanup
%!   unsetenv ("ISINGMEX_THREADS");
%! end_unwind_protect

## Beyond the enumeration, 'exact' gives every statistic but the moment
## ones exact (the closed forms to rounding); with 'Triplets' those come
## from chains beside them.
%!test
%! n = 37;  J = 0.5 / n;  h = -0.05;
%! W = J * (ones (n) - eye (n));  b = h * ones (n, 1);
%! r = equal_couplings (n, J, h, 1);
%! e = isinginfo (W, b, "Method", "exact");
%! assert (e.method, "exact");
%! for f = {"logZ", "entropy", "meanScore", "heatCapacity", "synchrony"}
%!   assert (e.(f{1}), r.(f{1}), 1e-12 * max (1, max (abs (r.(f{1})(:)))));
%! endfor
%! g = isinginfo (W, b, "Method", "exact", "Triplets", true, "Seed", 2, "Samples", 50, "Nodes", 2);
%! assert (g.method, "exact+gibbs");
%! for f = {"logZ", "entropy", "meanScore", "heatCapacity", "synchrony"}
%!   assert (g.(f{1}), e.(f{1}), 1e-13 * max (1, max (abs (e.(f{1})(:)))));
%!   assert (all (g.([f{1} "StdErr"]) == 0), f{1});
%! endfor
%! assert (size (g.triplets), [nchoosek(n, 3), 1]);

## A seed gives the same estimates; small models take the exact method.
%!test
%! W = 0.2 * (ones (5) - eye (5));  b = zeros (5, 1);
%! a = isinginfo (W, b, "Method", "gibbs", "Seed", 2, "Samples", 20, "Chains", 8, "Nodes", 4);
%! assert (isinginfo (W, b, "Method", "gibbs", "Seed", 2, "Samples", 20, "Chains", 8, "Nodes", 4), a);
%! assert (isinginfo (W, b).method, "exact");

## The same bits on one thread and on several.
%!test
%! randn ("state", 1);  W = randn (18) / 4;  b = randn (18, 1);
%! a = isinginfo_exact (W, b, [0.5 1], true, true);
%! setenv ("ISINGMEX_THREADS", "1");
%! unwind_protect
%!   assert (isinginfo_exact (W, b, [0.5 1], true, true), a);
%! unwind_protect_cleanup
%!   unsetenv ("ISINGMEX_THREADS");
%! end_unwind_protect

## Neighbouring seeds give independent runs: the entropies of seeds 1 to 16
## spread as their standard errors say (they shared their chains, one
## sweep apart, and spread a fifth of that, when the seed was only offset).
%!test
%! randn ("state", 3);
%! n = 8;  W = 0.3 * randn (n);  W = (W + W') / 2;  W(1:n+1:end) = 0;  b = 0.3 * randn (n, 1) - 0.5;
%! [e, s] = deal (zeros (1, 16));
%! for k = 1:16
%!   g = isinginfo (W, b, "Method", "gibbs", "Seed", k, "Samples", 100, "Chains", 16, "Nodes", 4);
%!   [e(k), s(k)] = deal (g.entropy, g.entropyStdErr);
%! endfor
%! assert (std (e) / mean (s) > 0.5 && std (e) / mean (s) < 2);

## Bad input: an error with its identifier.
%!test
%! bad = {
%!   "isinginfo (1)", "usage"
%!   "isinginfo (ones (2, 3), [1 1])", "notSquare"
%!   "isinginfo (eye (2), [1 1 1])", "bNotMatchingW"
%!   "isinginfo (eye (2), [1 1], 'Data', ones (4, 3))", "badData"
%!   "isinginfo (eye (2), [1 1], 'Data', [0 2; 1 1])", "badData"
%!   "isinginfo (eye (2), [1 1], 'Data', zeros (0, 2))", "badData"
%!   "isinginfo (eye (2), [1 1], 'Temperatures', [1 0])", "badTemperatures"
%!   "isinginfo (eye (2), [1 1], 'Temperatures', [1 Inf])", "badTemperatures"
%!   "isinginfo (eye (2), [1 1], 'Temperatures', NaN)", "badTemperatures"
%!   "isinginfo (eye (2), [1 1], 'Temperatures', -2)", "badTemperatures"
%!   "isinginfo (zeros (41), zeros (41, 1), 'Method', 'exact')", "tooManyForExact"
%!   "isinginfo (zeros (41), zeros (41, 1), 'Method', 'exact', 'Fisher', true)", "tooManyForExact"
%!   "isinginfo (eye (2), [1 1], 'Method', 'best')", "badValue"
%!   "isinginfo (eye (2), [1 1], 'Fisher', 2)", "badValue"
%!   "isinginfo (eye (2), [1 1], 'Chains', 1)", "badValue"
%!   "isinginfo (eye (2), [1 1], 'Colour', 1)", "unknownOption"
%!   "isinginfo (eye (2), [1 1], 'Fisher')", "optionPairs"
%! };
%! for i = 1:rows (bad)
%!   try
%!     eval ([bad{i, 1} ";"]);
%!     error ("no error from %s", bad{i, 1});
%!   catch err
%!     assert (err.identifier, ["isingmex:isinginfo:" bad{i, 2}], bad{i, 1});
%!     assert (strncmp (err.message, "isinginfo: ", 11), bad{i, 1});
%!   end_try_catch
%! endfor
