## The identifiers and texts of every message, from one table of calls that
## is held to the README's Messages tables: each call gives its
## isingmex:NAME:MNEMONIC and its text, each ticked cell of the README's
## tables is made by a call, and each call's pair is in the README.  (The
## README and core/messages.h are held to each other by the host tests.)

%!shared errors, figurederrors, warns, figured, hostonly, elsewhere
%! ## plug-in, call, mnemonic, message after "NAME: "
%! errors = {
%!   "vorlane", "vorlane ()", "argumentCount", "Usage: vorlane(W,b);"
%!   "vorlane", "[a, b, c, d] = vorlane (1, 1)", "resultCount", ...
%!     "Usage: logZ = vorlane(W,b);\n   [logZ table] = vorlane(W,b);\n   [logZ DW Db] = vorlane(W,b);"
%!   "vorlane", "vorlane (int32 (1), 1)", "wNotRealDouble", "Matrix W must be a real double array"
%!   "vorlane", "vorlane (1, {1})", "bNotRealDouble", "Vector b must be a real double array"
%!   "vorlane", "vorlane (ones (2, 3), 1)", "notSquare", "Matrix W is not square"
%!   "vorlane", "vorlane (eye (2), 1)", "bNotMatchingW", "Vector b is not the same dimension of W"
%!   "vorlane", "[z, t] = vorlane (zeros (31), zeros (31, 1))", "tableTooLarge", ...
%!     "Too many spins for the table: n must be at most 30"
%!   "vorlane", "setenv ('ISINGMEX_THREADS', 'many');\nunwind_protect\n vorlane (1, 1);\nunwind_protect_cleanup\n unsetenv ('ISINGMEX_THREADS');\nend_unwind_protect", ...
%!     "badThreadLimit", "ISINGMEX_THREADS must be a positive integer (it caps the threads of a call)"
%!   "quessit", "clear quessit; setenv ('ISINGMEX_SEED', 'x'); unwind_protect, evalc ('quessit ()'); unwind_protect_cleanup, unsetenv ('ISINGMEX_SEED'); end_unwind_protect", ...
%!     "badSeed", "ISINGMEX_SEED must be a decimal unsigned 64-bit integer (the samplers' seed)"
%!   "quessit", "setenv ('ISINGMEX_THREADS', '0'); unwind_protect, quessit (); unwind_protect_cleanup, unsetenv ('ISINGMEX_THREADS'); end_unwind_protect", ...
%!     "badThreadLimit", "ISINGMEX_THREADS must be a positive integer (it caps the threads of a call)"
%!   "quessit", "[a, b] = quessit (1, 1, 1)", "argumentCount", "Four input arguments expected"
%!   "quessit", "a = quessit (1, 1, 1, 1)", "resultCount", "Two output argument expected"
%!   "quessit", "[a, b] = quessit (single (1), 1, 1, 1)", "wNotRealDouble", "Matrix W must be a real double array"
%!   "quessit", "[a, b] = quessit (1, 1i, 1, 1)", "bNotRealDouble", "Vector b must be a real double array"
%!   "quessit", "[a, b] = quessit (1, 1, [], 1)", "nsamplesNotReal", "nsamples must be a real number"
%!   "quessit", "[a, b] = quessit (1, 1, 1, true)", "p1NotRealDouble", "Vector P1 must be a real double array"
%!   "quessit", "[a, b] = quessit (ones (1, 2), 1, 1, 1)", "notSquare", "Matrix W is not square"
%!   "quessit", "[a, b] = quessit (eye (2), 1, 1, [1 1])", "bNotMatchingW", "Vector b is not the same dimension of W"
%!   "quessit", "[a, b] = quessit (eye (2), [1 1], NaN, 1)", "p1NotMatchingW", "Vector P1 is not the same dimension of W"
%!   "brimmow", "clear brimmow; setenv ('ISINGMEX_SEED', '-1'); unwind_protect, evalc ('brimmow ()'); unwind_protect_cleanup, unsetenv ('ISINGMEX_SEED'); end_unwind_protect", ...
%!     "badSeed", "ISINGMEX_SEED must be a decimal unsigned 64-bit integer (the samplers' seed)"
%!   "brimmow", "setenv ('ISINGMEX_THREADS', 'two'); unwind_protect, brimmow (); unwind_protect_cleanup, unsetenv ('ISINGMEX_THREADS'); end_unwind_protect", ...
%!     "badThreadLimit", "ISINGMEX_THREADS must be a positive integer (it caps the threads of a call)"
%!   "brimmow", "[a, b] = brimmow (1, 1, 1, 1)", "argumentCount", "Five input arguments expected"
%!   "brimmow", "[a, b, c] = brimmow (1, 1, 1, 1, 1)", "resultCount", "Two output argument expected"
%!   "brimmow", "[a, b] = brimmow (sparse (1), 1, 1, 1, 1)", "wNotRealDouble", "Matrix W must be a real double array"
%!   "brimmow", "[a, b] = brimmow (1, int8 (1), 1, 1, 1)", "bNotRealDouble", "Vector b must be a real double array"
%!   "brimmow", "[a, b] = brimmow (1, 1, 'n', 1, 1)", "nsamplesNotReal", "nsamples must be a real number"
%!   "brimmow", "[a, b] = brimmow (1, 1, 1, {1}, 1)", "p1NotRealDouble", "Vector P1 must be a real double array"
%!   "brimmow", "[a, b] = brimmow (1, 1, 1, 1, 1i)", "nsweepsNotReal", "nsweeps must be a real number"
%!   "brimmow", "[a, b] = brimmow (ones (2, 1), 1, 1, 1, 1)", "notSquare", "Matrix W is not square"
%!   "brimmow", "[a, b] = brimmow (eye (2), 1, 1, [1 1], 1)", "bNotMatchingW", "Vector b is not the same dimension of W"
%!   "brimmow", "[a, b] = brimmow (eye (2), [1 1], Inf, 1, NaN)", "p1NotMatchingW", "Vector P1 is not the same dimension of W"
%!   "isingexact", "isingexact (1)", "argumentCount", "Usage: isingexact(W,b); or isingexact(W,b,'Slice',[k m]);"
%!   "isingexact", "[a, b] = isingexact (1, 1)", "resultCount", ...
%!     "Usage: logZ = isingexact(W,b);\n   [logZ DW Db] = isingexact(W,b);\n   part = isingexact(W,b,'Slice',[k m]);"
%!   "isingexact", "isingexact (int8 (1), 1)", "wNotRealDouble", "Matrix W must be a real double array"
%!   "isingexact", "isingexact (1, single (1))", "bNotRealDouble", "Vector b must be a real double array"
%!   "isingexact", "isingexact (1, 1, 'Parts', [1 2])", "notSliceOption", "The third argument must be the option name 'Slice'"
%!   "isingexact", "isingexact (1, 1, 'Slice', [3 2])", "badSlice", "Slice must be [k m]: whole numbers with 1 <= k <= m"
%!   "isingexact", "[a, b, c] = isingexact (1, 1, 'Slice', [1 2])", "resultCount", ...
%!     "A slice has one result: part = isingexact(W,b,'Slice',[k m]);"
%!   "isingexact", "isingexact (ones (2, 3), 1)", "notSquare", "Matrix W is not square"
%!   "isingexact", "isingexact (eye (2), 1)", "bNotMatchingW", "Vector b is not the same dimension of W"
%!   "isingexact", "unwind_protect, setenv ('ISINGMEX_THREADS', 'x'); isingexact (1, 1); unwind_protect_cleanup, unsetenv ('ISINGMEX_THREADS'); end_unwind_protect", ...
%!     "badThreadLimit", "ISINGMEX_THREADS must be a positive integer (it caps the threads of a call)"
%!   "isingsample", "clear isingsample; setenv ('ISINGMEX_SEED', '1x'); unwind_protect, evalc ('isingsample ()'); unwind_protect_cleanup, unsetenv ('ISINGMEX_SEED'); end_unwind_protect", ...
%!     "badSeed", "ISINGMEX_SEED must be a decimal unsigned 64-bit integer (the samplers' seed)"
%!   "isingsample", "setenv ('ISINGMEX_THREADS', '-2'); unwind_protect, isingsample (); unwind_protect_cleanup, unsetenv ('ISINGMEX_THREADS'); end_unwind_protect", ...
%!     "badThreadLimit", "ISINGMEX_THREADS must be a positive integer (it caps the threads of a call)"
%!   "isingsample", "isingsample (1, 1, 1, 'Seed')", "argumentCount", ...
%!     "Usage: S = isingsample(W,b,nsamples); or S = isingsample(W,b,nsamples,Name,Value,...);"
%!   "isingsample", "[a, b] = isingsample (1, 1, 1)", "resultCount", "isingsample has one result: S = isingsample(W,b,nsamples,...);"
%!   "isingsample", "isingsample (true, 1, 1)", "wNotRealDouble", "Matrix W must be a real double array"
%!   "isingsample", "isingsample (1, 'b', 1)", "bNotRealDouble", "Vector b must be a real double array"
%!   "isingsample", "isingsample (1, 1, 0.5)", "nsamplesNotWhole", "nsamples must be a whole number from 0 to 2^31 - 1, or [] with 'Start'"
%!   "isingsample", "isingsample (1, 1, 1, 'Steps', 3)", "unknownOption", ...
%!     "Unknown option: the options are 'Method', 'Sweeps', 'Start', 'P1', 'Seed' and 'Class'"
%!   "isingsample", "isingsample (1, 1, 1, 'method', 1)", "badMethod", "Method must be 'exact', 'gibbs' or 'auto'"
%!   "isingsample", "isingsample (1, 1, 1, 'Sweeps', -1)", "badSweeps", "Sweeps must be a whole number from 0 to 2^31 - 1"
%!   "isingsample", "isingsample (1, 1, 1, 'Start', {1})", "startNotSpinMatrix", "Start must be a real double or int8 matrix"
%!   "isingsample", "isingsample (1, 1, 1, 'P1', int8 (1))", "p1NotRealDouble", "Vector P1 must be a real double array"
%!   "isingsample", "isingsample (1, 1, 1, 'Seed', 0.5)", "badSeedOption", "Seed must be a whole number from 0 to 2^53"
%!   "isingsample", "isingsample (1, 1, 1, 'Class', 'logical')", "badClass", "Class must be 'double' or 'int8'"
%!   "isingsample", "isingsample (ones (1, 2), 1, 1)", "notSquare", "Matrix W is not square"
%!   "isingsample", "isingsample (eye (2), 1, 1)", "bNotMatchingW", "Vector b is not the same dimension of W"
%!   "isingsample", "isingsample (eye (2), [1 1], 1, 'Start', [1 1 1])", "startNotMatchingW", ...
%!     "Start must have n columns, one state of W's n spins per row"
%!   "isingsample", "isingsample (eye (2), [1 1], 2, 'Start', [1 1])", "startNotMatchingNsamples", ...
%!     "Start must have nsamples rows (at most 2^31 - 1)"
%!   "isingsample", "isingsample (eye (2), [1 1], [], 'Start', [1 2])", "startNotSpins", "Start must hold -1 and +1 only"
%!   "isingsample", "isingsample (eye (2), [1 1], 1, 'P1', [0.5 NaN])", "p1NotProbabilities", "P1 must hold probabilities from 0 to 1"
%!   "isingsample", "isingsample (eye (2), [1 1], 1, 'P1', 1)", "p1NotMatchingW", "Vector P1 is not the same dimension of W"
%!   "isingsample", "isingsample ([0 NaN; 0 0], [1 1], 1)", "notFinite", ...
%!     "A NaN or infinite entry of W or b describes no distribution to draw states from"
%!   "isingsample", "isingsample (zeros (2), [realmax; realmax], 1)", "tableOverflow", ...
%!     "The scores of this model are too large for exact draws: summed in doubles they round by more than 1e-6 or overflow, so its table holds no true probabilities; 'Method', 'gibbs' draws its states"
%!   "isingsample", "isingsample (eye (2), [1 1], [], 'Start', [1 1], 'Method', 'exact')", "exactWithStart", ...
%!     "Method 'exact' draws independent states: it takes no 'Start'"
%!   "isingsample", "isingsample (zeros (25), zeros (25, 1), 1, 'Method', 'exact')", "exactTooLarge", ...
%!     "Method 'exact' enumerates all 2^n states: n must be at most 24"
%!   "isinginfo_exact", "setenv ('ISINGMEX_THREADS', '1.5'); unwind_protect, isinginfo_exact (1, 1); unwind_protect_cleanup, unsetenv ('ISINGMEX_THREADS'); end_unwind_protect", ...
%!     "badThreadLimit", "ISINGMEX_THREADS must be a positive integer (it caps the threads of a call)"
%!   "isinginfo_exact", "isinginfo_exact (1, 1, 1)", "argumentCount", ...
%!     "Usage: info = isinginfo_exact(W,b); or info = isinginfo_exact(W,b,temperatures,triplets,fisher);"
%!   "isinginfo_exact", "[a, b] = isinginfo_exact (1, 1)", "resultCount", ...
%!     "isinginfo_exact has one result: info = isinginfo_exact(W,b,...);"
%!   "isinginfo_exact", "isinginfo_exact (single (1), 1)", "wNotRealDouble", "Matrix W must be a real double array"
%!   "isinginfo_exact", "isinginfo_exact (1, true)", "bNotRealDouble", "Vector b must be a real double array"
%!   "isinginfo_exact", "isinginfo_exact (1, 1, [1 -1], 0, 0)", "badTemperatures", ...
%!     "Temperatures must be a real double array of positive finite numbers"
%!   "isinginfo_exact", "isinginfo_exact (1, 1, 1, 2, 0)", "badFlag", "triplets and fisher must each be true or false"
%!   "isinginfo_exact", "isinginfo_exact (ones (2, 3), 1)", "notSquare", "Matrix W is not square"
%!   "isinginfo_exact", "isinginfo_exact (eye (2), 1)", "bNotMatchingW", "Vector b is not the same dimension of W"
%!   "isinginfo_exact", "isinginfo_exact (zeros (41), zeros (41, 1))", "tooManySpins", ...
%!     "isinginfo_exact takes n up to 40, and up to 36 with triplets or fisher (which visit all 2^n states)"
%! };
%! ## plug-in, call with the count N, mnemonic, warning after "NAME: "
%! warns = {
%!   "quessit", "[DW, Db] = quessit (W, b, N, P1);", "nsamplesNotACount", ...
%!     "nsamples is NaN, infinite or beyond the 32-bit integer range: read as zero repetitions"
%!   "brimmow", "[DW, Db] = brimmow (W, b, N, P1, 3);", "nsamplesNotACount", ...
%!     "nsamples is NaN, infinite or beyond the 32-bit integer range: read as zero repetitions"
%!   "brimmow", "[DW, Db] = brimmow (W, b, 9, P1, N);", "nsweepsNotACount", ...
%!     "nsweeps is NaN, infinite or beyond the 32-bit integer range: read as zero repetitions"
%! };
%! ## isingpseudo's, in the order of its checks.
%! pseudoerrors = {
%!   "isingpseudo", "setenv ('ISINGMEX_THREADS', '-1'); unwind_protect, isingpseudo (); unwind_protect_cleanup, unsetenv ('ISINGMEX_THREADS'); end_unwind_protect", ...
%!     "badThreadLimit", "ISINGMEX_THREADS must be a positive integer (it caps the threads of a call)"
%!   "isingpseudo", "isingpseudo (0, 0)", "argumentCount", ...
%!     "Usage: [f GW gb D] = isingpseudo(W,b,X); or isingpseudo(W,b,X,w); or [HW Hb] = isingpseudo(W,b,X,w,V,vb);"
%!   "isingpseudo", "[a, b, c] = isingpseudo (0, 0, int8 (1), [], 0, 0)", "resultCount", ...
%!     "Usage: [f GW gb D] = isingpseudo(W,b,X,w);\n   [HW Hb] = isingpseudo(W,b,X,w,V,vb);"
%!   "isingpseudo", "isingpseudo (int8 (0), 0, int8 (1))", "wNotRealDouble", "Matrix W must be a real double array"
%!   "isingpseudo", "isingpseudo (0, single (0), int8 (1))", "bNotRealDouble", "Vector b must be a real double array"
%!   "isingpseudo", "isingpseudo (ones (2, 3), 0, int8 (1))", "notSquare", "Matrix W is not square"
%!   "isingpseudo", "isingpseudo (eye (2), 0, int8 ([1 1]))", "bNotMatchingW", "Vector b is not the same dimension of W"
%!   "isingpseudo", "isingpseudo (0, 0, int16 (1))", "statesNotSpinMatrix", ...
%!     "X must be an int8 or real double matrix of -1/+1 states, or a logical or uint8 matrix of 0/1 states"
%!   "isingpseudo", "isingpseudo (0, 0, int8 ([1 1]))", "statesNotMatchingW", "X must have n columns, one state of W's n spins per row"
%!   "isingpseudo", "isingpseudo (0, 0, int8 ([1; -1]), [1 -1])", "badWeights", ...
%!     "w must be [] or M finite nonnegative weights, one per row of X, not all 0"
%!   "isingpseudo", "[HW, Hb] = isingpseudo (0, 0, int8 (1), [], [0 0], 0)", "badDirection", ...
%!     "V must be a real double n x n matrix and vb a real double array of n elements"
%!   "isingpseudo", "isingpseudo (0, 0, int8 ([1; 2]))", "statesNotInCoding", ...
%!     "X must hold -1 and +1 only (int8, double) or 0 and 1 only (logical, uint8)"
%! };
%! errors = [errors; pseudoerrors];
%! ## plug-in, call, mnemonic, warning after "NAME: " as a format of the
%! ## call's figures (or with none)
%! figured = {
%!   "quessit", "[DW, Db] = quessit (W, b, 2000, 0.5 * ones (60, 1));", "fewEffectiveSamples", ...
%!     "the weights make %.3g effective samples of %d: the estimates are unreliable; use a proposal P1 closer to the model, or brimmow"
%!   "quessit", "[DW, Db] = quessit ([0 1; 1 0], [0; 0], 1000, [1.5 0.5]);", "p1OutOfRange", ...
%!     "P1 has an entry outside [0, 1] or NaN: a spin of P1 >= 1 is always drawn as +1 and one of P1 <= 0 or NaN as -1, so the estimates are those of the model with these spins held fixed (every result is NaN where P1 is NaN or infinite)"
%!   "brimmow", "[DW, Db] = brimmow (2 * eye (2), [0.5; 0.5], 1000, [0.5 0.5], 3);", "wNotSymmetric", ...
%!     "W is not symmetric with a zero diagonal: the chains do not sample p(s); spin k takes its field from column k of W, its diagonal entry included"
%! };
%! ## plug-in, call, mnemonic, error after "NAME: " as a format of the
%! ## call's figures
%! figurederrors = {
%!   "isingexact", "isingexact ([0 1e30; 1e30 0], [0.1; 0.2])", "outOfRange", ...
%!     "W and b are too large to keep to rounding: their scale (the sum of abs(W(j,k)), j ~= k, and of abs(b(j))) is %.3g, and at this n isingexact keeps scales up to about %.3g"
%!   "isinginfo_exact", "W = zeros (24); W(1, 2) = 1e30; isinginfo_exact (W, 0.1 * ones (24, 1))", "outOfRange", ...
%!     "W and b are too large to keep to rounding: their scale (the sum of abs(W(j,k)), j ~= k, and of abs(b(j))) is %.3g, and at this n isingexact keeps scales up to about %.3g"
%!   "isingexact", "s = warning ('off', 'isingmex:isingexact:slowCall'); unwind_protect, isingexact (zeros (130), zeros (130, 1)); unwind_protect_cleanup, warning (s); end_unwind_protect", ...
%!     "tooLarge", "the call needs %.3g GiB of scratch, more than the %.3g GiB of memory of this machine"
%! };
%! ## What no call from Octave can make: the host tests show the first, and
%! ## Octave ends an interrupted call its own way.
%! hostonly = {"outOfMemory", "interrupted"};
%! ## What the plug-in's own tests make, since the call it warns of would
%! ## run for minutes (isingexact_test.m).
%! elsewhere = {"slowCall"};

