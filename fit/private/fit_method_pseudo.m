function [theta, out] = fit_method_pseudo(problem, theta, opt)
% Maximum pseudo-likelihood: the pseudo-likelihood objective of the
% states plus the L2 term, minimised by L-BFGS.
obj = fit_penalty(fit_pseudo_objective(problem.data, problem.pairs), problem.l2);
[theta, out] = fit_lbfgs(obj, theta, opt);
end
