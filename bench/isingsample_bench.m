## isingsample_bench: isingsample's two methods next to what they replace,
## best of `repeats` runs each (the machine is shared: the minimum is the
## figure that other work disturbs least).
##
##   octave-cli -q -H --path build/plugins --eval "isingsample_bench"    (from bench/)
##
## 1. Gibbs states against brimmow on the same chains and sweeps (n = 100,
##    1000 chains of 100 sweeps; and n = 20, 10^4 chains of 50 sweeps), on
##    one thread and on every CPU.
## 2. Exact draws at n = 20, 10^6 states, against what an Octave user writes
##    instead (vorlane's table, a cumulative sum, lookup of uniform draws,
##    the indices decoded into states) and against the host's own cost of a
##    10^6-by-20 double result (zeros and one copy of it).
function isingsample_bench (repeats = 7)
  randn ("state", 1);  rand ("state", 1);
  fprintf ("isingsample benchmarks, best of %d interleaved runs, %d usable CPUs\n", repeats, nproc ());
  for threads = {"1", ""}
    setenv ("ISINGMEX_THREADS", threads{1});
    if (isempty (threads{1}))
      unsetenv ("ISINGMEX_THREADS");
    endif
    for c = {[100 1000 100], [20 10000 50]}
      [n, N, S] = num2cell (c{1}){:};
      W = randn (n) / sqrt (n);  W = (W + W') / 2;  W(1:n+1:end) = 0;  b = randn (n, 1) / 4;
      P1 = 0.5 * ones (n, 1);
      t = best (repeats, @() brimmowCall (W, b, N, P1, S),
                @() isingsample (W, b, N, "Method", "gibbs", "Sweeps", S, "P1", P1));
      fprintf ("Gibbs  %s, n = %3d, %5d chains of %3d sweeps: brimmow %.4f s, isingsample %.4f s, ratio %.2f\n",
               threadsText (threads{1}), n, N, S, t(1), t(2), t(2) / t(1));
    endfor
  endfor
  unsetenv ("ISINGMEX_THREADS");
  n = 20;  N = 1e6;
  W = randn (n) / sqrt (n);  W = (W + W') / 2;  b = randn (n, 1) / 4;
  t = best (repeats, @() hostResult (N, n), @() octaveRecipe (W, b, N), @() isingsample (W, b, N, "Seed", 1),
            @() isingsample (W, b, N, "Seed", 1, "Class", "int8"));
  fprintf ("Exact  every CPU, n = 20, 10^6 draws: isingsample %.4f s (int8 %.4f s), Octave recipe %.4f s, host floor %.4f s\n",
           t(3), t(4), t(2), t(1));
  fprintf ("       recipe / isingsample %.2f, isingsample / host floor %.2f\n", t(2) / t(3), t(3) / t(1));
endfunction

function text = threadsText (threads)
  if (isempty (threads))
    text = "every CPU";
  else
    text = "one thread";
  endif
endfunction

function brimmowCall (W, b, N, P1, S)
  [DW, Db] = brimmow (W, b, N, P1, S);
endfunction

## The host's cost of a result of this size: made, then copied once (as a
## result leaving a call is).
function Y = hostResult (N, n)
  Z = zeros (N, n);
  Y = Z;
  Y(1) = 1;
endfunction

function S = octaveRecipe (W, b, N)
  n = rows (W);
  [~, t] = vorlane (W, b);
  c = cumsum (t);
  k = lookup (c, rand (N, 1) * c(end));   # states 0 .. 2^n - 1
  S = 2 * mod (floor (k ./ 2 .^ (n-1:-1:0)), 2) - 1;
endfunction

## The best time of each function, the functions run in turn `repeats`
## times, so that a stretch of load on the machine falls on all of them.
function t = best (repeats, varargin)
  t = Inf (1, numel (varargin));
  for r = 1:repeats
    for i = 1:numel (varargin)
      tic;  varargin{i} ();  t(i) = min (t(i), toc);
    endfor
  endfor
endfunction
