function p = fit_newton_cg(times, g, radius, forcing)
% Truncated conjugate gradients (Steihaug) on the model g'p + p'Ap/2 with
% A p = times(p), within |p| <= radius: from p = 0 until the residual is
% below |g| times the forcing term (default min(0.5, sqrt|g|), which gives
% superlinear convergence of the Newton iterations), a direction of
% negative curvature shows, or a step leaves the region (then cut at its
% edge).  With radius Inf, negative curvature ends at the point reached
% (along the direction, if still at zero).
p = zeros(size(g));
r = g;
d = -r;
if nargin < 4
  forcing = min(0.5, sqrt(norm(g)));
end
tolerance = norm(g) * forcing;
for k = 1:max(50, min(numel(g), 250))
  Ad = times(d);
  dAd = d' * Ad;
  if ~(dAd > 0)
    p = p + toEdge(p, d, radius) * d;
    return
  end
  alpha = (r' * r) / dAd;
  if norm(p + alpha * d) >= radius
    p = p + toEdge(p, d, radius) * d;
    return
  end
  p = p + alpha * d;
  rNew = r + alpha * Ad;
  if norm(rNew) <= tolerance
    return
  end
  d = -rNew + ((rNew' * rNew) / (r' * r)) * d;
  r = rNew;
end
end

function t = toEdge(p, d, radius)
% The t >= 0 with |p + t d| = radius; with no edge, 0 (1 from zero).
if isinf(radius)
  t = ~any(p);
  return
end
a = d' * d;  b = 2 * (p' * d);  c = p' * p - radius^2;
t = (-b + sqrt(b^2 - 4 * a * c)) / (2 * a);
end
