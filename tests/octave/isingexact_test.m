## Tests of isingexact: its messages and their order, the empty model and
## the closed forms of n = 1, 2, agreement with vorlane over a table of
## models at every group shape of n = 1 .. 17, and the slices with their
## merge (run in parallel processes through the parallel package).

%!function W = coupling_matrix (kind, n, scale)
%!  switch (kind)
%!    case "ferro"
%!      W = scale * (0.5 + rand (n));
%!    case "frustrated"
%!      W = -scale * (0.5 + rand (n));
%!    otherwise
%!      W = scale * randn (n);
%!  endswitch
%!  W = (W + W') / 2;  W(1:n+1:end) = 0;
%!endfunction

%!function assert_close (W, b, logZ, DW, Db, what)
%!  [l, dw, db] = vorlane (W, b);
%!  assert (abs (logZ - l) <= 1e-12 * max (1, abs (l)), sprintf ("%s: logZ %.17g vs %.17g", what, logZ, l));
%!  assert (max ([0; abs(DW(:) - dw(:))]) <= 1e-12, [what ": DW"]);
%!  assert (max ([0; abs(Db(:) - db(:))]) <= 1e-12, [what ": Db"]);
%!  assert (DW, DW');
%!  assert (all (diag (DW) == 0));
%!endfunction

## The table of models: coupling scales 0.01 .. 100, fields to +-100,
## ferromagnetic, frustrated and random couplings, every n mod 3 (every
## shape of the default groups, empty groups at n < 3).  An asymmetric W
## with a diagonal is used as given.
%!test
%! randn ("state", 7);  rand ("state", 7);
%! for n = [1:14 17]
%!   for kind = {"ferro", "frustrated", "random"}
%!     for scale = [0.01 1 100]
%!       for field = [0 1 100]
%!         W = coupling_matrix (kind{1}, n, scale);
%!         b = field * (2 * rand (n, 1) - 1);
%!         what = sprintf ("n=%d %s scale %g field %g", n, kind{1}, scale, field);
%!         [logZ, DW, Db] = isingexact (W, b);
%!         assert_close (W, b, logZ, DW, Db, what);
%!         assert (abs (isingexact (W, b) - logZ) <= 1e-12 * max (1, abs (logZ)), what);
%!       endfor
%!     endfor
%!   endfor
%! endfor
%! W = randn (9);  b = randn (3, 3);
%! [logZ, DW, Db] = isingexact (W, b);
%! assert_close (W, b, logZ, DW, Db, "asymmetric W with a diagonal, b a matrix");
%! assert (size (Db), [9 1]);

## Closed forms: one spin, and two spins of coupling J.
%!test
%! for w = [-3 0 0.5 40]
%!   for b = [-100 -1 0 2]
%!     [logZ, DW, Db] = isingexact (w, b);
%!     assert (logZ, w / 2 + abs (b) + log1p (exp (-2 * abs (b))), 1e-13 * max (1, abs (logZ)));
%!     assert (DW, 0);
%!     assert (Db, tanh (b), 1e-15);
%!   endfor
%! endfor
%! J = 1.3;  b = [0.4; -0.7];
%! s = [-1 -1; -1 1; 1 -1; 1 1];
%! e = J * s(:, 1) .* s(:, 2) + s * b;
%! p = exp (e) / sum (exp (e));
%! [logZ, DW, Db] = isingexact ([0 J; J 0], b);
%! assert (logZ, log (sum (exp (e))), 1e-14);
%! assert (DW, [0 1; 1 0] * (p' * (s(:, 1) .* s(:, 2))) / 2, 1e-15);
%! assert (Db, (p' * s)', 1e-15);

%!test
%! [logZ, DW, Db] = isingexact (zeros (0, 0), zeros (0, 1));
%! assert (logZ, 0);
%! assert (size (DW), [0 0]);
%! assert (size (Db), [0 1]);
%! assert (isingexact ([], []), 0);

## Messages, in the order of the checks.
%!test
%! W = zeros (3);  b = zeros (3, 1);
%! usage = "Usage: isingexact(W,b); or isingexact(W,b,'Slice',[k m]);";
%! results = "Usage: logZ = isingexact(W,b);\n   [logZ DW Db] = isingexact(W,b);\n   part = isingexact(W,b,'Slice',[k m]);";
%! cases = {
%!   "isingexact (W)", usage
%!   "isingexact (W, b, 'Slice')", usage
%!   "isingexact (W, b, 'Slice', [1 2], 1)", usage
%!   "[a, b2, c, d] = isingexact (W, b)", results
%!   "[a, b2] = isingexact (W, b)", results
%!   "[a, b2] = isingexact (single (W), b)", results
%!   "isingexact (single (W), b)", "Matrix W must be a real double array"
%!   "isingexact (W, int8 (b))", "Vector b must be a real double array"
%!   "isingexact (sparse (W), 1i * b)", "Matrix W must be a real double array"
%!   "isingexact (W, b, 'Slices', [1 2])", "The third argument must be the option name 'Slice'"
%!   "isingexact (W, b, 3, [1 2])", "The third argument must be the option name 'Slice'"
%!   "isingexact (W, single (b), 'Slice', [1 2])", "Vector b must be a real double array"
%!   "isingexact (W, b, 'Slice', [3 2])", "Slice must be [k m]: whole numbers with 1 <= k <= m"
%!   "isingexact (W, b, 'Slice', [0 2])", "Slice must be [k m]: whole numbers with 1 <= k <= m"
%!   "isingexact (W, b, 'Slice', [1.5 2])", "Slice must be [k m]: whole numbers with 1 <= k <= m"
%!   "isingexact (W, b, 'Slice', [NaN 2])", "Slice must be [k m]: whole numbers with 1 <= k <= m"
%!   "isingexact (W, b, 'Slice', 1)", "Slice must be [k m]: whole numbers with 1 <= k <= m"
%!   "isingexact (W, b, 'Slice', int8 ([1 2]))", "Slice must be [k m]: whole numbers with 1 <= k <= m"
%!   "isingexact (zeros (2, 3), b, 'Slice', [1 1e17])", "Slice must be [k m]: whole numbers with 1 <= k <= m"
%!   "[p, q, r] = isingexact (W, b, 'Slice', [1 2])", "A slice has one result: part = isingexact(W,b,'Slice',[k m]);"
%!   "isingexact (zeros (2, 3), b, 'Slice', [1 2])", "Matrix W is not square"
%!   "isingexact (zeros (2, 3), b)", "Matrix W is not square"
%!   "isingexact (W, zeros (1, 2))", "Vector b is not the same dimension of W"
%! };
%! for i = 1:rows (cases)
%!   try
%!     eval ([cases{i, 1} ";"]);
%!     error ("no error: %s", cases{i, 1});
%!   catch err
%!     assert (err.message, ["isingexact: " cases{i, 2}], cases{i, 1});
%!   end_try_catch
%! endfor
%! assert (isstruct (isingexact (W, b, 'SLICE', [2 2])));
%! unwind_protect
%!   setenv ("ISINGMEX_THREADS", "zero");
%!   fail ("isingexact (W, b)", "ISINGMEX_THREADS must be a positive integer");
%! unwind_protect_cleanup
%!   unsetenv ("ISINGMEX_THREADS");
%! end_unwind_protect

## Slices: 1, 2, 3 and 7 of them, computed in separate processes by
## parcellfun and merged, give the whole call; more slices than rows of the
## cut group leave some empty.  The thread count changes no bit.  (Under
## the sanitizers the slices run in this process: the parallel package's
## own code does not pass them.)
%!function parts = slices (W, b, m)
%!  if (sanitized ())
%!    parts = arrayfun (@(k) isingexact (W, b, "Slice", [k m]), 1:m, "UniformOutput", false);
%!  else
%!    pkg load parallel
%!    parts = parcellfun (min (m, 4), @(k) isingexact (W, b, "Slice", [k m]), num2cell (1:m),
%!                        "UniformOutput", false, "VerboseLevel", 0);
%!  endif
%!endfunction

%!test
%! randn ("state", 3);
%! n = 13;
%! W = 2 * randn (n);  b = randn (n, 1);
%! [logZ, DW, Db] = isingexact (W, b);
%! for m = [1 2 3 7 40]
%!   parts = slices (W, b, m);
%!   [l, dw, db] = isingexact_merge (parts(end:-1:1));
%!   assert (abs (l - logZ) <= 1e-12 * max (1, abs (logZ)), sprintf ("%d slices", m));
%!   assert (max (abs (dw(:) - DW(:))) <= 1e-12, sprintf ("%d slices", m));
%!   assert (max (abs (db - Db)) <= 1e-12, sprintf ("%d slices", m));
%!   assert (dw, dw');
%! endfor
%! [l, dw, db] = isingexact_merge ([parts{:}]);
%! assert (abs (l - logZ) <= 1e-12 * max (1, abs (logZ)));
%! unwind_protect
%!   setenv ("ISINGMEX_THREADS", "1");
%!   [l1, dw1, db1] = isingexact (W, b);
%! unwind_protect_cleanup
%!   unsetenv ("ISINGMEX_THREADS");
%! end_unwind_protect
%! assert (same_bits (l1, logZ) && same_bits (dw1, DW) && same_bits (db1, Db));
%! [l, dw, db] = isingexact_merge ({isingexact(0.5, 1, "Slice", [1 1])});
%! assert (l, 0.25 + log (2 * cosh (1)), 1e-15);
%! [l, dw, db] = isingexact_merge ({isingexact([], [], "Slice", [1 1])});
%! assert (l, 0);
%! assert (size (db), [0 1]);

## Bad merges get a clear message under their identifier; a hand-edited
## part is named with the field at fault, never a raw index error.
%!test
%! W = [0 1 0.5; 1 0 -1; 0.5 -1 0];  b = [0.1; 0.2; -0.3];
%! p1 = isingexact (W, b, "Slice", [1 2]);
%! p2 = isingexact (W, b, "Slice", [2 2]);
%! q = isingexact (W', b + 1, "Slice", [2 2]);
%! r = isingexact (W, b, "Slice", [1 3]);
%! edit = @(p, field, value) setfield (p, field, value);
%! cases = {
%!   "isingexact_merge ()", "argumentCount", "expected one argument"
%!   "isingexact_merge ({})", "notParts", "PARTS must be a non-empty cell or struct array"
%!   "isingexact_merge (3)", "notParts", "PARTS must be a non-empty cell or struct array"
%!   "isingexact_merge ({p1, 3})", "notAPart", "part 2 is not a part from isingexact(W,b,'Slice',[k m]): not a 1 x 1 struct"
%!   "isingexact_merge ({p1, rmfield(p2, 'logMass')})", "notAPart", "part 2 is not a part from isingexact(W,b,'Slice',[k m]): no field logMass"
%!   "isingexact_merge ({p1, edit(p2, 'slice', 2)})", "notAPart", "part 2 is not a part from isingexact(W,b,'Slice',[k m]): slice is"
%!   "isingexact_merge ({edit(p1, 'slice', [3 2]), p2})", "notAPart", "part 1 is not a part from isingexact(W,b,'Slice',[k m]): slice is"
%!   "isingexact_merge ({p1, edit(p2, 'n', 2.5)})", "notAPart", "part 2 is not a part from isingexact(W,b,'Slice',[k m]): n is"
%!   "isingexact_merge ({p1, edit(p2, 'groups', [1 1 2])})", "notAPart", "part 2 is not a part from isingexact(W,b,'Slice',[k m]): groups is"
%!   "isingexact_merge ({p1, edit(p2, 'model', 7)})", "notAPart", "part 2 is not a part from isingexact(W,b,'Slice',[k m]): model is"
%!   "isingexact_merge ({p1, edit(p2, 'logMass', [1 2])})", "notAPart", "part 2 is not a part from isingexact(W,b,'Slice',[k m]): logMass is"
%!   "isingexact_merge ({p1, edit(p2, 'DW', zeros (2))})", "notAPart", "part 2 is not a part from isingexact(W,b,'Slice',[k m]): DW is"
%!   "isingexact_merge ({p1, edit(p2, 'Db', zeros (1, 3))})", "notAPart", "part 2 is not a part from isingexact(W,b,'Slice',[k m]): Db is"
%!   "isingexact_merge ({p1, edit(p2, 'owner', 4 * ones (3))})", "notAPart", "part 2 is not a part from isingexact(W,b,'Slice',[k m]): owner is"
%!   "isingexact_merge ({p1})", "missingSlices", "1 parts given, the slices are of 2"
%!   "isingexact_merge ({p1, p1})", "sliceTwice", "slice 1 of 2 is given twice"
%!   "isingexact_merge ({p1, r})", "otherSliceCount", "part 2 is a slice of 3, part 1 of 2"
%!   "isingexact_merge ({p1, q})", "otherModel", "part 2 is of another model than part 1"
%! };
%! for i = 1:rows (cases)
%!   try
%!     eval ([cases{i, 1} ";"]);
%!     error ("no error: %s", cases{i, 1});
%!   catch err
%!     assert (err.identifier, ["isingmex:isingexact_merge:" cases{i, 2}], cases{i, 1});
%!     assert (strncmp (err.message, ["isingexact_merge: " cases{i, 3}], 18 + numel (cases{i, 3})), err.message);
%!   end_try_catch
%! endfor

## A NaN or an infinite entry in any slot and position gives NaN in every
## result, as vorlane does (checked beside it at n = 3), whole or sliced
## and merged, at once even at n = 45.
%!test
%! for n = [3 13 45]
%!   W0 = 0.3 * toeplitz ((-1) .^ (0:n-1) ./ (1:n));  b0 = 0.1 * (1:n)' - 0.2;
%!   last = n;  middle = ceil (n / 2);
%!   slots = {"W", 2, 1; "W", last, middle; "W", 1, 1; "W", last, last; "b", 1, 1; "b", middle, 1; "b", last, 1};
%!   for i = 1:rows (slots)
%!     [slot, j, k] = slots{i,:};
%!     for value = [NaN Inf -Inf]
%!       W = W0;  b = b0;
%!       if (slot == "W"), W(j,k) = value; else, b(j) = value; endif
%!       what = sprintf ("n = %d, %s(%d,%d) = %g", n, slot, j, k, value);
%!       if (n == 45)
%!         [l, DW, Db] = isingexact (W, b);
%!         assert (isnan (l) && all (isnan (DW(:))) && all (isnan (Db)), what);
%!         continue;
%!       endif
%!       [l, DW, Db] = isingexact (W, b);
%!       assert (isnan (l) && all (isnan (DW(:))) && all (isnan (Db)), what);
%!       assert (isnan (isingexact (W, b)), what);
%!       [lm, DWm, Dbm] = isingexact_merge ({isingexact(W, b, "Slice", [1 2]), isingexact(W, b, "Slice", [2 2])});
%!       assert (isnan (lm) && all (isnan (DWm(:))) && all (isnan (Dbm)), what);
%!       if (n == 3)
%!         [lv, DWv, Dbv] = vorlane (W, b);
%!         assert (isnan (lv) && all (isnan (DWv(:))) && all (isnan (Dbv)), what);
%!       endif
%!     endfor
%!   endfor
%! endfor

## Two spins tied by a huge coupling K beside a third: the closed form of
## the merged pair, K + log sum over (s, s3).  Each K is computed to 1e-12
## of logZ and 1e-9 of the derivatives, or refused under its identifier
## with the model's scale and the largest kept in its proportions; the
## scales vorlane's order cannot keep (1e8 on) up to 1e16 are computed.
%!test
%! W0 = 0.3 * [0 1 -1; 1 0 0.5; -1 0.5 0];  b = [0.1; -0.2; 0.3];
%! s = [-1 -1; -1 1; 1 -1; 1 1];  J = W0(1,3) + W0(2,3);
%! e = (b(1) + b(2)) * s(:,1) + b(3) * s(:,2) + J * s(:,1) .* s(:,2);
%! p = exp (e - max (e));  p = p / sum (p);
%! m1 = p' * s(:,1);  m3 = p' * s(:,2);  m13 = p' * (s(:,1) .* s(:,2));
%! DWx = 0.5 * [0 1 m13; 1 0 m13; m13 m13 0];  Dbx = [m1; m1; m3];
%! for K = [1e8 1e10 1e12 1e14 1e16 1e18 1e20 1e25 1e30 1e50 1e100 1e200 1e300]
%!   W = W0;  W(1,2) = K;  W(2,1) = K;
%!   logZx = K + log (sum (exp (e - max (e)))) + max (e);
%!   try
%!     [l, DW, Db] = isingexact (W, b);
%!   catch err
%!     assert (K > 1e16, "K = %g refused", K);
%!     assert (err.identifier, "isingmex:isingexact:outOfRange");
%!     figures = str2double (regexp (err.message, "is ([-+0-9.e]+), and .* about ([-+0-9.e]+)$", "tokens", "once"));
%!     assert (figures(1), sum (abs (W - diag (diag (W)))(:)) + sum (abs (b)), 1e-2 * figures(1));
%!     assert (figures(2) < figures(1), err.message);
%!     continue;
%!   end_try_catch
%!   assert (abs (l - logZx) <= 1e-12 * abs (logZx), "K = %g: logZ", K);
%!   assert (max (abs (DW(:) - DWx(:))) <= 1e-9, "K = %g: DW", K);
%!   assert (max (abs (Db - Dbx)) <= 1e-9, "K = %g: Db", K);
%! endfor

## Calls too large to wait for, told before any work: at n = 45 the
## predicted time and memory (a warning, here made an error so that the
## call does not run; silenced it says nothing), at n = 60 the memory the
## call needs (the warning silenced).
%!test
%! id = "isingmex:isingexact:slowCall";
%! state = warning ();
%! unwind_protect
%!   warning ("error", id);
%!   for n = [45 60]
%!     try
%!       [l, DW, Db] = isingexact (zeros (n), zeros (n, 1));
%!       error ("no warning at n = %d", n);
%!     catch err
%!       assert (err.identifier, id);
%!       figures = str2double (regexp (err.message, "about ([-+0-9.e]+) s and ([-+0-9.e]+) GiB", "tokens", "once"));
%!       assert (figures(1) > 30 && figures(2) > 8, err.message);
%!       assert (! isempty (strfind (err.message, "'Slice'")), err.message);
%!     end_try_catch
%!   endfor
%!   warning ("off", id);
%!   lastwarn ("");
%!   try
%!     isingexact (zeros (60), zeros (60, 1));
%!     error ("no error at n = 60");
%!   catch err
%!     assert (err.identifier, "isingmex:isingexact:tooLarge");
%!     figures = str2double (regexp (err.message, "needs ([-+0-9.e]+) GiB .* the ([-+0-9.e]+) GiB", "tokens", "once"));
%!     assert (figures(1) > 8000 && figures(1) > figures(2), err.message);
%!   end_try_catch
%!   assert (lastwarn (), "");
%! unwind_protect_cleanup
%!   warning (state);
%! end_unwind_protect
