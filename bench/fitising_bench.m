## fitising_bench (csvfile, part, sizes)
## fitising's costs next to what bounds them, each the least of a few runs
## (the machine is shared), as CSV rows (what, n, M, seconds, bound
## seconds, ratio, evaluations) appended to csvfile:
##   'exact'  fits of planted models from their moments alone ('L2' 0.01) at
##            each n of sizes: the fit's time against its evaluations times
##            one derivative call of isingexact at the fitted model;
##   'pseudo' one pseudo-likelihood evaluation at n = sizes(1), M = sizes(2)
##            against the two products X*W and X'*R that bound it;
##   'gibbs'  one Gibbs step of 1000 chains at each n of sizes against
##            isingsample's sweep of the same chains plus the product S'*S
##            (needs isingsample on the path).
function fitising_bench (csvfile, part, sizes)
  fresh = ! isfile (csvfile);
  out = fopen (csvfile, "a");
  if (fresh)
    fprintf (out, "what,n,M,seconds,bound,ratio,evaluations\n");
  endif
  switch (part)
    case "exact"
      for n = sizes
        exact_row (out, n);
      endfor
    case "pseudo"
      pseudo_row (out, sizes(1), sizes(2));
    case "gibbs"
      for n = sizes
        gibbs_row (out, n, 1000);
      endfor
  endswitch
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
  repeats = 1 + 2 * (n < 30);
  seconds = Inf;
  for r = 1:repeats
    fit = fitising (stats, "Method", "exact", "L2", 0.01);
    seconds = min (seconds, fit.seconds);
  endfor
  % One call with three results, the derivatives, at the fitted model.
  call = least (@() derivatives (fit.W, fit.b), 3 + 7 * (n < 30));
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
    pairs = fit_fitted_pairs ([], n);
    fun = fit_pseudo_objective (data, pairs);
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
