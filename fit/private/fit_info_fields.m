function fit = fit_info_fields(fit, W, b, problem, DW, Db)
% What the fitted model says beside the fit: its entropy (nats, from the
% exact logZ and moments DW, Db where they were computed, else NaN), the
% sample count and free parameters (the pairs fitted plus n biases; with
% L1 the couplings it left nonzero, the lasso's degrees of freedom), aic
% and bic of the log-likelihood, and standardErrors of W and b from the
% inverse of the penalised Fisher matrix over the sample count, where
% 'StandardErrors' (resolved) asks for them (else NaN).
data = problem.data;  pairs = problem.pairs;  n = data.n;
N = data.count;
k = numel(pairs) + n;
if any(problem.l1 > 0)
  k = nnz(W(pairs)) + n;
end
fit.entropy = NaN;
if isfinite(fit.logZ)
  fit.entropy = fit.logZ - (sum(W(:) .* DW(:)) + b.' * Db);
end
fit.sampleCount = N;
fit.freeParameters = k;
fit.aic = 2 * k - 2 * N * fit.loglik;
fit.bic = k * log(N) - 2 * N * fit.loglik;
fit.standardErrors = struct('W', NaN(n), 'b', NaN(n, 1));
if problem.options.StandardErrors
  info = isinginfo(W, b, 'Method', 'exact', 'Fisher', true);
  fit.standardErrors = standardErrors(info.fisher, pairs, problem.l2, n, N);
end
end

function se = standardErrors(fisher, pairs, l2, n, N)
% The Fisher matrix holds every pair in the order of the upper triangle,
% then the biases; the fit's parameters are the pairs it fitted.
[~, place] = ismember(pairs, find(triu(true(n), 1)));
keep = [place(:); n * (n - 1) / 2 + (1:n).'];
H = fisher(keep, keep) + diag(l2);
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
