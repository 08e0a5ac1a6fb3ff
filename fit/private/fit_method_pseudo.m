function [theta, out] = fit_method_pseudo(problem, theta, opt)
% Maximum pseudo-likelihood: the pseudo-likelihood objective of the
% states plus the L2 and L1 terms.  Where a single copy of the states and
% the curvature weights (12 M n bytes) take at most a GiB, Newton steps on
% the Hessian's products in single precision (fit_pseudo_newton,
% orthant-wise with L1): a handful of evaluations and a few products each
% (a product costs about a fifth of an evaluation), where limited-memory
% BFGS takes tens to hundreds of evaluations (doc/benchmarks-fitising.md).
% Otherwise limited-memory BFGS (orthant-wise with L1), whose evaluations
% beat conjugate gradients on the plug-in's own products, each of which
% costs about an evaluation.
[M, n] = size(problem.data.states);
newton = 12 * M * n <= 2^30 && exist('isingpseudo', 'file') == 3;
obj = fit_penalty(fit_pseudo_objective(problem.data, problem.pairs, newton), problem.l2);
if newton
  [theta, out] = fit_pseudo_newton(obj, theta, opt);
else
  [theta, out] = fit_lbfgs(obj, theta, opt);
end
end
