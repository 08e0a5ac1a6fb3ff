## Tests of the isingsample plug-in: its checks in order, exact draws
## against vorlane's table, Gibbs states against vorlane's moments, chains
## continued from given states, and the bits its seeds fix.  (Its messages'
## identifiers are tested with every plug-in's in messages_test.m.)

## The counts, then the classes of W, b and nsamples, then the options in
## the order given, then the shapes, the states of 'Start', P1's length
## and entries, the method, and (once the memory is had) the entries of W and b.
%!error <^isingsample: Usage: S = isingsample\(W,b,nsamples\);> isingsample (1, 1)
%!error <^isingsample: Usage: S = isingsample\(W,b,nsamples\);> isingsample (1, 1, 1, "Method")
%!error <^isingsample: isingsample has one result> [a, b] = isingsample (1, 1, 1)
%!error <^isingsample: Matrix W must be a real double array$> isingsample (int8 (1), 1, 1, "bogus", 1)
%!error <^isingsample: Vector b must be a real double array$> isingsample (1, {1}, -1)
%!error <^isingsample: nsamples must be a whole number> isingsample (1, 1, 2.5)
%!error <^isingsample: nsamples must be a whole number> isingsample (1, 1, -1)
%!error <^isingsample: nsamples must be a whole number> isingsample (1, 1, [1 2])
%!error <^isingsample: nsamples must be a whole number> isingsample (1, 1, 2^31, "Sweeps", -1)
%!error <^isingsample: Unknown option> isingsample (1, 1, 1, "Sweeps", 1, "Bogus", 1)
%!error <^isingsample: Unknown option> isingsample (1, 1, 1, 7, 1)
%!error <^isingsample: Method must be 'exact', 'gibbs' or 'auto'$> isingsample (1, 1, 1, "Method", "metropolis")
%!error <^isingsample: Sweeps must be a whole number> isingsample (1, 1, 1, "sweeps", 1.5)
%!error <^isingsample: Sweeps must be a whole number> isingsample (1, 1, 1, "Sweeps", NaN)
%!error <^isingsample: Start must be a real double or int8 matrix$> isingsample (1, 1, [], "Start", int16 (1))
%!error <^isingsample: Vector P1 must be a real double array$> isingsample (1, 1, 1, "P1", single (0.5))
%!error <^isingsample: Seed must be a whole number from 0 to 2\^53$> isingsample (1, 1, 1, "SEED", -1)
%!error <^isingsample: Class must be 'double' or 'int8'$> isingsample (1, 1, 1, "Class", "single")
%!error <^isingsample: Matrix W is not square$> isingsample (ones (2, 3), 1, [], "Start", 1)
%!error <^isingsample: Vector b is not the same dimension of W$> isingsample (eye (2), 1, 1, "P1", 1)
%!error <^isingsample: nsamples must be a whole number> isingsample (eye (2), [1 1], [], "P1", 1)
%!error <^isingsample: Start must have n columns> isingsample (eye (2), [1 1], 1, "Start", [1 1 1])
%!error <^isingsample: Start must have nsamples rows> isingsample (eye (2), [1 1], 3, "Start", [1 1; -1 1], "P1", 1)
%!error <^isingsample: Start must hold -1 and \+1 only$> isingsample (eye (2), [1 1], [], "Start", [1 1; 0 1], "P1", 1)
%!error <^isingsample: Start must hold -1 and \+1 only$> isingsample (NaN (2), [1 1], [], "Start", [1 0])
%!error <^isingsample: Vector P1 is not the same dimension of W$> isingsample (eye (2), [1 1], 2, "P1", 1, "Method", "exact", "Start", ones (2))
%!error <^isingsample: Vector P1 is not the same dimension of W$> isingsample (NaN (2), [1 1], 2, "P1", 1)
%!error <^isingsample: P1 must hold probabilities from 0 to 1$> isingsample (eye (2), [1 1], 2, "P1", [0.5 1.5], "Method", "exact", "Start", ones (2))
%!error <^isingsample: P1 must hold probabilities from 0 to 1$> isingsample (NaN (2), [1 1], 2, "P1", [-0.5 0.5])
%!error <^isingsample: Method 'exact' draws independent states: it takes no 'Start'$> isingsample (eye (2), [1 1], 2, "Method", "exact", "Start", ones (2))
%!error <^isingsample: Method 'exact' enumerates all 2\^n states: n must be at most 24$> isingsample (zeros (25), zeros (25, 1), 1, "Method", "Exact")
%!error <^isingsample: Method 'exact' enumerates all 2\^n states: n must be at most 24$> isingsample (Inf (25), zeros (25, 1), 1, "Method", "Exact")

