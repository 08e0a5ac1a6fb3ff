## octave_threads_bench (csvfile, sizes)
## Times, from Octave, what a user of vorlane waits for: logZ and the
## derivatives at each n of SIZES, on every CPU the process may use
## (threads "all") and with ISINGMEX_THREADS=1, best of two calls, in
## seconds; writes form,n,threads,seconds to csvfile.
function octave_threads_bench (csvfile, sizes = [20 24 26 28])
  fid = fopen (csvfile, "w");
  fprintf (fid, "form,n,threads,seconds\n");
  printf ("From Octave, seconds per call (best of two)\n%4s %-14s %10s %10s\n", ...
          "n", "form", "every CPU", "1 thread");
  old = getenv ("ISINGMEX_THREADS");
  unwind_protect
    for n = sizes
      [W, b] = bench_model (n);
      for form = {"logZ", "[logZ DW Db]"}
        t = zeros (1, 2);
        for k = 1:2
          if (k == 1)
            unsetenv ("ISINGMEX_THREADS");
          else
            setenv ("ISINGMEX_THREADS", "1");
          endif
          t(k) = best_of_two (W, b, strcmp (form{1}, "logZ"));
        endfor
        fprintf (fid, "%s,%d,all,%.4g\n%s,%d,1,%.4g\n", form{1}, n, t(1), form{1}, n, t(2));
        printf ("%4d %-14s %10.3f %10.3f\n", n, form{1}, t(1), t(2));
        fflush (stdout);
      endfor
    endfor
  unwind_protect_cleanup
    if (isempty (old))
      unsetenv ("ISINGMEX_THREADS");
    else
      setenv ("ISINGMEX_THREADS", old);
    endif
    fclose (fid);
  end_unwind_protect
endfunction

function t = best_of_two (W, b, logz_only)
  t = Inf;
  for k = 1:2
    t0 = tic ();
    if (logz_only)
      z = vorlane (W, b);
    else
      [z, DW, Db] = vorlane (W, b);
    endif
    t = min (t, toc (t0));
  endfor
endfunction
