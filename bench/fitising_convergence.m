## fitising_convergence (targets)
## How fast fitising's exact and pseudo-likelihood fits reach a largest
## gradient entry of 1e-8 on sparse, spike-like data, next to the
## limited-memory BFGS minimiser they used before (run on the same
## objective).  targets: a cell array of names, default all but 'cells37'
## (one exact call there takes seconds; the old minimiser is not run there):
##   'cells37', 'cells20', 'cells16'  spike_cells' moments ('L2' 0.01), all
##                                    37 cells or the first 20 or 16;
##   'planted20'  spike_planted (20, 5e4) states, 'L2' 1e-3;
##   'dense20', 'dense24', 'dense30'  dense_spikes (n, 2e4), 'L2' 0.01;
##   'sparse60'   pseudo-likelihood on sparse_planted (60, 2e4), 'L2' 1e-4;
##   'saturated'  cells16 from 'Init' b = 30 against the start from zero.
## Each line: the fit's evaluations, seconds (the least of 3 fits; one
## for 'cells37' and 'dense30'), the seconds in units of one
## exact derivative call [logZ, DW, Db] at the fitted model (pseudo: of the
## two products X*W and X'*X of an evaluation), and the largest entry of
## the gradient recomputed here from the plug-ins, not from the fit.
function fitising_convergence (targets)
  if (nargin < 1)
    targets = {"cells16", "cells20", "planted20", "sparse60", "saturated"};
  endif
  cells = spike_cells (5e4, 1);
  for t = targets
    switch (t{1})
      case {"cells37", "cells20", "cells16"}
        n = str2double (t{1}(6:end));
        exact_row (t{1}, sub_stats (cells, n), {"Coding", "01", "L2", 0.01});
      case "planted20"
        X = spike_planted (20, 5e4, 2);
        exact_row (t{1}, X, {"L2", 1e-3});
      case {"dense20", "dense24", "dense30"}
        exact_row (t{1}, dense_spikes (str2double (t{1}(6:end)), 2e4, 2), {"L2", 0.01});
      case "sparse60"
        pseudo_row (t{1}, sparse_planted (60, 2e4, 3), 1e-4);
      case "saturated"
        saturated_row (sub_stats (cells, 16), {"Coding", "01", "L2", 0.01});
    endswitch
  endfor
endfunction

function s = sub_stats (cells, n)
  s = struct ("mean", cells.mean(1:n), "pair", cells.pair(1:n, 1:n), "count", cells.count);
endfunction

function exact_row (name, data, options)
  repeats = 3 - 2 * any (strcmp (name, {"cells37", "dense30"}));
  fit = least_fit (repeats, data, "Method", "exact", "TolGrad", 1e-8, options{:});
  call = least_time (@() derivatives (fit.W, fit.b), 5 - 3 * strcmp (name, "cells37"));
  if (any (strcmp (name, {"cells37", "dense30"})))   # 1000 of its iterations would take hours
    old = struct ("evaluations", NaN, "gradient", NaN, "exitMessage", "not run");
    oldSeconds = NaN;
  else
    [old, oldSeconds] = old_fit (data, options);
  endif
  show (name, fit, call, exact_gradient (fit, data, options), old, oldSeconds);
  if (data_n (data) <= 20)               # 'StandardErrors' 'auto' adds an enumeration at the end
    bare = least_fit (repeats, data, "Method", "exact", "TolGrad", 1e-8, options{:}, "StandardErrors", false);
    printf ("%-10s without standard errors: %8.3g s = %7.1f units\n", "", bare.seconds, bare.seconds / call);
  endif
endfunction

function n = data_n (data)
  if (isstruct (data))
    n = numel (data.mean);
  else
    n = columns (data);
  endif
endfunction

function pseudo_row (name, X, l2)
  fit = least_fit (3, X, "Method", "pseudo", "L2", l2, "TolGrad", 1e-8);
  W = fit.W;
  unit = least_time (@() products (X, W), 5);
  [old, oldSeconds] = old_fit (X, {"L2", l2}, "pseudo");
  show (name, fit, unit, pseudo_gradient (X, fit.W, fit.b, l2), old, oldSeconds);
endfunction

function saturated_row (data, options)
  n = numel (data.mean);
  zero = fitising (data, "Method", "exact", options{:});
  hot = fitising (data, "Method", "exact", options{:}, "Init", struct ("W", zeros (n), "b", 30 * ones (n, 1)));
  printf ("%-10s from b = 30: %d evaluations, %s, converged %d; max |W - W0| %.2g, |b - b0| %.2g\n", ...
          "saturated", hot.evaluations, hot.exitMessage, hot.converged, ...
          max (abs (hot.W(:) - zero.W(:))), max (abs (hot.b - zero.b)));
endfunction

function show (name, fit, unit, gradient, old, oldSeconds)
  printf ("%-10s new: %4d evaluations %8.3g s = %7.1f units, gradient %.2g (checked %.2g), converged %d\n", ...
          name, fit.evaluations, fit.seconds, fit.seconds / unit, fit.gradient, gradient, fit.converged);
  fflush (stdout);
  printf ("%-10s old: %4d evaluations %8.3g s = %7.1f units, gradient %.2g, %s\n", ...
          "", old.evaluations, oldSeconds, oldSeconds / unit, old.gradient, old.exitMessage);
endfunction

function fit = least_fit (repeats, varargin)
  ## The fit of the least seconds of a few: the same fit each time, its
  ## time the least a shared machine gave it.
  fit = fitising (varargin{:});
  for r = 2:repeats
    again = fitising (varargin{:});
    fit.seconds = min (fit.seconds, again.seconds);
  endfor
endfunction

function t = least_time (f, repeats)
  t = Inf;
  for r = 1:repeats
    tic ();  f ();  t = min (t, toc ());
  endfor
endfunction

function derivatives (W, b)
  [~, DW, Db] = isingexact (W, b);
endfunction

function products (X, W)
  H = X * W;  G = X' * X;
endfunction
