function curvature = fit_exact_curvature(n, pairs)
% The exact objective's curvature without its penalty, a handle of the
% model and its moments (W, b, DW, Db as the exact plug-ins give them) to
% the third output of the objective contract.  It is the Fisher matrix:
% exactly, from the table of the 2^n probabilities, where that costs no
% more than a few derivative calls (n <= 14: doc/benchmarks-fitising.md);
% beyond, approximated from the moments the gradient already has, for the
% minimiser to correct.
exactUpTo = 14;
if n <= exactUpTo
  curvature = @(W, b, DW, Db) struct('H', fit_exact_fisher(W, b, pairs), 'exact', true);
else
  curvature = @(W, b, DW, Db) struct('H', fit_fisher_closure(Db, 2 * DW + eye(n), pairs), ...
                                     'exact', false);
end
end
