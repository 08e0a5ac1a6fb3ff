function run = fit_ask_on_iter(opt, run, x, f, gradient, step)
% A minimiser's call of opt.onIter at its start (iteration 0) and after
% every iteration, with the state of the contract (run's iteration and
% evaluations, F, the largest gradient entry, the step's length, x): a
% stop it asks for ends the fit with exitFlag 'outputFcn'.
state = struct('iteration', run.iteration, 'evaluations', run.evaluations, 'f', f, ...
               'gradient', gradient, 'step', step, 'x', x);
[stop, why] = opt.onIter(state);
if stop
  run.flag = 'outputFcn';
  run.message = why;
end
end
