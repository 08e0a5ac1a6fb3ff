## Tests of the vorlane plug-in: its checks in order, every result form,
## closed forms, and the bits of a plain transcription on random models.

## Argument and result counts come first.
%!error <^vorlane: Usage: vorlane\(W,b\);$> vorlane ()
%!error <^vorlane: Usage: vorlane\(W,b\);$> vorlane (1)
%!error <^vorlane: Usage: vorlane\(W,b\);$> vorlane (1, 1, 1)
%!error <^vorlane: Usage: vorlane\(W,b\);$> [a, b, c, d] = vorlane (1)
%!error <^vorlane: Usage: logZ = vorlane\(W,b\);\n   \[logZ table\] = vorlane\(W,b\);\n   \[logZ DW Db\] = vorlane\(W,b\);$> [a, b, c, d] = vorlane (1, 1)

## Then the class of each argument, before any shape.
%!error <^vorlane: Matrix W must be a real double array$> vorlane (int32 (1), 1)
%!error <^vorlane: Matrix W must be a real double array$> vorlane (single (ones (2, 3)), 1)
%!error <^vorlane: Matrix W must be a real double array$> vorlane (true, 1)
%!error <^vorlane: Matrix W must be a real double array$> vorlane ("a", 1)
%!error <^vorlane: Matrix W must be a real double array$> vorlane (1i, 1)
%!error <^vorlane: Matrix W must be a real double array$> vorlane (sparse (1), 1)
%!error <^vorlane: Matrix W must be a real double array$> vorlane ({1}, 1)
%!error <^vorlane: Matrix W must be a real double array$> vorlane (struct ("a", 1), 1)
%!error <^vorlane: Vector b must be a real double array$> vorlane (1, int8 (1))
%!error <^vorlane: Vector b must be a real double array$> vorlane (ones (2, 3), single ([1 2]))
%!error <^vorlane: Vector b must be a real double array$> vorlane (1, complex (1, 0))
%!error <^vorlane: Vector b must be a real double array$> vorlane (1, sparse (1))
%!error <^vorlane: Vector b must be a real double array$> vorlane (1, {1})

## Then the shapes, W before b.
%!error <^vorlane: Matrix W is not square$> vorlane (ones (2, 3), [1; 2])
%!error <^vorlane: Matrix W is not square$> vorlane (ones (2, 3), 1)
%!error <^vorlane: Matrix W is not square$> vorlane (ones (2, 2, 2), [1; 2])
%!error <^vorlane: Vector b is not the same dimension of W$> vorlane (eye (2), [1; 2; 3])
%!error <^vorlane: Vector b is not the same dimension of W$> vorlane (eye (2), [])
%!error <^vorlane: Vector b is not the same dimension of W$> [z, t] = vorlane (zeros (31), 1)

## The table's length must fit: n <= 30 with two results only.
%!error <^vorlane: Too many spins for the table: n must be at most 30$> [z, t] = vorlane (zeros (31), zeros (31, 1))

## Every result form; with no result, ans is set.
%!test
%! W = [0 1; 1 0];  b = [0; 0];
%! vorlane (W, b);
%! assert (ans, log (4 * cosh (1)), 1e-15);
%! z1 = vorlane (W, b);
%! [z2, t] = vorlane (W, b);
%! [z3, DW, Db] = vorlane (W, b);
%! assert (same_bits (z1, ans) && same_bits (z2, z1) && same_bits (z3, z1));
%! assert (size (t), [1 4]);
%! assert (size (DW), [2 2]);
%! assert (size (Db), [2 1]);

## Closed forms: n = 1 and n = 2.
%!test
%! [z, t] = vorlane (0, 0);
%! assert (z, log (2), eps);
%! assert (t, [0.5 0.5]);
%! [z, DW, Db] = vorlane (0, 0);
%! assert ([DW Db], [0 0]);
%! [z, t] = vorlane (0, 1);
%! assert (z, 1.1269280110, 1e-10);
%! assert (t, [0.1192029220 0.8807970780], 1e-10);
%! [~, DW, Db] = vorlane (0, 1);
%! assert (Db, tanh (1), 1e-15);
%! [z, t] = vorlane ([0 1; 1 0], [0; 0]);
%! assert (z, 1.8200751916, 1e-10);
%! assert (t, [0.4403985390 0.0596014610 0.0596014610 0.4403985390], 1e-10);
%! [~, DW, Db] = vorlane ([0 1; 1 0], [0; 0]);
%! assert (DW, [0 1; 1 0] * tanh (1) / 2, 1e-15);
%! assert (Db, [0; 0]);

## Independent spins: logZ = sum log (2 cosh b_j), Db = tanh (b), and
## DW = tanh (b) tanh (b)' / 2 off the diagonal.
%!test
%! b = [-1.5; 0.25; 2; -0.125; 0.75];
%! [z, DW, Db] = vorlane (zeros (5), b);
%! assert (z, sum (log (2 * cosh (b))), 1e-13);
%! assert (Db, tanh (b), 1e-14);
%! DW0 = tanh (b) * tanh (b)' / 2;
%! DW0(1:6:end) = 0;
%! assert (DW, DW0, 1e-14);

