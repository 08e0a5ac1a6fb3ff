function [theta, out] = fit_method_pseudo(problem, theta, opt)
% Maximum pseudo-likelihood: the pseudo-likelihood objective of the
% states plus the L2 term, minimised by Newton steps in a trust region
% (fit_newton) on its Hessian's products, by conjugate gradients.
obj = fit_penalty(fit_pseudo_objective(problem.data, problem.pairs), problem.l2);
[theta, out] = fit_newton(obj, theta, opt);
end
