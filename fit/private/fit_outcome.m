function out = fit_outcome(at, run)
% The minimisers' out from where they ended (at: f, pg, the least
% subgradient) and their run (iteration, evaluations, flag, message):
% converged exactly when the flag is 'tolGrad'.
out = struct('f', at.f, 'gradient', max(abs(at.pg)), 'iterations', run.iteration, ...
             'evaluations', run.evaluations, 'converged', strcmp(run.flag, 'tolGrad'), ...
             'exitFlag', run.flag, 'exitMessage', run.message);
end
