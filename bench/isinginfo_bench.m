## isinginfo's speed: isinginfo_exact by n, on every CPU and on one,
## without the moments of 'Triplets' and 'Fisher' (from n = 22 on the
## split's products) and with them (the enumeration); at n = 30, 36 and 40
## the products' statistics against one derivative call of isingexact in
## the same run, in turn; and the Gibbs estimate at n = 60 with its
## entropy's standard error.  Prints a table and writes
## doc/benchmarks_isinginfo.csv.
##   octave-cli -q -H --path build/plugins bench/isinginfo_bench.m
## ISINGINFO_BENCH_LARGEST (default 36) caps the largest n (40 adds the
## n = 40 comparison, about two minutes on every CPU).

1;

## The best wall time of k calls and the processor time (every thread's)
## of that call: on a machine shared with other work the wall time of a
## call on every CPU depends on the load, the processor time much less.
function [s, cpu] = best_of (k, call)
  s = Inf;
  for i = 1:k
    c = cputime ();  t = tic;  call ();  w = toc (t);
    if (w < s)
      s = w;  cpu = cputime () - c;
    endif
  endfor
endfunction

function isingexact_derivatives (W, b)
  [~, DW, Db] = isingexact (W, b);
endfunction

## What a call without the moments runs.
function s = route (n)
  s = "basic, enumeration";
  if (n >= 22)
    s = "basic, products";
  endif
endfunction

function [W, b] = bench_model (n)
  randn ("state", n);
  W = randn (n) / sqrt (n);  W = (W + W') / 2;  W(1:n+1:end) = 0;
  b = 0.1 * randn (n, 1);
endfunction

largest = str2double (getenv ("ISINGINFO_BENCH_LARGEST"));
if (! isfinite (largest))
  largest = 36;
endif
table = {};
for n = [20 24 28 30 32 34 36]
  if (n > largest)
    break;
  endif
  [W, b] = bench_model (n);
  repeats = 1 + 2 * (n <= 28);
  [t_, c_] = best_of (repeats, @() isinginfo_exact (W, b));
  table(end+1, :) = {n, "all CPUs", route(n), t_, c_};
  if (n <= 32)
    [t_, c_] = best_of (repeats, @() isinginfo_exact (W, b, 1, true, true));
    table(end+1, :) = {n, "all CPUs", "fisher+triplets", t_, c_};
  endif
  if (n <= 28)
    setenv ("ISINGMEX_THREADS", "1");
    [t_, c_] = best_of (repeats, @() isinginfo_exact (W, b));
    table(end+1, :) = {n, "one thread", route(n), t_, c_};
    [t_, c_] = best_of (repeats, @() isinginfo_exact (W, b, 1, true, true));
    table(end+1, :) = {n, "one thread", "fisher+triplets", t_, c_};
    unsetenv ("ISINGMEX_THREADS");
  endif
  printf ("%d %s %s %.3f s (processor %.3f s)\n", table{end, :});
endfor
if (exist ("isingexact", "file") == 3)
  for n = [30 36 40]
    if (n > largest)
      break;
    endif
    [W, b] = bench_model (n);
    isinginfo_exact (W(1:20, 1:20), b(1:20));
    repeats = 2 + (n < 40);
    [td, cd] = best_of (repeats, @() isingexact_derivatives (W, b));
    [ts, cs] = best_of (repeats, @() isinginfo_exact (W, b));
    table(end+1, :) = {n, "all CPUs", "isingexact derivatives", td, cd};
    table(end+1, :) = {n, "all CPUs", sprintf("products' statistics (%.2f x derivatives)", ts / td), ts, cs};
    printf ("%d %s %s %.3f s (processor %.3f s)\n", table{end, :});
  endfor
endif
n = 60;
[W, b] = bench_model (n);
c = cputime ();  t = tic;  g = isinginfo (W, b, "Method", "gibbs", "Seed", 1);  seconds = toc (t);
table(end+1, :) = {n, "all CPUs", sprintf("gibbs default effort (entropy stderr %.4f)", g.entropyStdErr), seconds, cputime() - c};
printf ("\n    n   threads      what                                          seconds  processor\n");
for i = 1:size (table, 1)
  printf ("   %2d   %-10s   %-44s %8.3f %9.3f\n", table{i, :});
endfor
fid = fopen (fullfile ("doc", "benchmarks_isinginfo.csv"), "w");
fprintf (fid, "n,threads,what,seconds,processor_seconds\n");
for i = 1:size (table, 1)
  fprintf (fid, "%d,%s,%s,%.4f,%.4f\n", table{i, :});
endfor
fclose (fid);