## The table is in counting order, spin 1 the most significant digit,
## and matches a matrix enumeration of an asymmetric model.
%!test
%! rand ("seed", 1);  randn ("seed", 1);
%! W = randn (6);  b = randn (6, 1);
%! [z, t] = vorlane (W, b);
%! [z0, p0, DW0, Db0] = exact_by_matrix (W, b);
%! assert (z, z0, 1e-12);
%! assert (t, p0, 1e-12);
%! assert (sum (t), 1, 1e-12);
%! [~, DW, Db] = vorlane (W, b);
%! assert (DW, DW0, 1e-12);
%! assert (Db, Db0, 1e-12);
%! ## A strong positive bias on spin 1 puts the mass in the upper half.
%! [~, t] = vorlane (zeros (3), [5; 0; 0]);
%! assert (sum (t(5:8)) > 0.99);

## DW is exactly symmetric with an exact zero diagonal, whatever W is.
%!test
%! randn ("seed", 2);
%! W = 3 * randn (7);  W(1:8:end) = [1 -2 3 -4 5 -6 7];
%! [~, DW, Db] = vorlane (W, randn (7, 1));
%! assert (isequal (DW, DW'));
%! assert (all (diag (DW) == 0) && ! any (signbit (diag (DW))));

## b as a column, a row or a matrix gives the same bits.
%!test
%! randn ("seed", 3);
%! W = randn (4);  b = randn (4, 1);
%! [z, DW, Db] = vorlane (W, b);
%! for shaped = {b', reshape(b, 2, 2)}
%!   [z2, DW2, Db2] = vorlane (W, shaped{1});
%!   assert (same_bits (z2, z) && same_bits (DW2, DW) && same_bits (Db2, Db));
%!   [z2, t2] = vorlane (W, shaped{1});
%!   [z1, t1] = vorlane (W, b);
%!   assert (same_bits (t2, t1) && same_bits (z2, z1));
%! endfor

## Strong frustrated couplings: every weight exp(E - M) underflows, yet
## logZ, table and derivatives are finite and right.
%!test
%! randn ("seed", 4);
%! W = 30 * randn (16);  b = randn (16, 1);
%! S = all_states (16);
%! E = 0.5 * sum ((S * W') .* S, 2) + S * b;
%! M = sum (abs (b)) + 0.5 * sum (abs (W(:)));
%! assert (max (E) - M < -746);
%! [z0, p0, DW0, Db0] = exact_by_matrix (W, b);
%! [z, t] = vorlane (W, b);
%! assert (z, z0, 1e-12 * abs (z0));
%! assert (t, p0, 1e-12);
%! [z, DW, Db] = vorlane (W, b);
%! assert (DW, DW0, 1e-12);
%! assert (Db, Db0, 1e-12);

## The empty model has one state, of energy 0.
%!test
%! assert (vorlane ([], []), 0);
%! [z, t] = vorlane (zeros (0, 0), zeros (0, 1));
%! assert ([z t], [0 1]);
%! [z, DW, Db] = vorlane ([], zeros (1, 0));
%! assert (z, 0);
%! assert (size (DW), [0 0]);
%! assert (size (Db), [0 1]);

## Bit for bit the plain arithmetic, on random asymmetric models with a
## diagonal, mild to all-underflowing, in every result form.
%!test
%! randn ("seed", 5);
%! for n = 1:7
%!   for scale = [0.01 1 5 200]
%!     W = scale * randn (n);  b = scale * randn (n, 1);
%!     assert_matches_plain_vorlane (W, b);
%!   endfor
%! endfor

## From n = 10 on the plug-in runs a fast kernel: the same bits still, with
## a signed zero and a subnormal in the model, mild or all-underflowing.
%!test
%! randn ("seed", 6);
%! for scale = [1 200]
%!   W = scale * randn (10);  b = scale * randn (10, 1);
%!   W(3,5) = -0;  b(2) = 1e-310;
%!   assert_matches_plain_vorlane (W, b);
%! endfor

## Special values pass unchecked and propagate.
%!test
%! [z, t] = vorlane ([0 NaN; 1 0], [0; 0]);
%! assert (isnan (z) && all (isnan (t)));
%! [z0, t0, DW0, Db0] = plain_vorlane ([0 Inf; 1 0], [-0; 1e-310]);
%! [z, DW, Db] = vorlane ([0 Inf; 1 0], [-0; 1e-310]);
%! assert (same_bits (z, z0) && same_bits (DW, DW0) && same_bits (Db, Db0));

## What the help documents: a NaN or infinite entry anywhere in W or b makes
## every result NaN, on the plain code (n = 3) and on the kernels (n = 12,
## mild and all-underflowing).
%!test
%! randn ("seed", 8);
%! models = {{0.3 * [0 1 -1; 1 0 .5; -1 .5 0], [.1; -.2; .3]}, ...
%!           {randn(12) / 4, randn(12, 1) / 4}, {200 * randn(12), 200 * randn(12, 1)}};
%! for m = models
%!   [W0, b0] = m{1}{:};
%!   n = rows (W0);
%!   positions = {unique([1:n+1:n*n, 2, n, n*n-1, n*n]), 1:n};
%!   for v = [NaN Inf -Inf]
%!     for slot = 1:2
%!       for pos = positions{slot}
%!         W = W0;  b = b0;
%!         if (slot == 1), W(pos) = v; else, b(pos) = v; endif
%!         [z, t] = vorlane (W, b);
%!         [z3, DW, Db] = vorlane (W, b);
%!         assert (all (isnan ([z; t(:); z3; DW(:); Db])), "n = %d: %s(%d) = %g", n, "Wb"(slot), pos, v);
%!       endfor
%!     endfor
%!   endfor
%! endfor
