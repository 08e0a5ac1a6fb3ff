function p = fit_newton_pcg(times, precondition, g, forcing, enough)
% Preconditioned conjugate gradients on H p = -g, H p = times(p), with
% the approximate inverse z = precondition(r): from p = 0 until the
% residual r = H p + g is small in the preconditioner's measure,
% sqrt(r' z) <= forcing sqrt(g' M^-1 g), or small enough outright,
% max|r| <= enough (the gradient the step should leave: no sharper solve
% can matter), or a direction of nonpositive curvature shows (then the
% point reached, or the preconditioned steepest descent from zero).
p = zeros(size(g));
r = g;
z = precondition(r);
d = -z;
rz = r' * z;
tolerance = forcing^2 * rz;
for k = 1:max(50, min(numel(g), 250))
  Hd = times(d);
  dHd = d' * Hd;
  if ~(dHd > 0)
    if ~any(p)
      p = d;
    end
    return
  end
  alpha = rz / dHd;
  p = p + alpha * d;
  r = r + alpha * Hd;
  if max(abs(r)) <= enough
    return
  end
  z = precondition(r);
  rzNew = r' * z;
  if rzNew <= tolerance
    return
  end
  d = -z + (rzNew / rz) * d;
  rz = rzNew;
end
end
