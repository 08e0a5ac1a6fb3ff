function fit = fit_result(theta, out, run, problem, test, plan)
% The result struct: the model in both codings, its exact logZ and
% log-likelihoods where n <= 40 and 'LogZ' (resolved) asks for them, and
% the account of the fit.
data = problem.data;  pairs = problem.pairs;  n = data.n;
[W, b] = fit_unpack_theta(theta, pairs, n);
logZ = NaN;  DW = [];  Db = [];
if problem.options.LogZ && n <= 40
  oracle = fit_exact_oracle(n);
  [logZ, DW, Db] = oracle(W, b);
end
fit = fit_both_codings(W, b, logZ);
fit.logZ = logZ;
moments = [data.pair(pairs); data.mean];
fit.loglik = moments.' * theta - logZ;
if ~run.impossible && fit.loglik > 1e-9 * max(1, abs(logZ))
  % A log-likelihood above 0 says the moments are of no distribution.
  fit_warn('impossibleMoments', 'the fitted model''s log-likelihood is above 0');
  run.impossible = true;
  out.converged = false;
  out.exitFlag = 'impossibleMoments';
  out.exitMessage = 'no distribution has these moments (no model fits them)';
end
if run.impossible
  fit.loglik = NaN;
end
fit.testLoglik = NaN;
if ~isempty(test)
  fit.testLoglik = mean(sum((test * W) .* test, 2) / 2 + test * b) - logZ;
end
fit = fit_info_fields(fit, W, b, problem, DW, Db);
fit.objective = out.f;
if isnan(out.f)
  % Gibbs learning has no objective of its own: the exact one, where known.
  exact = fit_penalty(@(theta) logZ - moments.' * theta, problem.l2);
  fit.objective = exact(theta) + sum(problem.l1 .* abs(theta));
end
fit.gradient = out.gradient;
fit.iterations = run.iterations;
fit.evaluations = run.evaluations;
fit.converged = out.converged;
fit.exitFlag = out.exitFlag;
fit.exitMessage = out.exitMessage;
fit.history = run.history;
fit.method = strjoin({plan(1:find(strcmp({plan.name}, out.method), 1)).name}, '+');
fit.coding = data.coding;
fit.options = problem.options;
fit.seconds = toc(run.started);
if ~strcmp(problem.options.Display, 'off')
  fprintf('fitising (%s): %s after %d iterations (%d evaluations, %.3g s); F = %.10g, gradient %.3g\n', ...
          fit.method, fit.exitMessage, fit.iterations, fit.evaluations, fit.seconds, ...
          fit.objective, fit.gradient);
end
end
