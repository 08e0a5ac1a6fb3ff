## Tests of what the two samplers, quessit and brimmow, do alike, run over
## both: the seeding line once per load, the empty model, no memory kept
## after failed calls; ISINGMEX_SEED and ISINGMEX_THREADS and their
## messages, the same bits for every thread count and dispatch target, and
## for two processes under one seed.

%!shared calls
%! calls = sampler_calls ();

## The seeding line: once per load, also when the first call fails.
%!test
%! warning ("off", "isingmex:quessit:fewEffectiveSamples", "local");   # one sample is few
%! line = "Setting seed inside MEX\n";
%! for [call, name] = calls
%!   clear (name);
%!   seen.(name) = {evalc([name " ()"], ""), evalc("[a, b] = call (0, 0, 1, 0.5);")};
%!   clear (name);
%!   seen.(name){end + 1} = evalc ("[a, b] = call (0, 0, 1, 0.5);");
%!   expected.(name) = {line, "", line};
%! endfor
%! assert (seen, expected);

## The empty model: empty results of the shapes of W and b.
%!test
%! for [call, name] = calls
%!   for b = {[], zeros(1, 0)}
%!     [DW, Db] = call ([], b{1}, 10, []);
%!     assert ({name, size(DW), size(Db)}, {name, [0 0], [0 1]});
%!   endfor
%! endfor

## A failed call after the spin buffer was taken keeps no memory.
%!test
%! if (! exist ("/proc/self/status", "file"))
%!   return;
%! endif
%! W = zeros (4000);  b = zeros (4000, 1);   # 16 kB of spins a call
%! for [call, name] = calls
%!   for i = 1:500
%!     try, [a, c] = call (W, b, 1, 1); catch, end
%!   endfor
%!   if (sanitized ())
%!     continue;   # the leak check at exit covers the calls above
%!   endif
%!   before = resident_kib ();
%!   for i = 1:20000
%!     try, [a, c] = call (W, b, 1, 1); catch, end
%!   endfor
%!   grown = resident_kib () - before;
%!   assert ({name, grown < 50000}, {name, true});  # a leak would be 320 MB
%! endfor

%!function [DW, Db] = run_sampler (name, W, b, N, P1)
%!  if (strcmp (name, "quessit"))
%!    [DW, Db] = quessit (W, b, N, P1);
%!  else
%!    [DW, Db] = brimmow (W, b, N, P1, 3);
%!  endif
%!endfunction

%!function msg = message_of (code)
%!  msg = "";
%!  try
%!    evalc (code);
%!  catch err
%!    msg = err.message;
%!  end_try_catch
%!endfunction

%!function restore_environment ()
%!  unsetenv ("ISINGMEX_SEED");
%!  unsetenv ("ISINGMEX_THREADS");
%!  clear quessit brimmow
%!endfunction

## A bad seed ends the call with its message, before any argument is
## looked at and without the seeding line, which comes once a seed is
## taken: once it is mended, on the next call, and then no more.
%!test
%! warning ("off", "isingmex:quessit:fewEffectiveSamples", "local");   # one sample is few
%! unwind_protect
%!   for name = {"quessit", "brimmow"}
%!     for bad = {"", "-1", "12x", "18446744073709551616", "0x10", "1.5"}
%!       setenv ("ISINGMEX_SEED", bad{1});
%!       clear (name{1})
%!       out = "";
%!       try
%!         out = evalc ([name{1} " ()"]);
%!       catch err
%!         assert (err.message, [name{1} ": ISINGMEX_SEED must be a decimal unsigned 64-bit integer (the samplers' seed)"]);
%!       end_try_catch
%!       assert (isempty (out));
%!     endfor
%!     setenv ("ISINGMEX_SEED", " 18446744073709551615\n");   # white space around it is allowed
%!     assert (evalc ("[a, c] = run_sampler (name{1}, 0, 0, 1, 0.5);"), "Setting seed inside MEX\n");
%!     assert (evalc ("[a, c] = run_sampler (name{1}, 0, 0, 1, 0.5);"), "");
%!   endfor
%!   ## Not even on the first call of a load, when that fails on its seed.
%!   setenv ("ISINGMEX_SEED", "bad");
%!   clear quessit
%!   assert (evalc ("try, quessit (); catch, end"), "");
%!   setenv ("ISINGMEX_SEED", "7");
%!   assert (evalc ("try, quessit (); catch, end"), "Setting seed inside MEX\n");
%!   assert (evalc ("try, quessit (); catch, end"), "");
%! unwind_protect_cleanup
%!   restore_environment ();
%! end_unwind_protect

