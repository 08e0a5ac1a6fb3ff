function [theta, out, run] = fit_stage(method, data, pairs, lambda, theta, run)
% One method of a fit from theta: the Newton minimiser on the exact or
% pseudo-likelihood objective (with its curvature), or Gibbs learning.
% Every iteration adds to the history, shows its line and asks OutputFcn
% whether to stop.
opts = run.opts;
[tolGrad, maxIter] = fit_method_defaults(method, opts);
l1 = [opts.L1 * ones(numel(pairs), 1); zeros(data.n, 1)];
state = struct('run', run, 'stopped', false);
if strcmp(opts.Display, 'iter')
  fprintf('fitising (%s): %d spins\n%9s %10s %10s %15s %12s %12s\n', method, data.n, ...
          'Iteration', 'Func-count', 'Seconds', 'f(x)', 'Gradient', 'Step');
end
if strcmp(method, 'gibbs')
  [theta, out] = fit_gibbs(data, pairs, lambda, opts.L1, theta, opts, tolGrad, maxIter, @onIter);
else
  if strcmp(method, 'exact')
    fun = fit_exact_objective(data, pairs, lambda);
  else
    fun = fit_pseudo_objective(data, pairs, lambda);
  end
  settings = struct('l1', l1, 'tolGrad', tolGrad, 'maxIter', maxIter, 'onIter', @onIter);
  [theta, out] = fit_newton(fun, theta, settings);
end
run = state.run;
run.iterations = run.iterations + out.iterations;
run.evaluations = run.evaluations + out.evaluations;
out.stopped = state.stopped;
out.method = method;
out.converged = out.converged && ~run.concerned && ~state.stopped;

  function [stop, why] = onIter(s)
    seconds = toc(run.started);
    h = state.run.history;
    h.objective(end + 1, 1) = s.f;
    h.gradient(end + 1, 1) = s.gradient;
    h.step(end + 1, 1) = s.step;
    h.seconds(end + 1, 1) = seconds;
    state.run.history = h;
    if strcmp(opts.Display, 'iter')
      fprintf('%9d %10d %10.3f %15.8g %12.4g %12.4g\n', s.iteration, s.evaluations, ...
              seconds, s.f, s.gradient, s.step);
    end
    [stop, why] = askToStop(s, method, data.n, pairs, opts, run.concerned);
    state.stopped = stop;
  end
end

function [stop, why] = askToStop(s, method, n, pairs, opts, concerned)
% A fit stops early when OutputFcn asks it to, or when the data have no
% finite optimum and a parameter has passed any useful size (a coupling
% of 25 makes one outcome e^-50 times rarer than another).
stop = false;  why = '';
if isempty(opts.OutputFcn) && ~concerned
  return
end
if isempty(s.x)
  W = s.W;  b = s.b;             % Gibbs learning steps W and b themselves
else
  [W, b] = fit_unpack(s.x, pairs, n);
end
if ~isempty(opts.OutputFcn)
  info = struct('iteration', s.iteration, 'objective', s.f, 'gradient', s.gradient, ...
                'step', s.step, 'method', method, 'W', W, 'b', b);
  if opts.OutputFcn(info)
    stop = true;  why = 'stopped by OutputFcn';
    return
  end
end
if concerned && max([abs(W(:)); abs(b)]) > 25
  stop = true;
  why = 'stopped: parameters run off (the data have no finite optimum)';
end
end
