function methods = fit_methods(name)
% The fitting methods, one row each:
%   name      the value of 'Method' (or a stage of a sequence 'a+b')
%   needs     'states' (the rows of X) or 'moments' (stats suffice)
%   spins     [fewest most] spins it fits
%   defaults  TolGrad and MaxIter where the options leave them empty: a
%             value, or a handle of the resolved options
%   file      [theta, out] = file(problem, theta, opt) runs it (opt as an
%             optimiser's, see fit_lbfgs)
% A new method is one row here and its file.  methods = fit_methods()
% gives every row; fit_methods(name) the row of name, or the error
% badValue.
%
% The Newton fits go to 1e-8, which the exact and pseudo objectives reach
% in a few tens of evaluations at most (the convergence is superlinear
% near the optimum).  Gibbs learning's gradient is an estimate from Chains
% states, whose noise is about 1/sqrt(Chains): its fit has converged when
% the gradient averaged over its steps is within 3 such errors.  1000
% iterations: the quasi-Newton fits of the benchmarks need tens to a few
% hundred; of 1000 Gibbs steps the last 500 are averaged.
rows = {
  'exact',  'moments', [1 40],  struct('TolGrad', 1e-8, 'MaxIter', 1000), 'fit_method_exact'
  'pseudo', 'states',  [1 Inf], struct('TolGrad', 1e-8, 'MaxIter', 1000), 'fit_method_pseudo'
  'gibbs',  'moments', [1 Inf], struct('TolGrad', @(opts) 3 / sqrt(opts.Chains), 'MaxIter', 1000), ...
                                                                          'fit_method_gibbs'
};
methods = cell2struct(rows, {'name', 'needs', 'spins', 'defaults', 'file'}, 2);
if nargin == 0
  return
end
row = find(strcmp({methods.name}, name), 1);
if isempty(row)
  fit_fail('badValue', 'Method', choices(methods));
end
methods = methods(row);
end

function text = choices(methods)
% What 'Method' may be, for the error.
names = strcat('''', {'auto', methods.name}, '''');
text = [strjoin(names(1:end - 1), ', ') ' or ' names{end} ...
        ', or methods joined by ''+'' (run in turn)'];
end
