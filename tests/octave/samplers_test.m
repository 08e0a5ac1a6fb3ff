## Tests of what the two samplers, quessit and brimmow, do alike, run over
## both: the seeding line once per load, the empty model, and no memory
## kept after failed calls.

%!shared calls
%! calls = sampler_calls ();

## The seeding line: once per load, also when the first call fails.
%!test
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
