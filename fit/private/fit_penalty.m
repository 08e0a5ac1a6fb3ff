function penalised = fit_penalty(obj, l2)
% The objective obj plus the L2 term 0.5*sum(l2.*theta.^2), l2 a column
% of nonnegative weights, in the same contract: value f, gradient g, and
% (asked for) the curvature's H + diag(l2) or Hv(v) + l2.*v (and its
% diagonal + l2, where it gives one; its exact curvature, where it
% offers one; and its preconditioner, a handle of a diagonal shift, with
% l2 added to the shift).  All weights
% 0: obj itself.
if ~any(l2)
  penalised = obj;
  return
end
penalised = @objective;
  function [f, g, curv] = objective(theta)
    if nargout <= 1
      f = obj(theta);
    elseif nargout == 2
      [f, g] = obj(theta);
    else
      [f, g, curv] = obj(theta);
      curv = withPenalty(curv, l2);
    end
    f = f + 0.5 * (l2.' * theta.^2);
    if nargout > 1
      g = g + l2 .* theta;
    end
  end
end

function curv = withPenalty(curv, l2)
if isfield(curv, 'H')
  curv.H = curv.H + diag(l2);
elseif isfield(curv, 'Hv')
  Hv = curv.Hv;
  curv.Hv = @(v) Hv(v) + l2 .* v;
end
if isfield(curv, 'diagonal')
  curv.diagonal = curv.diagonal + l2;
end
if isfield(curv, 'preconditioner')
  preconditioner = curv.preconditioner;
  curv.preconditioner = @(shift) preconditioner(shift + l2);
end
if isfield(curv, 'exactly')
  exactly = curv.exactly;
  curv.exactly = @() withPenalty(exactly(), l2);
end
end
