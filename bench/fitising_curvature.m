## fitising_curvature (sizes)
## What the exact fit's curvature costs, and what it saves: for the first
## n cells of spike_cells ('L2' 0.01), n in sizes (default 16:2:24),
##   - one call of each part of an iteration at the fitted model: the
##     derivative call [logZ, DW, Db] = isingexact (W, b), the exact Fisher
##     matrix (isinginfo_exact's enumeration) and the closure;
##   - Newton's fit (fit_newton from zero, TolGrad 1e-8) with either
##     curvature: evaluations, iterations, seconds (the least of 2 fits)
##     and the seconds in units of the derivative call.
## fitising takes the exact matrix where one enumeration is expected to
## cost at most twice the closure (fit_exact_curvature); these lines are
## what that rule was set from.
function fitising_curvature (sizes)
  if (nargin < 1)
    sizes = 16:2:24;
  endif
  cells = spike_cells (5e4, 1);
  here = pwd ();
  cd (fullfile (fileparts (which ("fitising")), "private"));
  unwind_protect
    for n = sizes
      one_size (cells, n);
    endfor
  unwind_protect_cleanup
    cd (here);
  end_unwind_protect
endfunction

function one_size (cells, n)
  stats = struct ("mean", cells.mean(1:n), "pair", cells.pair(1:n, 1:n), "count", cells.count);
  data = fit_data (stats, "01", []);
  pairs = fit_fitted_pairs ([], n);
  l2 = [0.01 * ones(numel (pairs), 1); zeros(n, 1)];
  oracle = fit_exact_oracle (n);
  routes = struct ("name", {"exact", "closure"}, ...
                   "curvature", {@(W, b, DW, Db) struct ("H", fit_exact_fisher (W, b, pairs), "exact", true), ...
                                 @(W, b, DW, Db) struct ("H", fit_fisher_closure (Db, 2 * DW + eye (n), pairs), "exact", false)});
  opt = struct ("l1", 0, "tolGrad", 1e-8, "maxIter", 300, "onIter", @(s) deal (false, ""));
  for r = routes
    seconds = Inf;
    for repeat = 1:2
      obj = fit_penalty (fit_exact_objective (data, pairs, oracle, r.curvature), l2);
      started = tic ();
      [theta, out] = fit_newton (obj, zeros (numel (pairs) + n, 1), opt);
      seconds = min (seconds, toc (started));
    endfor
    [W, b] = fit_unpack_theta (theta, pairs, n);
    [~, DW, Db] = isingexact (W, b);
    call = least_time (@() derivatives (W, b), 5);
    if (strcmp (r.name, "exact"))
      printf ("n = %d: one derivative call %.3g ms, exact Fisher %.3g ms, closure %.3g ms\n", n, 1e3 * call, ...
              1e3 * least_time (@() fit_exact_fisher (W, b, pairs), 5), ...
              1e3 * least_time (@() fit_fisher_closure (Db, 2 * DW + eye (n), pairs), 5));
    endif
    printf ("  %-8s %3d evaluations %3d iterations %8.4f s = %6.0f units, gradient %.2g\n", r.name, ...
            out.evaluations, out.iterations, seconds, seconds / call, out.gradient);
    fflush (stdout);
  endfor
endfunction

function derivatives (W, b)
  [~, DW, Db] = isingexact (W, b);
endfunction

function t = least_time (f, repeats)
  t = Inf;
  for r = 1:repeats
    started = tic ();  f ();  t = min (t, toc (started));
  endfor
endfunction
