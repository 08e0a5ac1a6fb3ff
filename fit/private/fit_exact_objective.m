function obj = fit_exact_objective(data, pairs, oracle)
% The negative mean log-likelihood, F = logZ - E_data[-E(s)] in theta, and
% its gradient, the model's moments minus the data's: [f, g, curv] =
% obj(theta), from the moment oracle [logZ, DW, Db] = oracle(W, b)
% (fit_exact_oracle).  The curvature is the model's Fisher matrix
% (fit_exact_curvature: exact for small n, a closure beyond), from the
% same call's moments.
n = data.n;
moments = [data.pair(pairs); data.mean];
curvature = fit_exact_curvature(n, pairs);
obj = @objective;
  function [f, g, curv] = objective(theta)
    [W, b] = fit_unpack_theta(theta, pairs, n);
    if nargout <= 1
      f = oracle(W, b) - moments' * theta;
      return
    end
    [logZ, DW, Db] = oracle(W, b);
    f = logZ - moments' * theta;
    g = [2 * DW(pairs); Db] - moments;
    curv = struct();
    if nargout > 2
      curv = curvature(W, b, DW, Db);
    end
  end
end
