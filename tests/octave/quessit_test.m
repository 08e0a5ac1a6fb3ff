## Tests of the quessit plug-in: its checks in order, replay of its draws
## against the plain arithmetic, and its estimates.  What it does like the
## other sampler (the seeding line, the empty model, no memory kept after
## failed calls) is tested over both in samplers_test.m.

## Counts first, then the class of each argument, then the shapes.
%!error <^quessit: Four input arguments expected$> quessit ()
%!error <^quessit: Four input arguments expected$> quessit (1, 1, 1)
%!error <^quessit: Four input arguments expected$> [a, b] = quessit (1, 1, 1, 1, 1)
%!error <^quessit: Two output argument expected$> quessit (1, 1, 1, 1)
%!error <^quessit: Two output argument expected$> a = quessit (1, 1, 1, 1)
%!error <^quessit: Two output argument expected$> [a, b, c] = quessit (1, 1, 1, 1)
%!error <^quessit: Matrix W must be a real double array$> [a, b] = quessit (int32 (1), 1, 1, 1)
%!error <^quessit: Matrix W must be a real double array$> [a, b] = quessit (single (ones (2, 3)), 1, 1, 1)
%!error <^quessit: Matrix W must be a real double array$> [a, b] = quessit (sparse (1), 1, 1, 1)
%!error <^quessit: Vector b must be a real double array$> [a, b] = quessit (1, true, 1, 1)
%!error <^quessit: Vector b must be a real double array$> [a, b] = quessit (1, 1i, 1, 1)
%!error <^quessit: nsamples must be a real number$> [a, b] = quessit (1, 1, "a", 1)
%!error <^quessit: nsamples must be a real number$> [a, b] = quessit (1, 1, [], 1)
%!error <^quessit: nsamples must be a real number$> [a, b] = quessit (1, 1, 2i, 1)
%!error <^quessit: nsamples must be a real number$> [a, b] = quessit (1, 1, {1}, 1)
%!error <^quessit: Vector P1 must be a real double array$> [a, b] = quessit (1, 1, 1, int8 (1))
%!error <^quessit: Vector P1 must be a real double array$> [a, b] = quessit (ones (2, 3), 1, 1, {1})
%!error <^quessit: Matrix W is not square$> [a, b] = quessit (ones (2, 3), [1 2], 1, [1 2])
%!error <^quessit: Vector b is not the same dimension of W$> [a, b] = quessit (eye (2), [1 2 3], 1, [1 2 3])
%!error <^quessit: Vector P1 is not the same dimension of W$> [a, b] = quessit (eye (2), [1 2], 1, [1 2 3])

## Replaying the streams: the bits of the plain arithmetic, for several
## models, shapes of b and P1, and fractional counts.  Under a fixed seed
## the k-th call since the module was loaded is call k - 1.  The call warns
## exactly when the replay's effective sample size is below
## max(10, nsamples/100), and shows that figure.
%!test
%! setenv ("ISINGMEX_SEED", "1234");
%! unwind_protect
%!   clear quessit
%!   randn ("seed", 11);  rand ("seed", 11);
%!   cases = {1, 5, "col", "col"; 3, 3.7, "row", "col"; 4, 20, "mat", "row"; ...
%!            5, 50.9, "col", "mat"; 6, 8, "row", "row"; ...
%!            24, 41.6, "col", "row"; ...   # large enough for the fast kernels
%!            3, 400, "col", "col"};       # one free spin: many effective samples
%!   warned = false (rows (cases), 1);
%!   for c = 1:rows (cases)
%!     [n, N, bshape, pshape] = cases{c,:};
%!     W = randn (n);  b = randn (n, 1);  P1 = 0.1 + 0.8 * rand (n, 1);
%!     P1(1) = 0;    # always -1 with factor 1
%!     P1(end) = 1;  # always +1 with factor 1, whatever the draw
%!     lastwarn ("", "");
%!     evalc ("[DW, Db] = quessit (W, shaped (b, bshape), N, shaped (P1, pshape));");
%!     [msg, id] = lastwarn ();
%!     [DW0, Db0, ess] = plain_quessit (W, b, N, P1, "1234", c - 1);
%!     assert (same_bits (DW, DW0) && same_bits (Db, Db0), "case %d", c);
%!     warned(c) = ess < max (10, fix (N) / 100);
%!     if (warned(c))
%!       assert (strcmp (id, "isingmex:quessit:fewEffectiveSamples"), "case %d: %s", c, id);
%!       assert (! isempty (strfind (msg, sprintf ("make %.3g effective samples of %d:", ess, fix (N)))), ...
%!               "case %d: %s, not %.3g", c, msg, ess);
%!     else
%!       assert (isempty (id), "case %d: ess %g, warned %s", c, ess, id);
%!     endif
%!     assert (size (Db), [n 1]);
%!     assert (all (isfinite (Db)));
%!   endfor
%!   assert (any (warned) && ! all (warned));
%! unwind_protect_cleanup
%!   unsetenv ("ISINGMEX_SEED");
%!   clear quessit
%! end_unwind_protect

