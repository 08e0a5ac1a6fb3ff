function fit = fit_info_fields(fit, W, b, data, pairs, lambda)
% What the fitted model says beside the fit: its entropy (nats), the
% sample count and free parameters (the pairs fitted plus n biases), aic
% and bic of the log-likelihood, and standardErrors of W and b from the
% inverse of the penalised Fisher matrix over the sample count.  Exact
% while isinginfo's enumeration is short; beyond, the entropy from
% isingexact's derivatives (n <= 40) or isinginfo's Gibbs estimate, and no
% standard errors (NaN).
n = data.n;
N = data.count;
k = numel(pairs) + n;
fit.sampleCount = N;
fit.freeParameters = k;
fit.aic = 2 * k - 2 * N * fit.loglik;
fit.bic = k * log(N) - 2 * N * fit.loglik;
fit.standardErrors = struct('W', NaN(n), 'b', NaN(n, 1));
if n <= 36 && isinginfo_seconds(n, true) <= 10
  info = isinginfo(W, b, 'Method', 'exact', 'Fisher', true);
  fit.entropy = info.entropy;
  fit.standardErrors = standardErrors(info.fisher, pairs, lambda, n, N);
elseif n <= 40
  [logZ, DW, Db] = feval(fit_exact_plugin(n), W, b);
  fit.entropy = logZ - (sum(W(:) .* DW(:)) + b.' * Db);
else
  fit.entropy = isinginfo(W, b, 'Method', 'gibbs').entropy;
end
end

function se = standardErrors(fisher, pairs, lambda, n, N)
% The Fisher matrix holds every pair in the order of the upper triangle,
% then the biases; the fit's parameters are the pairs it fitted.
[~, place] = ismember(pairs, find(triu(true(n), 1)));
keep = [place(:); n * (n - 1) / 2 + (1:n).'];
H = fisher(keep, keep) + diag([lambda(1) * ones(numel(pairs), 1); lambda(2) * ones(n, 1)]);
se = struct('W', zeros(n), 'b', NaN(n, 1));
[R, singular] = chol(H);
if singular
  se.W(pairs) = NaN;
  se.W = se.W + se.W.';
  return
end
Rinv = R \ eye(size(R));
v = sqrt(sum(Rinv.^2, 2) / N);
se.W(pairs) = v(1:numel(pairs));
se.W = se.W + se.W.';
se.b = v(numel(pairs) + 1:end);
end
