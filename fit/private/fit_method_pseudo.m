function [theta, out] = fit_method_pseudo(problem, theta, opt)
% Maximum pseudo-likelihood: the pseudo-likelihood objective of the
% states plus the L2 term, minimised by L-BFGS.  Its Newton steps
% (fit_newton on the objective's Hessian products) take a third to a
% tenth of the evaluations, but each conjugate-gradient product costs
% about as much as an evaluation: their fits took as long or longer
% (doc/benchmarks-pseudo.md), so the products serve the tests and
% benchmarks for now.
obj = fit_penalty(fit_pseudo_objective(problem.data, problem.pairs), problem.l2);
[theta, out] = fit_lbfgs(obj, theta, opt);
end
