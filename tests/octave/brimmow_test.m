## Tests of the brimmow plug-in: its checks in order, replay of its draws
## against the plain arithmetic, and its estimates.  What it does like the
## other sampler (the seeding line, the empty model, no memory kept after
## failed calls) is tested over both in samplers_test.m.

## Counts first, then the class of each argument, then the shapes.
%!error <^brimmow: Five input arguments expected$> brimmow ()
%!error <^brimmow: Five input arguments expected$> [a, b] = brimmow (1, 1, 1, 1)
%!error <^brimmow: Five input arguments expected$> [a, b] = brimmow (1, 1, 1, 1, 1, 1)
%!error <^brimmow: Two output argument expected$> brimmow (1, 1, 1, 1, 1)
%!error <^brimmow: Two output argument expected$> a = brimmow (1, 1, 1, 1, 1)
%!error <^brimmow: Two output argument expected$> [a, b, c] = brimmow (1, 1, 1, 1, 1)
%!error <^brimmow: Matrix W must be a real double array$> [a, b] = brimmow (uint8 (1), 1, 1, 1, 1)
%!error <^brimmow: Matrix W must be a real double array$> [a, b] = brimmow (single (ones (2, 3)), 1, 1, 1, 1)
%!error <^brimmow: Vector b must be a real double array$> [a, b] = brimmow (1, "b", 1, 1, 1)
%!error <^brimmow: nsamples must be a real number$> [a, b] = brimmow (1, 1, struct (), 1, 1)
%!error <^brimmow: nsamples must be a real number$> [a, b] = brimmow (1, 1, sparse (3), 1, 1)
%!error <^brimmow: Vector P1 must be a real double array$> [a, b] = brimmow (1, 1, 1, single (1), 1)
%!error <^brimmow: nsweeps must be a real number$> [a, b] = brimmow (1, 1, 1, 1, "x")
%!error <^brimmow: nsweeps must be a real number$> [a, b] = brimmow (ones (2, 3), 1, 1, 1, zeros (0, 1))
%!error <^brimmow: Matrix W is not square$> [a, b] = brimmow (ones (2, 3), [1 2], 1, [1 2], 1)
%!error <^brimmow: Vector b is not the same dimension of W$> [a, b] = brimmow (eye (2), 1, 1, [1 2], 1)
%!error <^brimmow: Vector P1 is not the same dimension of W$> [a, b] = brimmow (eye (2), [1 2], 1, [], 1)

## Replaying the generator: the bits of the plain arithmetic, for several
## models (asymmetric, with a diagonal), shapes of b and P1, fractional and
## non-positive sweep counts.
%!test
%! [~, ~] = brimmow (0, 0, 1, 0.5, 1);   # loaded and seeded: now reseed
%! randmax = c_rand ("max");
%! randn ("seed", 21);  rand ("seed", 21);
%! cases = {1, 7, 3, "col", "col"; 2, 3.7, 2.5, "row", "col"; 4, 20, 4, "mat", "row"; ...
%!          5, 9, 0, "col", "mat"; 6, 6, -2, "row", "row"; 3, 10, 1, "col", "col"; ...
%!          12, 35.9, 3.5, "col", "row"};   # large enough for the fast kernels
%! for c = 1:rows (cases)
%!   [n, N, S, bshape, pshape] = cases{c,:};
%!   W = 2 * randn (n);  b = randn (n, 1);  P1 = rand (n, 1);
%!   c_rand ("seed", 2000 + c);
%!   draws = c_rand ("draw", fix (N) * n * (1 + max (fix (S), 0)));
%!   c_rand ("seed", 2000 + c);
%!   [DW, Db] = brimmow (W, shaped (b, bshape), N, shaped (P1, pshape), S);
%!   [DW0, Db0] = plain_brimmow (W, b, N, P1, S, draws, randmax);
%!   assert (same_bits (DW, DW0) && same_bits (Db, Db0), "case %d", c);
%!   assert (size (Db), [n 1]);
%! endfor

## Results are exact counts over 2N and N: DW symmetric, diagonal exactly 0.
%!test
%! randn ("seed", 22);
%! W = randn (6);  N = 37;
%! [DW, Db] = brimmow (W, randn (6, 1), N, 0.5 * ones (6, 1), 3);
%! assert (isequal (DW, DW') && all (diag (DW) == 0) && ! any (signbit (diag (DW))));
%! assert (DW * 2 * N, round (DW * 2 * N), 1e-12);
%! assert (Db * N, round (Db * N), 1e-12);

## No chain below one: 0/0; below -1, negative zeros; 3.7 runs 3 chains.
%!test
%! [DW, Db] = brimmow (eye (2), [0 0], 0.9, [0.5 0.5], 4);
%! assert (all (isnan ([DW(:); Db])));
%! [DW, Db] = brimmow (eye (2), [0 0], -3, [0.5 0.5], 4);
%! assert (all ([DW(:); Db] == 0) && all (signbit ([DW(:); Db])));
%! warning ("off", "isingmex:brimmow:nsamplesNotACount", "local");
%! [DW, Db] = brimmow (eye (2), [0 0], NaN, [0.5 0.5], 4);
%! assert (all (isnan ([DW(:); Db])));
%! [DW, Db] = brimmow (zeros (2), [0 0], 3.7, [1.5 1.5], 0);
%! assert (Db, [1; 1]);
%! assert (DW, [0 0.5; 0.5 0]);

## Fields read column k, the spin's own diagonal included; P1 outside
## [0, 1] fixes the start.
%!test
%! ## W(1,2) = 1 only: spin 2's field is s_1, spin 1's is 0.  Started at
%! ## +1 with no sweep, or after sweeps with a huge coupling.
%! [~, Db] = brimmow ([0 1e3; 0 0], [1e3; 0], 50, [-1 -1], 2);
%! assert (Db, [1; 1]);
%! ## A large positive diagonal keeps a spin where it started.
%! [~, Db] = brimmow (1e3, 0, 40, 2, 5);
%! assert (Db, 1);
%! [~, Db] = brimmow (1e3, 0, 40, -1, 5);
%! assert (Db, -1);

## The estimates agree with the exact derivatives within a few standard
## errors of N independent chains.
%!test
%! W = [0 0.6 -0.3 0.2; 0.6 0 0.4 0; -0.3 0.4 0 0.5; 0.2 0 0.5 0];
%! b = [0.3; -0.4; 0.1; 0.2];
%! [~, DWx, Dbx] = vorlane (W, b);
%! N = 40000;
%! [DW, Db] = brimmow (W, b, N, 0.5 * ones (4, 1), 20);
%! seDb = sqrt ((1 - Dbx.^2) / N);
%! seDW = 0.5 * sqrt ((1 - (2 * DWx).^2) / N);
%! off = ! eye (4);
%! assert (all (abs (Db - Dbx) <= 5 * seDb));
%! assert (all (abs (DW(off) - DWx(off)) <= 5 * seDW(off)));
