function p = fit_newton_cg(times, g, radius)
% Truncated conjugate gradients (Steihaug) on the model g'p + p'Ap/2 with
% A p = times(p), within |p| <= radius: from p = 0 until the residual is
% below |g| min(0.5, sqrt|g|) (superlinear convergence of the Newton
% iterations), a direction of negative curvature shows, or a step leaves
% the region (then cut at its edge).
p = zeros(size(g));
r = g;
d = -r;
tolerance = norm(g) * min(0.5, sqrt(norm(g)));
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
% The t >= 0 with |p + t d| = radius.
a = d' * d;  b = 2 * (p' * d);  c = p' * p - radius^2;
t = (-b + sqrt(b^2 - 4 * a * c)) / (2 * a);
end
