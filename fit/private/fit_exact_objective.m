function fun = fit_exact_objective(data, pairs, lambda)
% The negative mean log-likelihood plus the L2 terms, F = logZ - E_data[E(s)]
% + penalties, and its gradient: the model's moments minus the data's.
% The exact plug-in is the faster one at this n (fit_exact_plugin).
n = data.n;
moments = [data.pair(pairs); data.mean];
penalty = [lambda(1) * ones(numel(pairs), 1); lambda(2) * ones(n, 1)];
derivatives = fit_exact_plugin(n);
curvature = fit_exact_curvature(n, pairs);
fun = @objective;
  function [f, g, curv] = objective(theta)
    [W, b] = fit_unpack(theta, pairs, n);
    [logZ, DW, Db] = derivatives(W, b);
    f = logZ - moments' * theta + 0.5 * (penalty' * theta.^2);
    g = [2 * DW(pairs); Db] - moments + penalty .* theta;
    if nargout > 2
      curv = curvature(W, b, DW, Db);
      curv.H = curv.H + diag(penalty);
    end
  end
end
