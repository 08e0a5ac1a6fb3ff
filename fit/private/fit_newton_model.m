function model = fit_newton_model(curv)
% The quadratic model of a Newton iteration: the objective's curvature (a
% matrix or a product handle) and the scale of the trust region, the square root
% of the curvature's diagonal (floored at 1e-4 of its largest entry, so
% that a parameter of next to no curvature cannot step without bound).
model = struct('dense', [], 'times', [], 'scale', []);
if isfield(curv, 'H')
  B = curv.H;
  model.dense = B;
  model.times = @(v) B * v;
  diagonal = diag(B);
elseif isfield(curv, 'Hv')
  model.times = curv.Hv;
  diagonal = [];
  if isfield(curv, 'diagonal')
    diagonal = curv.diagonal;
  end
else
  error('isingmex:fitising:internal', 'fit_newton needs the objective''s curvature');
end
if isempty(diagonal) || ~(max(diagonal) > 0)
  model.scale = [];
else
  model.scale = sqrt(max(diagonal(:), 1e-4 * max(diagonal)));
end
end
