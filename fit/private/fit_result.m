function fit = fit_result(theta, out, run, data, pairs, lambda, test, stages)
% The result struct: the model in both codings, its exact logZ and
% log-likelihoods where n <= 40, and the account of the fit.
n = data.n;
[W, b] = fit_unpack(theta, pairs, n);
logZ = NaN;
if n <= 40
  logPartition = fit_exact_plugin(n);
  logZ = logPartition(W, b);
end
fit = fit_model_fields(W, b, logZ);
fit.logZ = logZ;
fit.loglik = [data.pair(pairs); data.mean].' * theta - logZ;
fit.testLoglik = NaN;
if ~isempty(test)
  fit.testLoglik = mean(sum((test * W) .* test, 2) / 2 + test * b) - logZ;
end
fit = fit_info_fields(fit, W, b, data, pairs, lambda);
fit.objective = out.f;
if strcmp(out.method, 'gibbs')
  % Gibbs learning has no objective of its own: the exact one, where known.
  fit.objective = -fit.loglik + 0.5 * (lambda(1) * sum(W(pairs).^2) + lambda(2) * sum(b.^2)) ...
                  + run.opts.L1 * sum(abs(W(pairs)));
end
fit.gradient = out.gradient;
fit.iterations = run.iterations;
fit.evaluations = run.evaluations;
fit.converged = logical(out.converged);
fit.exitMessage = out.exitMessage;
fit.history = run.history;
fit.method = strjoin(stages(1:find(strcmp(stages, out.method), 1)), '+');
fit.coding = data.coding;
fit.options = run.opts;
fit.seconds = toc(run.started);
if ~strcmp(run.opts.Display, 'off')
  fprintf('fitising (%s): %s after %d iterations (%d evaluations, %.3g s); F = %.10g, gradient %.3g\n', ...
          fit.method, fit.exitMessage, fit.iterations, fit.evaluations, fit.seconds, ...
          fit.objective, fit.gradient);
end
end