## A NaN or infinite entry anywhere in W (the diagonal too: it makes every
## score NaN or infinite) or in b is refused by every method and class, even
## for no states; the same call on the finite model draws.
%!test
%! W = [0 0.5 -0.25; 0.5 0 1; -0.25 1 0];  b = [0.1; -0.2; 0.3];
%! calls = {@(W, b) isingsample(W, b, 4), @(W, b) isingsample(W, b, 0, "Class", "int8"), ...
%!          @(W, b) isingsample(W, b, 4, "Method", "gibbs", "Sweeps", 0), ...
%!          @(W, b) isingsample(W, b, [], "Start", ones (2, 3), "Seed", 1)};
%! ## slot, linear index: off the diagonal on one side only, the diagonal
%! slots = {"W", 2; "W", 7; "W", 1; "W", 9; "b", 1; "b", 3};
%! for i = 1:rows (slots)
%!   for bad = [NaN Inf -Inf]
%!     model = {W, b};
%!     k = 1 + strcmp (slots{i, 1}, "b");
%!     model{k}(slots{i, 2}) = bad;
%!     for c = 1:numel (calls)
%!       try
%!         calls{c}(model{:});
%!         error ("no error for %s(%d) = %g, call %d", slots{i, :}, bad, c);
%!       catch err
%!         assert (strcmp (err.identifier, "isingmex:isingsample:notFinite"), "%s(%d) = %g, call %d: %s", ...
%!                 slots{i, :}, bad, c, err.message);
%!       end_try_catch
%!     endfor
%!   endfor
%! endfor
%! for c = 1:numel (calls)
%!   assert (all (abs (double (calls{c}(W, b)(:))) == 1));
%! endfor

## A finite model whose scores overflow (fields near realmax) has a table
## of no probabilities, and one whose scores round by more than 1e-6
## (couplings of 1e14 at n = 3 move its probabilities by percents) a table
## of another model's: exact draws refuse both, while the chains, whose
## fields saturate tanh, pin both spins at +1.  Just below the bound of
## the scale, 2^53*1e-6/(n^2 + n + 2), the draws go on.
%!test
%! W = [0 0.5; 0.5 0];  b = [realmax; realmax];
%! fail ("isingsample (W, b, 3, 'Method', 'exact')", "^isingsample: The scores of this model are too large");
%! fail ("isingsample (W, b, 3)", "^isingsample: The scores of this model are too large");
%! assert (isingsample (W, b, 3, "Method", "gibbs", "Sweeps", 2), ones (3, 2));
%! W = [0 1e14 0; 1e14 0 1e14 + 1; 0 1e14 + 1 0];  b = [0.5; -1; 0.25];
%! fail ("isingsample (W, b, 3, 'Method', 'exact')", "^isingsample: The scores of this model are too large");
%! bound = 2^53 * 1e-6 / 14;
%! W = [0 1 0; 1 0 1; 0 1 0] * (bound / 2.02);  b = zeros (3, 1);   # scale bound / 1.01
%! S = isingsample (W, b, 1000, "Seed", 3);
%! assert (all (S(:, 1) == S(:, 2) & S(:, 2) == S(:, 3)));
%! fail ("isingsample (W * 1.02, b, 3)", "^isingsample: The scores of this model are too large");

## A result the system cannot give ends the call before any work (not
## under the sanitizers, whose allocator ends the process on such a request).
%!test
%! if (! sanitized ())
%!   fail ("isingsample (zeros (1000), zeros (1000, 1), 2^31 - 1)", "^isingsample: Insufficient memory$");
%!   fail ("isingsample (zeros (1000), zeros (1000, 1), 2^31 - 1, 'Class', 'int8')", "^isingsample: Insufficient memory$");
%! endif

## Exact draws against vorlane's table at n = 10: a chi-square test over
## the 1024 states (a wrong state order, a reversed spin or an off-by-one
## state is thousands away), and the same draws as int8.
%!test
%! randn ("state", 5);
%! n = 10;  W = randn (n) / sqrt (n);  b = randn (n, 1) / 3;
%! [~, t] = vorlane (W, b);
%! N = 2e5;
%! S = isingsample (W, b, N, "Seed", 1);
%! assert (size (S), [N n]);
%! assert (class (S), "double");
%! k = (S > 0) * 2 .^ (n-1:-1:0)';
%! counts = accumarray (k + 1, 1, [2^n 1]);
%! expected = N * t(:);
%! chi2 = sum ((counts - expected) .^ 2 ./ expected);
%! df = 2^n - 1;
%! assert (chi2 < df + 5 * sqrt (2 * df), "chi2 = %g on %d degrees of freedom", chi2, df);
%! assert (isequal (isingsample (W, b, N, "Seed", 1, "Class", "int8"), int8 (S)));

