function stop = fit_call_output_fcn(opts, state, x, pairs, n, values)
% Calls OutputFcn as MATLAB's solvers do, stop = OutputFcn(x, optimValues,
% state), state 'init', 'iter' or 'done'; x the parameter vector
% [W(pairs); b], optimValues the fields of values (iteration, funccount,
% fval, gradient: the largest gradient entry, stepsize, method), with
% firstorderopt (the same largest entry) and the model's W and b.  Without
% OutputFcn: false.
stop = false;
if isempty(opts.OutputFcn)
  return
end
[W, b] = fit_unpack_theta(x, pairs, n);
values.firstorderopt = values.gradient;
values.W = W;
values.b = b;
stop = opts.OutputFcn(x, values, state);
stop = ~isempty(stop) && all(logical(stop(:)));
end