## A bad thread limit ends the call with its message.
%!test
%! unwind_protect
%!   for name = {"quessit", "brimmow"}
%!     for bad = {"0", "-2", "two", ""}
%!       setenv ("ISINGMEX_THREADS", bad{1});
%!       msg = message_of (sprintf ("[a, c] = run_sampler ('%s', 0, 0, 1, 0.5);", name{1}));
%!       assert (msg, [name{1} ": ISINGMEX_THREADS must be a positive integer (it caps the threads of a call)"]);
%!     endfor
%!   endfor
%! unwind_protect_cleanup
%!   restore_environment ();
%! end_unwind_protect

## One seed, one stream: a fresh load under the same seed repeats the bits,
## the next call of the same load draws anew, another seed differs, and
## without a seed two loads differ.
%!test
%! unwind_protect
%!   randn ("seed", 3);
%!   W = randn (8) / 3;  b = randn (8, 1);  P1 = 0.5 * ones (8, 1);
%!   for name = {"quessit", "brimmow"}
%!     setenv ("ISINGMEX_SEED", "77");
%!     clear (name{1})
%!     evalc ("[DW1, Db1] = run_sampler (name{1}, W, b, 200, P1);");
%!     [DW2, Db2] = run_sampler (name{1}, W, b, 200, P1);
%!     clear (name{1})
%!     evalc ("[DW3, Db3] = run_sampler (name{1}, W, b, 200, P1);");
%!     assert (same_bits (DW1, DW3) && same_bits (Db1, Db3), name{1});
%!     assert (! isequal (Db1, Db2), name{1});
%!     setenv ("ISINGMEX_SEED", "78");
%!     clear (name{1})
%!     evalc ("[DW4, Db4] = run_sampler (name{1}, W, b, 200, P1);");
%!     assert (! isequal (Db1, Db4), name{1});
%!     unsetenv ("ISINGMEX_SEED");
%!     clear (name{1})
%!     evalc ("[DW5, Db5] = run_sampler (name{1}, W, b, 200, P1);");
%!     clear (name{1})
%!     evalc ("[DW6, Db6] = run_sampler (name{1}, W, b, 200, P1);");
%!     assert (! isequal (Db5, Db6), name{1});
%!   endfor
%! unwind_protect_cleanup
%!   restore_environment ();
%! end_unwind_protect

## The plug-ins give the same bits on 1, 2, 3 and all threads, on calls
## large enough to use them.
%!test
%! unwind_protect
%!   randn ("seed", 4);
%!   n = 60;
%!   W = randn (n) / sqrt (n);  b = randn (n, 1) / sqrt (n);  P1 = 0.5 * ones (n, 1);
%!   setenv ("ISINGMEX_SEED", "5");
%!   for name = {"quessit", "brimmow"}
%!     results = {};
%!     for threads = {"1", "2", "3", ""}
%!       set_thread_limit (threads{1});
%!       clear (name{1})
%!       evalc ("[DW, Db] = run_sampler (name{1}, W, b, 3000, P1);");
%!       results{end+1} = [DW(:); Db];
%!     endfor
%!     for k = 2:numel (results)
%!       assert (same_bits (results{1}, results{k}), "%s, thread setting %d", name{1}, k);
%!     endfor
%!   endfor
%! unwind_protect_cleanup
%!   restore_environment ();
%! end_unwind_protect