## A state of probability zero is never drawn, and the rescue keeps a
## model whose shifted weights all underflow: two states hold all of p(s).
%!test
%! W = 400 * ones (6);  b = zeros (6, 1);
%! S = isingsample (W, b, 1000, "Seed", 3);
%! assert (all (all (S == 1, 2) | all (S == -1, 2)));
%! assert (abs (mean (S(:, 1))) < 0.2);

## Gibbs states on an asymmetric W with a diagonal: their means and pair
## means within five standard errors of vorlane's exact moments (the
## symmetric part with a zero diagonal is what the chains must run on).
%!test
%! randn ("state", 6);
%! n = 8;  W = randn (n) / 2;  b = randn (n, 1) / 3;
%! [~, DW, Db] = vorlane (W, b);
%! N = 2e4;
%! S = isingsample (W, b, N, "Method", "gibbs", "Sweeps", 30, "Seed", 2);
%! se = 1 / sqrt (N);
%! assert (abs (mean (S)' - Db) < 5 * se);
%! pairs = (S' * S) / N / 2;  pairs(1:n+1:end) = 0;
%! assert (abs (pairs - DW) < 5 * se / 2);

## 'Sweeps', 0 gives 'Start' back bit for bit, in either class and from
## either class; nsamples may be [] or the rows of Start.
%!test
%! start = sign (randn (50, 5));  start(start == 0) = 1;
%! W = randn (5);  b = randn (5, 1);
%! assert (same_bits (isingsample (W, b, [], "Start", start, "Sweeps", 0), start));
%! assert (same_bits (isingsample (W, b, 50, "start", int8 (start), "sweeps", 0), start));
%! assert (isequal (isingsample (W, b, [], "Start", start, "Sweeps", 0, "Class", "int8"), int8 (start)));
%! assert (size (isingsample (W, b, [], "Start", zeros (0, 5))), [0 5]);
%! assert (size (isingsample (W, b, 0)), [0 5]);

## Continued chains keep the model: chains started in equilibrium (exact
## draws) stay there after one more sweep, and chains that all start from
## one state reach the model on their own streams, nothing of one chain or
## one call passing to another.
%!test
%! randn ("state", 7);
%! n = 6;  W = randn (n) / 2;  W = (W + W') / 2;  b = randn (n, 1) / 3;
%! [~, DW, Db] = vorlane (W, b);
%! N = 2e4;  se = 1 / sqrt (N);
%! S0 = isingsample (W, b, N, "Seed", 10);
%! S1 = isingsample (W, b, [], "Start", S0, "Sweeps", 1, "Seed", 11);
%! assert (abs (mean (S1)' - Db) < 5 * se);
%! assert (mean (all (S1 == S0, 2)) < 0.9);
%! S2 = isingsample (W, b, [], "Start", ones (N, n), "Sweeps", 40, "Seed", 12);
%! assert (abs (mean (S2)' - Db) < 5 * se);
%! pairs = (S2' * S2) / N / 2;  pairs(1:n+1:end) = 0;
%! assert (abs (pairs - DW) < 5 * se / 2);

## One 'Seed' fixes the bits: on 1, 2, 3 and every thread, in another
## process, and whatever the plug-in's own seed and count of calls; another
## seed gives other bits.  Calls large enough for the fast kernels and
## several threads.
%!test
%! randn ("state", 8);
%! n = 30;  W = randn (n) / sqrt (n);  b = randn (n, 1) / 4;
%! start = sign (randn (3000, n));  start(start == 0) = -1;
%! gibbs = @() isingsample (W, b, [], "Start", start, "Sweeps", 3, "Seed", 99);
%! exact = @() isingsample (W(1:16, 1:16), b(1:16), 3e5, "Seed", 99);
%! G = gibbs ();  E = exact ();
%! unwind_protect
%!   for threads = {"1", "2", "3", ""}
%!     set_thread_limit (threads{1});
%!     assert (same_bits (gibbs (), G), "Gibbs, %s threads", threads{1});
%!     assert (same_bits (exact (), E), "exact, %s threads", threads{1});
%!   endfor
%! unwind_protect_cleanup
%!   unsetenv ("ISINGMEX_THREADS");
%! end_unwind_protect
%! assert (! isequal (isingsample (W, b, [], "Start", start, "Sweeps", 3, "Seed", 98), G));
%! assert (! isequal (isingsample (W(1:16, 1:16), b(1:16), 3e5, "Seed", 98), E));
%! ## Another process, under another plug-in seed.
%! octave = fullfile (OCTAVE_HOME (), "bin", "octave-cli");
%! file = [tempname() ".mat"];
%! save ("-binary", file, "W", "b", "start");
%! code = sprintf (["load ('%s'); G = isingsample (W, b, [], 'Start', start, 'Sweeps', 3, 'Seed', 99);" ...
%!                  "E = isingsample (W(1:16, 1:16), b(1:16), 3e5, 'Seed', 99); save ('-binary', '%s', 'G', 'E');"], file, file);
%! [status, out] = system (sprintf ("env ISINGMEX_SEED=5 %s -q -H --no-window-system --path '%s' --eval \"%s\"", ...
%!                                  octave, fileparts (which ("isingsample")), code));
%! other = load (file);
%! delete (file);
%! assert (status, 0, out);
%! assert (same_bits (other.G, G) && same_bits (other.E, E));

## Without 'Seed' the plug-in's own streams: announced once per load, two
## loads under one ISINGMEX_SEED draw alike, successive calls differently,
## and a call with 'Seed' between them changes nothing of the sequence.
%!test
%! W = [0 0.5; 0.5 0];  b = [0.1; -0.1];
%! setenv ("ISINGMEX_SEED", "77");
%! unwind_protect
%!   clear isingsample
%!   out = evalc ("a = isingsample (W, b, 500); c = isingsample (W, b, 500);");
%!   assert (numel (strfind (out, "Setting seed inside MEX")), 1);
%!   clear isingsample
%!   evalc ("a2 = isingsample (W, b, 500); isingsample (W, b, 5, 'Seed', 1); c2 = isingsample (W, b, 500);");
%!   assert (isequal (a, a2) && isequal (c, c2) && ! isequal (a, c));
%! unwind_protect_cleanup
%!   unsetenv ("ISINGMEX_SEED");
%!   clear isingsample
%! end_unwind_protect

## 'auto' takes exact draws up to n = 24 without the chains' options
## 'Start', 'Sweeps' and 'P1' (the bits of 'exact'), Gibbs chains
## otherwise (the bits of 'gibbs': with 'Sweeps' 0, the chains' start).
%!test
%! W = randn (4) / 4;  b = randn (4, 1) / 4;
%! assert (same_bits (isingsample (W, b, 100, "Seed", 4), isingsample (W, b, 100, "Seed", 4, "Method", "exact")));
%! assert (same_bits (isingsample (W, b, 100, "Seed", 4, "Start", ones (100, 4), "Method", "AUTO"),
%!                    isingsample (W, b, 100, "Seed", 4, "Start", ones (100, 4), "Method", "gibbs")));
%! assert (isingsample (W, b, 50, "Sweeps", 0, "P1", ones (4, 1)), ones (50, 4));
%! assert (same_bits (isingsample (W, b, 50, "Seed", 2, "Sweeps", 3),
%!                    isingsample (W, b, 50, "Seed", 2, "Sweeps", 3, "Method", "gibbs")));
%! big = isingsample (zeros (25), zeros (25, 1), 40, "Seed", 1, "Sweeps", 1, "P1", 0.3 * ones (25, 1));
%! assert (same_bits (big, isingsample (zeros (25), zeros (25, 1), 40, "Seed", 1, "Sweeps", 1, "P1", 0.3 * ones (25, 1), "Method", "gibbs")));
%! assert (all (abs (big(:)) == 1));

## Couplings whose sum W(j,k) + W(k,j) overflows, though their mean is a
## double: the chains run on the mean, as on the same model given
## symmetric, and not on infinite couplings whose sums of fields are NaN.
%!test
%! W = [0 1.7e308 1.7e308; 1e308 0 -1.7e308; 1.7e308 -1e308 0];  b = [0; 0; 0];
%! A = W / 2 + W' / 2;
%! S = isingsample (W, b, 200, "Method", "gibbs", "Seed", 3, "Sweeps", 3);
%! assert (same_bits (S, isingsample (A, b, 200, "Method", "gibbs", "Seed", 3, "Sweeps", 3)));
%! assert (any (S(:) == 1));
