function [theta, out] = fit_method_exact(problem, theta, opt)
% Maximum likelihood with exact gradients: the exact objective, from the
% moment oracle for n spins, plus the L2 term, minimised by Newton steps
% in a trust region (fit_newton) on the model's Fisher matrix.  A fit
% takes 5 to 20 gradients: where one is expected to take over 10 s, a
% warning says so first.
n = problem.data.n;
[oracle, about] = fit_exact_oracle(n);
if about.seconds > 10
  fit_warn('slowExact', n, about.seconds, about.name);
end
obj = fit_penalty(fit_exact_objective(problem.data, problem.pairs, oracle), problem.l2);
[theta, out] = fit_newton(obj, theta, opt);
end