%!test
%! for i = 1:rows (errors)
%!   [name, code, mnemonic, text] = errors{i,:};
%!   try
%!     eval (code);
%!     error ("no error from %s", code);
%!   catch err
%!     assert (err.identifier, ["isingmex:" name ":" mnemonic], code);
%!     assert (err.message, [name ": " text], code);
%!   end_try_catch
%! endfor

## Errors with figures: their identifier and their text with the figures
## filled in.
%!test
%! for i = 1:rows (figurederrors)
%!   [name, code, mnemonic, format] = figurederrors{i,:};
%!   parts = cellfun (@(t) regexptranslate ("escape", t), strsplit (format, {"%.3g", "%d"}), "uniformoutput", false);
%!   try
%!     eval (code);
%!     error ("no error from %s", code);
%!   catch err
%!     assert (err.identifier, ["isingmex:" name ":" mnemonic], code);
%!     assert (! isempty (regexp (err.message, ['^' name ': ' strjoin(parts, "[-+0-9.e]+") '$'], "once")), "%s: %s", code, err.message);
%!   end_try_catch
%! endfor

## A count that is no count: the call warns under its identifier and keeps
## the results of a count of 0, bit for bit; warning ("off", id) silences
## it, and as an error it ends the call.
%!test
%! W = [0 0.5 -0.25; 0.5 0 1; -0.25 1 0];  b = [0.1; -0.2; 0.3];  P1 = [0.3 0.5 0.8];
%! state = warning ();
%! warning ("on", "quiet");   # recorded by lastwarn, not shown
%! setenv ("ISINGMEX_SEED", "5");   # a fresh load under it draws the same
%! unwind_protect
%!   for i = 1:rows (warns)
%!     [name, code, mnemonic, text] = warns{i,:};
%!     id = ["isingmex:" name ":" mnemonic];
%!     N = 0;
%!     clear (name);
%!     evalc (code);
%!     zero = {DW, Db};
%!     for N = [NaN -NaN Inf -Inf 1e12 -1e12 2^31]
%!       lastwarn ("", "");
%!       warning ("on", id);
%!       clear (name);
%!       evalc (code);
%!       [msg, msgid] = lastwarn ();
%!       assert ({msgid, msg}, {id, [name ": " text]}, code);
%!       assert (same_bits (DW, zero{1}) && same_bits (Db, zero{2}), "%s N = %g", code, N);
%!       warning ("off", id);
%!       lastwarn ("", "");
%!       clear (name);
%!       evalc (code);
%!       assert (lastwarn (), "");
%!       assert (same_bits (DW, zero{1}) && same_bits (Db, zero{2}), "%s N = %g", code, N);
%!       warning ("error", id);
%!       try
%!         eval (code);
%!         error ("no error from %s", code);
%!       catch err
%!         assert ({err.identifier, err.message}, {id, [name ": " text]}, code);
%!       end_try_catch
%!     endfor
%!     ## Counts in range warn of nothing.
%!     warning ("on", id);
%!     for N = [0 -3 0.9 -2^31]
%!       lastwarn ("", "");
%!       eval (code);
%!       assert (lastwarn (), "");
%!     endfor
%!   endfor
%! unwind_protect_cleanup
%!   warning (state);
%!   unsetenv ("ISINGMEX_SEED");
%!   clear quessit brimmow
%! end_unwind_protect

