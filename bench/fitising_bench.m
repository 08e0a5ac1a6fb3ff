## fitising_bench (csvfile)
## fitising's costs next to what bounds them, each time the least of a few
## runs (the machine is shared): an exact fit against its evaluations times
## one derivative call of its plug-in, with the evaluations of fits of
## planted models from moments alone (n = 20, 30, 37, 'L2' 0.01); one
## pseudo-likelihood evaluation against its two products (n = 1000,
## M = 10^5); one Gibbs step against isingsample's sweep of the same chains
## plus one product.  Writes CSV rows: what, n, M, seconds, bound seconds,
## ratio, evaluations.  Gibbs rows need isingsample on the path.
function fitising_bench (csvfile)
  out = fopen (csvfile, "w");
  fprintf (out, "what,n,M,seconds,bound,ratio,evaluations\n");
  for n = [20 30 37]
    exact_row (out, n);
  endfor
  pseudo_row (out, 1000, 1e5);
  if (exist ("isingsample", "file") == 3)
    for n = [200 1000]
      gibbs_row (out, n, 1000);
    endfor
  endif
  fclose (out);
endfunction

function [W, b] = planted (n, seed)
  randn ("state", seed);
  W = randn (n) / sqrt (n) * 0.5;  W = (W + W') / 2;  W(1:n+1:end) = 0;
  b = randn (n, 1) * 0.2;
endfunction

function t = least (f, repeats)
  t = Inf;
  for r = 1:repeats
    tic ();  f ();  t = min (t, toc ());
  endfor
endfunction

function exact_row (out, n)
  [W, b] = planted (n, n);
  [~, DW, Db] = isingexact (W, b);
  stats = struct ("mean", Db, "pair", 2 * DW + eye (n), "count", 1e4);
  repeats = 1 + 2 * (n < 37);
  seconds = Inf;
  for r = 1:repeats
    fit = fitising (stats, "Method", "exact", "L2", 0.01);
    seconds = min (seconds, fit.seconds);
  endfor
  % One call with three results, the derivatives, at the fitted model.
  call = least (@() derivatives (fit.W, fit.b), 3);
  report (out, "exact fit", n, NaN, seconds, fit.evaluations * call, fit.evaluations);
endfunction

function derivatives (W, b)
  [~, DW, Db] = isingexact (W, b);
endfunction

function pseudo_row (out, n, M)
  [W, b] = planted (n, 1);
  rand ("state", 1);
  X = 2 * (rand (M, n) < 0.5) - 1;
  % The objective is private to fitising: build and time it there.
  here = pwd ();
  cd (fullfile (fileparts (which ("fitising")), "private"));
  unwind_protect
    data = fit_data (X, "pm1", []);
    pairs = fit_pairs ([], n);
    fun = fit_pseudo_objective (data, pairs, [0 0]);
    clear data
    theta = [W(pairs); b];
    t = least (@() evaluate (fun, theta), 3);
  unwind_protect_cleanup
    cd (here);
  end_unwind_protect
  R = X;
  bound = least (@() products (X, W, R), 3);
  report (out, "pseudo evaluation", n, M, t, bound, 1);
endfunction

function evaluate (fun, theta)
  [f, g] = fun (theta);
endfunction

function products (X, W, R)
  A = X * W;
  B = X' * R;
endfunction

function gibbs_row (out, n, chains)
  [W, b] = planted (n, 2);
  S = isingsample (W, b, chains, "Sweeps", 20, "Seed", 1);
  steps = 30;
  fit = fitising (S, "Method", "gibbs", "Init", struct ("W", W, "b", b), "MaxIter", steps, ...
                  "Chains", chains, "Seed", 1);
  step = min (diff (fit.history.seconds));
  bound = least (@() sweep_and_product (W, b, S), 5);
  report (out, "gibbs step", n, chains, step, bound, steps);
endfunction

function sweep_and_product (W, b, S)
  T = isingsample (W, b, [], "Start", S, "Sweeps", 1, "Seed", 2);
  C = T' * T;
endfunction

function report (out, what, n, M, t, bound, evaluations)
  fprintf (out, "%s,%d,%g,%.6g,%.6g,%.3f,%d\n", what, n, M, t, bound, t / bound, evaluations);
  printf ("%-18s n = %4d  M = %-6g %9.4f s  bound %9.4f s  ratio %.3f  (%d evaluations)\n", ...
          what, n, M, t, bound, t / bound, evaluations);
endfunction