## The fast paths on every target and 1, 2, 3 and 15 workers, split into the
## smallest pieces, give the plain transcription's bits.
%!test
%! randn ("seed", 6);  rand ("seed", 6);
%! n = 9;
%! W = randn (n);  b = randn (n, 1);  P1 = 0.1 + 0.8 * rand (n, 1);
%! [DW0, Db0] = plain_quessit (W, b, 70, P1, "99", 4);
%! [GW0, Gb0] = plain_brimmow (W, b, 37, P1, 2, "99", 4);
%! for target = {"portable", "sse2", "avx2"}
%!   for threads = [1 2 3 15]
%!     [DW, Db] = sampler_streams ("quessit", target{1}, threads, "99", 4, W, b, 70, P1);
%!     assert (same_bits (DW, DW0) && same_bits (Db, Db0), "quessit, %s, %d", target{1}, threads);
%!     [GW, Gb] = sampler_streams ("brimmow", target{1}, threads, "99", 4, W, b, 37, P1, 2);
%!     assert (same_bits (GW, GW0) && same_bits (Gb, Gb0), "brimmow, %s, %d", target{1}, threads);
%!   endfor
%! endfor

## Two processes under one seed give the same bits; without a seed they
## differ.
%!test
%! octave = fullfile (OCTAVE_HOME (), "bin", "octave-cli");
%! plugins = fileparts (which ("quessit"));
%! code = ["[a, b] = quessit (magic (4) / 40, (1:4)' / 10, 500, 0.5 * ones (4, 1));" ...
%!         "[c, d] = brimmow (magic (4) / 40, (1:4)' / 10, 50, 0.5 * ones (4, 1), 5);" ...
%!         "disp (num2hex ([a(:); b; c(:); d]));"];
%! [s1, out1] = system (sprintf ("env ISINGMEX_SEED=2024 %s -q -H --no-window-system --path '%s' --eval \"%s\"", octave, plugins, code));
%! [s2, out2] = system (sprintf ("env ISINGMEX_SEED=2024 %s -q -H --no-window-system --path '%s' --eval \"%s\"", octave, plugins, code));
%! [s3, out3] = system (sprintf ("env -u ISINGMEX_SEED %s -q -H --no-window-system --path '%s' --eval \"%s\"", octave, plugins, code));
%! [s4, out4] = system (sprintf ("env -u ISINGMEX_SEED %s -q -H --no-window-system --path '%s' --eval \"%s\"", octave, plugins, code));
%! assert ([s1 s2 s3 s4], [0 0 0 0]);
%! assert (strcmp (out1, out2));
%! assert (! strcmp (out3, out4));
%! assert (numel (strfind (out1, "Setting seed inside MEX")), 2);

## A NaN or infinite entry anywhere in W or b makes every result NaN, for
## any count, with no warning; NaN in P1 makes every quessit result NaN and
## starts a brimmow chain's spin at -1.
%!test
%! state = warning ();
%! warning ("on", "quiet");
%! unwind_protect
%!   W0 = 0.3 * [0 1 -1; 1 0 .5; -1 .5 0];  b0 = [.1; -.2; .3];  P1 = [.5 .5 .5];
%!   for [call, name] = calls
%!     for v = [NaN -NaN Inf -Inf]
%!       for slot = 1:2
%!         for pos = 1:numel ({W0, b0}{slot})
%!           W = W0;  b = b0;
%!           if (slot == 1), W(pos) = v; else, b(pos) = v; endif
%!           for N = [200 0 -5]
%!             lastwarn ("", "");
%!             [DW, Db] = call (W, b, N, P1);
%!             assert (all (isnan ([DW(:); Db])) && isempty (lastwarn ()), ...
%!                     "%s: %s(%d) = %g, N = %d", name, "Wb"(slot), pos, v, N);
%!           endfor
%!         endfor
%!       endfor
%!     endfor
%!   endfor
%!   warning ("off", "isingmex:quessit:p1OutOfRange");
%!   for pos = 1:3
%!     P = P1;  P(pos) = NaN;
%!     [DW, Db] = quessit (W0, b0, 200, P);
%!     assert (all (isnan ([DW(:); Db])), "quessit: P1(%d) = NaN", pos);
%!     [DW, Db] = brimmow (W0, b0, 200, P, 0);
%!     assert (Db(pos), -1);
%!     assert (all (isfinite ([DW(:); Db])));
%!   endfor
%! unwind_protect_cleanup
%!   warning (state);
%! end_unwind_protect
