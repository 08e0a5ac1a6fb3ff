function problem = fit_problem(data, opts)
% What every method of a fit reads: the data (fit_data), the fitted pairs
% (fit_fitted_pairs), the weights of the L2 and L1 terms, one a parameter (theta
% = [W(pairs); b]: lambdaW and lambda1 on the couplings, lambdaB on the
% biases), and the options.
pairs = fit_fitted_pairs(opts.Mask, data.n);
lambda = opts.L2(:).' .* [1 1];
if isscalar(opts.L2)
  lambda(2) = 0;
end
couplings = ones(numel(pairs), 1);  biases = ones(data.n, 1);
problem = struct('data', data, 'pairs', pairs, ...
                 'l2', [lambda(1) * couplings; lambda(2) * biases], ...
                 'l1', [opts.L1 * couplings; 0 * biases], 'options', opts);
end
