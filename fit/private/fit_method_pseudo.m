function [theta, out] = fit_method_pseudo(problem, theta, opt)
% Maximum pseudo-likelihood: the pseudo-likelihood objective of the
% states plus the L2 and L1 terms, by Newton steps (fit_pseudo_newton,
% orthant-wise with L1): a handful of evaluations and a few Hessian
% products each, where limited-memory BFGS takes tens to hundreds of
% evaluations (doc/benchmarks-fitising.md).  The products come from
% single-precision copies of the states and of the curvature weights (a
% fifth of an evaluation each) where those (12 M n bytes) take at most a
% GiB, else from the plug-in's own pass over the states (about an
% evaluation each; still a sixth of limited-memory BFGS's time on 200
% spins).  Without the plug-in, limited-memory BFGS (orthant-wise with
% L1) on the M objective.
[M, n] = size(problem.data.states);
newton = exist('isingpseudo', 'file') == 3;
copies = newton && 12 * M * n <= 2^30;
obj = fit_penalty(fit_pseudo_objective(problem.data, problem.pairs, copies), problem.l2);
if newton
  [theta, out] = fit_pseudo_newton(obj, theta, opt);
else
  [theta, out] = fit_lbfgs(obj, theta, opt);
end
end
