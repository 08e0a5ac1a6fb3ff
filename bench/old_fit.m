## [out, seconds] = old_fit (data, options, method)
## The fit as fitising ran it before its Newton steps: its limited-memory
## BFGS minimiser (6 pairs, 20 line-search trials, 1000 iterations, TolGrad
## 1e-8; orthant-wise with 'L1') on the same objective, built in
## fitising's private folder.
function [out, seconds] = old_fit (data, options, method)
  if (nargin < 3)
    method = "exact";
  endif
  coding = "";  l2 = 0;  l1 = 0;
  for i = 1:2:numel (options)
    switch (lower (options{i}))
      case "coding", coding = options{i + 1};
      case "l2", l2 = options{i + 1};
      case "l1", l1 = options{i + 1};
    endswitch
  endfor
  here = pwd ();
  cd (fullfile (fileparts (which ("fitising")), "private"));
  unwind_protect
    started = tic ();
    d = fit_data (data, coding, []);
    pairs = fit_fitted_pairs ([], d.n);
    lambda = [l2(1), 0];
    if (numel (l2) > 1)
      lambda(2) = l2(2);
    endif
    l2 = [lambda(1) * ones(numel (pairs), 1); lambda(2) * ones(d.n, 1)];
    if (strcmp (method, "exact"))
      fun = fit_exact_objective (d, pairs, fit_exact_oracle (d.n));
    else
      fun = fit_pseudo_objective (d, pairs);
    endif
    fun = fit_penalty (fun, l2);
    settings = struct ("l1", [l1 * ones(numel (pairs), 1); zeros(d.n, 1)], "tolGrad", 1e-8, "maxIter", 1000, "memory", 6, ...
                       "maxTrials", 20, "onIter", @(s) deal (false, ""));
    [~, out] = fit_lbfgs (fun, zeros (numel (pairs) + d.n, 1), settings);
    seconds = toc (started);
  unwind_protect_cleanup
    cd (here);
  end_unwind_protect
endfunction
