function [theta, out, run] = fit_run_method(method, problem, theta, run)
% One method of a fit from theta: method is its row of fit_plan, whose
% file runs it.  Every iteration adds to the run's history (run, a plain
% struct passed along), shows its line and asks whether to stop: OutputFcn
% may (fit_call_output_fcn), and so do parameters running off where the
% data have no finite optimum.  The exit word settles converged: true
% exactly for 'tolGrad'.  The method's optimiser calls onIter at its start
% (iteration 0) and after every iteration.
opts = problem.options;
if strcmp(opts.Display, 'iter')
  fprintf('fitising (%s): %d spins\n%9s %10s %10s %15s %12s %12s\n', method.name, problem.data.n, ...
          'Iteration', 'Func-count', 'Seconds', 'f(x)', 'Gradient', 'Step');
end
opt = struct('l1', problem.l1, 'tolGrad', method.tolGrad, 'maxIter', method.maxIter, ...
             'onIter', @onIter);
stoppedFor = '';
showsIterations = strcmp(opts.Display, 'iter');
hasOutputFcn = ~isempty(opts.OutputFcn);
isExact = strcmp(method.name, 'exact');
[theta, out] = feval(method.file, problem, theta, opt);
run.iterations = run.iterations + out.iterations;
run.evaluations = run.evaluations + out.evaluations;
if ~isempty(stoppedFor)
  [out.exitFlag, out.exitMessage] = stopFor(stoppedFor);
elseif run.impossible
  [out.exitFlag, out.exitMessage] = stopFor('impossibleMoments');
elseif run.concerned && strcmp(out.exitFlag, 'tolGrad')
  out.exitFlag = 'noFiniteOptimum';
  out.exitMessage = [out.exitMessage ', but the data have no finite optimum'];
end
out.converged = strcmp(out.exitFlag, 'tolGrad');
out.stopped = ~isempty(stoppedFor);
out.method = method.name;

  function [stop, why] = onIter(s)
    % The start of a method (iteration 0) is OutputFcn's 'init' for the
    % first; every iteration after it is an entry of the history.
    if s.iteration > 0
      seconds = toc(run.started);
      run.history = addToHistory(run.history, s, seconds);
      if showsIterations
        fprintf('%9d %10d %10.3f %15.8g %12.4g %12.4g\n', s.iteration, s.evaluations, ...
                seconds, s.f, s.gradient, s.step);
      end
      if isExact && belowAnyDistribution(s, problem)
        if ~run.impossible
          fit_warn('impossibleMoments', 'the log-likelihood passed 0');
          run.impossible = true;
        end
        stoppedFor = 'impossibleMoments';
      end
      if run.concerned && max(abs(s.x)) > 25
        % A coupling of 25 makes one outcome e^-50 times rarer than
        % another: parameters past any useful size where there is no
        % finite optimum.
        stoppedFor = 'noFiniteOptimum';
      end
    end
    if hasOutputFcn && (s.iteration > 0 || ~run.outputStarted)
      states = {'init', 'iter'};
      if fit_call_output_fcn(opts, states{1 + (s.iteration > 0)}, s.x, problem.pairs, problem.data.n, values(s))
        stoppedFor = 'outputFcn';
      end
    end
    run.outputStarted = true;
    stop = ~isempty(stoppedFor);
    why = '';
    if stop
      [~, why] = stopFor(stoppedFor);
    end
  end

  function v = values(s)
    % OutputFcn's optimValues, counted over the whole fit.
    v = struct('iteration', run.iterations + s.iteration, 'funccount', run.evaluations + s.evaluations, ...
               'fval', s.f, 'gradient', s.gradient, 'stepsize', s.step, 'method', method.name);
  end
end

function h = addToHistory(h, s, seconds)
h.objective(end + 1, 1) = s.f;
h.gradient(end + 1, 1) = s.gradient;
h.step(end + 1, 1) = s.step;
h.seconds(end + 1, 1) = seconds;
end

function below = belowAnyDistribution(s, problem)
% Whether the exact objective without its penalties, -loglik, has passed
% below 0: the log-likelihood of states under a model is at most 0 for
% moments of any distribution, so the moments are of none.
x = s.x;
unpenalised = s.f - 0.5 * sum(problem.l2 .* x.^2) - sum(problem.l1 .* abs(x));
below = unpenalised < -1e-9 * max(1, abs(s.f));
end

function [flag, why] = stopFor(flag)
% The exit word and sentence of a stop the fit asks for.
sentences = struct('outputFcn', 'stopped by OutputFcn', ...
                   'noFiniteOptimum', 'stopped: parameters run off (the data have no finite optimum)', ...
                   'impossibleMoments', 'stopped: no distribution has these moments (no model fits them)');
why = sentences.(flag);
end
