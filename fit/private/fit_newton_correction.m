function correction = fit_newton_correction(model, curv, s, y)
% The dense BFGS correction of an approximate curvature matrix after the
% step s, along which the gradient changed by y: the model at the new
% point, its curvature plus the old correction, updated so that it maps s
% to y (the secant condition), keeps whatever the approximation misses.
% Exact curvature and product handles need none.
correction = [];
if model.exact || isempty(model.dense) || ~isfield(curv, 'H')
  return
end
correction = model.correction;
if isempty(correction)
  correction = zeros(numel(s));
end
B = curv.H + correction;
Bs = B * s;
sBs = s' * Bs;
sy = s' * y;
if sy > sqrt(eps) * norm(s) * norm(y) && sBs > 0
  correction = correction - (Bs * Bs') / sBs + (y * y') / sy;
  correction = (correction + correction') / 2;
end
end
