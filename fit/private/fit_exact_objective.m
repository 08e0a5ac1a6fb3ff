function obj = fit_exact_objective(data, pairs, oracle, curvature)
% The negative mean log-likelihood, F = logZ - E_data[-E(s)] in theta, and
% its gradient, the model's moments minus the data's: [f, g, curv] =
% obj(theta), from the moment oracle [logZ, DW, Db] = oracle(W, b)
% (fit_exact_oracle).  The curvature is the model's Fisher matrix
% (fit_exact_curvature: exact for small n, a closure beyond; or the
% handle curvature(W, b, DW, Db) where one is given).  A minimiser
% that asks for the curvature only at the points it keeps calls again at
% the same theta with three outputs: the moments of the last point are
% kept, so that call costs the curvature alone.
n = data.n;
moments = [data.pair(pairs); data.mean];
if nargin < 4
  curvature = fit_exact_curvature(n, pairs);
end
last = struct('theta', [], 'W', [], 'b', [], 'DW', [], 'Db', [], 'f', [], 'g', []);
obj = @objective;
  function [f, g, curv] = objective(theta)
    if nargout <= 1
      [W, b] = fit_unpack_theta(theta, pairs, n);
      f = oracle(W, b) - moments' * theta;
      return
    end
    if ~samePoint(theta, last.theta)
      evaluate(theta);
    end
    f = last.f;
    g = last.g;
    if nargout > 2
      curv = curvature(last.W, last.b, last.DW, last.Db);
    end
  end
  function evaluate(theta)
    [W, b] = fit_unpack_theta(theta, pairs, n);
    [logZ, DW, Db] = oracle(W, b);
    last = struct('theta', theta, 'W', W, 'b', b, 'DW', DW, 'Db', Db, ...
                  'f', logZ - moments' * theta, 'g', [2 * DW(pairs); Db] - moments);
  end
end

function same = samePoint(theta, kept)
% isequal's checks of class and shape cost more than the comparison here.
same = numel(theta) == numel(kept) && all(theta == kept);
end