## No sample below one: 0/0 everywhere; a count that does not fit a 32-bit
## integer draws nothing too (and warns: messages_test.m).
%!test
%! warning ("off", "isingmex:quessit:nsamplesNotACount", "local");
%! for N = [0 0.9 -0.5 -3 NaN Inf -Inf 2^31 -2^40]
%!   [DW, Db] = quessit (eye (2), [1 2], N, [0.5 0.5]);
%!   assert (all (isnan ([DW(:); Db])), "N = %g", N);
%! endfor

## Integer and logical counts are read like doubles.
%!test
%! setenv ("ISINGMEX_SEED", "9");
%! unwind_protect
%!   clear quessit
%!   evalc ("[DW, Db] = quessit (eye (3), [1 2 3], int16 (7), [0.5 0.5 0.5]);");
%!   clear quessit
%!   evalc ("[DW2, Db2] = quessit (eye (3), [1 2 3], 7, [0.5 0.5 0.5]);");
%!   assert (same_bits (DW, DW2) && same_bits (Db, Db2));
%! unwind_protect_cleanup
%!   unsetenv ("ISINGMEX_SEED");
%!   clear quessit
%! end_unwind_protect
%! [~, Db] = quessit (0, 0, true, 1.5);
%! assert (Db, 1);

## Proposal edge values: P1 > 1 always +1, P1 < 0 always -1, NaN gives NaN.
%!test
%! warning ("off", "isingmex:quessit:p1OutOfRange", "local");
%! [DW, Db] = quessit (zeros (2), [0 0], 50, [1.5 -0.5]);
%! assert (Db, [1; -1]);
%! assert (DW, [0 -0.5; -0.5 0]);
%! for bad = [NaN Inf -Inf]
%!   [DW, Db] = quessit (zeros (2), [0 0], 5, [bad 0.5]);
%!   assert (all (isnan ([DW(:); Db])), "P1(1) = %g", bad);
%! endfor

## What the warning of a P1 outside [0, 1] says is computed: the model's
## derivatives given the spins that P1 holds fixed, within a few standard
## errors of the exact conditional means (by enumeration).
%!test
%! warning ("off", "isingmex:quessit:p1OutOfRange", "local");
%! W = [0 .4 -.3; .4 0 .6; -.3 .6 0];  b = [.2; -.1; .3];
%! S = all_states (3);
%! E = 0.5 * sum ((S * W) .* S, 2) + S * b;
%! for c = {{[1.5 .5 .5], 1, 1}, {[.5 -.2 .5], 2, -1}, {[.5 .5 1e300], 3, 1}}
%!   [P1, j, s] = c{1}{:};
%!   given = S(:,j) == s;
%!   p = exp (E(given));  p = p / sum (p);
%!   DbExact = S(given,:)' * p;
%!   DWExact = 0.5 * S(given,:)' * (S(given,:) .* p);  DWExact(1:4:end) = 0;
%!   [DW, Db] = quessit (W, b, 2e4, P1);
%!   assert (Db(j), s);
%!   assert (Db, DbExact, 0.04);
%!   assert (DW, DWExact, 0.02);
%! endfor

## The estimates agree with the exact derivatives within a few standard
## errors (spread measured over independent calls); DW symmetric, zero
## diagonal.
%!test
%! W = [0 0.6 -0.3 0.2; 0.6 0 0.4 0; -0.3 0.4 0 0.5; 0.2 0 0.5 0];
%! b = [0.3; -0.4; 0.1; 0.2];
%! [~, DWx, Dbx] = vorlane (W, b);
%! K = 12;
%! est = zeros (20, K);
%! for k = 1:K
%!   [DW, Db] = quessit (W, b, 4000, [0.5 0.4 0.6 0.5]);
%!   assert (isequal (DW, DW') && all (diag (DW) == 0));
%!   est(:,k) = [DW(:); Db];
%! endfor
%! se = std (est, 0, 2) / sqrt (K);
%! err = abs (mean (est, 2) - [DWx(:); Dbx]);
%! assert (all (err <= 5 * se + 1e-3));

## Couplings whose every weight exp(E - M) underflows still give finite,
## valid estimates.
%!test
%! randn ("seed", 12);
%! W = randn (60);  W = (W + W') / 2;
%! [DW, Db] = quessit (W, zeros (60, 1), 2000, 0.5 * ones (60, 1));
%! assert (all (isfinite ([DW(:); Db])));
%! assert (isequal (DW, DW') && all (diag (DW) == 0));
%! assert (all (abs (Db) <= 1 + eps) && all (abs (DW(:)) <= 0.5 + eps));
