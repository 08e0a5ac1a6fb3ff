function [theta, out, run] = fit_run_method(method, problem, theta, run)
% One method of a fit from theta: method is its row of fit_plan, whose
% file runs it.  Every iteration adds to the run's history (run, a plain
% struct passed along), shows its line and asks whether to stop: OutputFcn
% may, and so do parameters running off where the data have no finite
% optimum.  The exit word settles converged: true exactly for 'tolGrad'.
opts = problem.options;
if strcmp(opts.Display, 'iter')
  fprintf('fitising (%s): %d spins\n%9s %10s %10s %15s %12s %12s\n', method.name, problem.data.n, ...
          'Iteration', 'Func-count', 'Seconds', 'f(x)', 'Gradient', 'Step');
end
opt = struct('l1', problem.l1, 'tolGrad', method.tolGrad, 'maxIter', method.maxIter, ...
             'onIter', @onIter);
stoppedFor = '';
[theta, out] = feval(method.file, problem, theta, opt);
run.iterations = run.iterations + out.iterations;
run.evaluations = run.evaluations + out.evaluations;
if ~isempty(stoppedFor)
  out.exitFlag = stoppedFor;
elseif run.concerned && strcmp(out.exitFlag, 'tolGrad')
  out.exitFlag = 'noFiniteOptimum';
  out.exitMessage = [out.exitMessage ', but the data have no finite optimum'];
end
out.converged = strcmp(out.exitFlag, 'tolGrad');
out.stopped = ~isempty(stoppedFor);
out.method = method.name;

  function [stop, why] = onIter(s)
    seconds = toc(run.started);
    run.history = addToHistory(run.history, s, seconds);
    if strcmp(opts.Display, 'iter')
      fprintf('%9d %10d %10.3f %15.8g %12.4g %12.4g\n', s.iteration, s.evaluations, ...
              seconds, s.f, s.gradient, s.step);
    end
    [stoppedFor, why] = askToStop(s, method.name, problem, run.concerned);
    stop = ~isempty(stoppedFor);
  end
end

function h = addToHistory(h, s, seconds)
h.objective(end + 1, 1) = s.f;
h.gradient(end + 1, 1) = s.gradient;
h.step(end + 1, 1) = s.step;
h.seconds(end + 1, 1) = seconds;
end

function [flag, why] = askToStop(s, method, problem, concerned)
% A fit stops early when OutputFcn asks it to, or when the data have no
% finite optimum and a parameter has passed any useful size (a coupling
% of 25 makes one outcome e^-50 times rarer than another).
flag = '';  why = '';
opts = problem.options;
if ~isempty(opts.OutputFcn)
  [W, b] = fit_unpack(s.x, problem.pairs, problem.data.n);
  info = struct('iteration', s.iteration, 'objective', s.f, 'gradient', s.gradient, ...
                'step', s.step, 'method', method, 'W', W, 'b', b);
  if opts.OutputFcn(info)
    flag = 'outputFcn';  why = 'stopped by OutputFcn';
    return
  end
end
if concerned && max(abs(s.x)) > 25
  flag = 'noFiniteOptimum';
  why = 'stopped: parameters run off (the data have no finite optimum)';
end
end
