## octave_bench (csvfile, first, last, lastEnumerated)
## Times, from Octave, the vorlane plug-in (its three forms at n = 24 and
## logZ for n = first..last) and the vectorised enumeration of
## enumerate_log_partition (n = first..lastEnumerated, memory permitting),
## appending ns per state to csvfile as form,n,code,ns_per_state.
function octave_bench (csvfile, first = 12, last = 26, lastEnumerated = 20)
  fid = fopen (csvfile, "w");
  fprintf (fid, "form,n,code,ns_per_state\n");
  printf ("From Octave, ns per state (best of a few calls)\n%4s %12s %12s %14s\n", ...
          "n", "vorlane", "enumeration", "enumeration/vorlane");
  for n = first:last
    [W, b] = bench_model (n);
    tv = best_time (@() vorlane (W, b), n);
    fprintf (fid, "logZ,%d,vorlane,%.6g\n", n, tv);
    if (n <= lastEnumerated)
      te = best_time (@() enumerate_log_partition (W, b), n);
      fprintf (fid, "logZ,%d,octave,%.6g\n", n, te);
      ## The two agree to rounding: a check that both computed the same thing.
      assert (enumerate_log_partition (W, b), vorlane (W, b), 1e-9 * abs (vorlane (W, b)));
      printf ("%4d %12.2f %12.2f %13.1fx\n", n, tv, te, te / tv);
    else
      printf ("%4d %12.2f %12s\n", n, tv, "-");
    endif
    fflush (stdout);
  endfor
  n = 24;
  [W, b] = bench_model (n);
  t2 = best_time (@() two_results (W, b), n);
  t3 = best_time (@() three_results (W, b), n);
  fprintf (fid, "[logZ table],%d,vorlane,%.6g\n[logZ DW Db],%d,vorlane,%.6g\n", n, t2, n, t3);
  printf ("n = 24 from Octave: [logZ table] %.2f, [logZ DW Db] %.2f ns per state\n", t2, t3);
  fclose (fid);
endfunction

function two_results (W, b)
  [z, t] = vorlane (W, b);
endfunction

function three_results (W, b)
  [z, DW, Db] = vorlane (W, b);
endfunction

## Best of the calls made in about half a second (at least two), in ns per state.
function ns = best_time (f, n)
  best = Inf;
  spent = 0;
  calls = 0;
  while (calls < 2 || spent < 0.5)
    t0 = tic ();
    f ();
    t = toc (t0);
    best = min (best, t);
    spent += t;
    calls += 1;
  endwhile
  ns = best * 1e9 / 2^n;
endfunction
