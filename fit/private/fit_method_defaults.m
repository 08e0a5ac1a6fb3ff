function [tolGrad, maxIter] = fit_method_defaults(method, opts)
% TolGrad and MaxIter of a method, where the options leave them empty.
% The quasi-Newton fits go to 1e-8, which the exact and pseudo objectives
% reach in tens of iterations near the optimum (its convergence is
% superlinear); Gibbs learning's gradient is an estimate from Chains
% states, whose noise is about 1/sqrt(Chains): its fit has converged when
% the gradient averaged over its steps is within 3 such errors.
tolGrad = opts.TolGrad;
maxIter = opts.MaxIter;
if strcmp(method, 'gibbs')
  defaults = [3 / sqrt(opts.Chains), 1000];
else
  defaults = [1e-8, 1000];
end
if isempty(tolGrad)
  tolGrad = defaults(1);
end
if isempty(maxIter)
  maxIter = defaults(2);
end
end