## A warning with figures: its identifier, its text with the figures
## filled in, the same results with it on or off, and silenced by
## warning ("off", id).  The model is strongly coupled, so that a few
## samples carry all the weight.
%!test
%! randn ("state", 1);
%! W = 3 * randn (60) / sqrt (60);  W = (W + W') / 2;  W(1:61:end) = 0;  b = zeros (60, 1);
%! state = warning ();
%! warning ("on", "quiet");
%! setenv ("ISINGMEX_SEED", "5");
%! unwind_protect
%!   for i = 1:rows (figured)
%!     [name, code, mnemonic, format] = figured{i,:};
%!     id = ["isingmex:" name ":" mnemonic];
%!     parts = cellfun (@(t) regexptranslate ("escape", t), strsplit (format, {"%.3g", "%d"}), "uniformoutput", false);
%!     pattern = strjoin (parts, "[-+0-9.e]+");
%!     lastwarn ("", "");
%!     clear (name);
%!     evalc (code);
%!     shown = {DW, Db};
%!     [msg, msgid] = lastwarn ();
%!     assert (msgid, id, code);
%!     assert (! isempty (regexp (msg, ['^' name ': ' pattern '$'], "once")), "%s: %s", code, msg);
%!     warning ("off", id);
%!     lastwarn ("", "");
%!     clear (name);
%!     evalc (code);
%!     assert (lastwarn (), "");
%!     assert (same_bits (DW, shown{1}) && same_bits (Db, shown{2}), code);
%!     warning ("on", id);
%!   endfor
%! unwind_protect_cleanup
%!   warning (state);
%!   unsetenv ("ISINGMEX_SEED");
%!   clear quessit brimmow
%! end_unwind_protect

## Each plug-in's help lists its errors' mnemonics beside their texts (a
## long text may go on over the next lines) and names the identifiers of
## its warnings.
%!test
%! flat = @(s) regexprep (s, '\s+', " ");
%! for i = 1:rows ([errors; figurederrors])
%!   [name, ~, mnemonic, text] = [errors; figurederrors]{i,:};
%!   listed = [mnemonic " " flat(strsplit (text, "\n"){1})];
%!   assert (! isempty (strfind (flat (help (name)), listed)), "help %s: %s", name, mnemonic);
%! endfor
%! for i = 1:rows ([warns; figured])
%!   [name, ~, mnemonic] = [warns; figured]{i,:};
%!   assert (! isempty (strfind (help (name), ["isingmex:" name ":" mnemonic])), "help %s: %s", name, mnemonic);
%! endfor

## The README's tables against the calls above.
%!test
%! lines = strsplit (fileread (fullfile (source_root (), "README.md")), "\n");
%! first = @(s) strsplit (s, "\n"){1};
%! tables = struct ("error", {{}}, "warning", {{}});
%! section = false;
%! kind = "";
%! for k = 1:numel (lines)
%!   line = lines{k};
%!   if (strncmp (line, "## ", 3))
%!     section = strcmp (line, "## Messages");
%!   endif
%!   if (! section || ! strncmp (line, "|", 1))
%!     continue;
%!   endif
%!   cells = strtrim (strsplit (line, "|"))(2:end-1);
%!   if (strcmp (cells{1}, "mnemonic"))
%!     kind = cells{2};
%!     plugins = cells(3:end-1);
%!     assert (isequal (sort (plugins), sort (plugin_names ())), "the plug-ins of the %s table", kind);
%!   elseif (any (cells{1} == "`"))
%!     code = regexp (cells(1:2), "`([^`]*)`", "tokens", "once");
%!     tables.(kind)(end+1,:) = {code{1}{1}, code{2}{1}, plugins(strcmp (cells(3:end-1), "✓"))};
%!   endif
%! endfor
%! assert (rows (tables.error) > 0 && rows (tables.warning) > 0);
%! for t = {{"error", [errors; figurederrors]}, {"warning", [warns; figured]}}
%!   [kind, calls] = t{1}{:};
%!   table = tables.(kind);
%!   ## Each call's mnemonic and text, ticked for its plug-in.
%!   for i = 1:rows (calls)
%!     row = strcmp (table(:,1), calls{i,3}) & strcmp (table(:,2), first (calls{i,4}));
%!     assert (any (row), "%s: %s not in the README", calls{i,1}, calls{i,3});
%!     assert (any (strcmp (table{find (row, 1), 3}, calls{i,1})), "%s: %s not ticked", calls{i,1}, calls{i,3});
%!   endfor
%!   ## Each ticked cell made by a call.
%!   for r = 1:rows (table)
%!     if (any (strcmp (table{r,1}, [hostonly, elsewhere])))
%!       continue;
%!     endif
%!     for name = table{r,3}
%!       made = strcmp (calls(:,1), name{1}) & strcmp (calls(:,3), table{r,1}) ...
%!              & strcmp (cellfun (first, calls(:,4), "uniformoutput", false), table{r,2});
%!       assert (any (made), "no call makes %s of %s", table{r,1}, name{1});
%!     endfor
%!   endfor
%! endfor
