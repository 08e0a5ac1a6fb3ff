function [p, scaledLength] = fit_newton_step(model, g, free, radius)
% The step of one trial: the model's minimiser over the free parameters
% within radius, in the norm scaled by model.scale, along the dogleg path
% of a curvature matrix or by truncated conjugate gradients of a product.
p = zeros(size(g));
scale = ones(nnz(free), 1);
if ~isempty(model.scale)
  scale = model.scale(free);
end
gs = g(free) ./ scale;
if ~any(gs)
  scaledLength = 0;
  return
end
if isempty(model.dense)
  times = @(v) restricted(model.times, v, free, scale);
  ps = fit_newton_cg(times, gs, radius);
else
  B = model.dense(free, free) ./ (scale * scale');
  ps = dogleg(B, gs, radius);
end
p(free) = ps ./ scale;
scaledLength = norm(ps);
% The objectives are exponential in each parameter: no parameter moves by
% more than maxMove a step, which keeps the models' curvature of some use
% where the scaled region would allow steps of hundreds.
maxMove = 5;
if max(abs(p)) > maxMove
  shrink = maxMove / max(abs(p));
  p = shrink * p;
  scaledLength = shrink * scaledLength;
end
end

function Av = restricted(times, v, free, scale)
full = zeros(numel(free), 1);
full(free) = v ./ scale;
Av = times(full);
Av = Av(free) ./ scale;
end

function p = dogleg(B, g, radius)
% Newton's step where it is within radius; else the dogleg path from the
% Cauchy point towards it, cut at radius.  A matrix that is not positive
% definite is shifted until it is (the Newton point then being the
% Levenberg one).
newton = -solveShifted(B, g);
if norm(newton) <= radius
  p = newton;
  return
end
gBg = g' * (B * g);
if gBg > 0
  cauchy = -(g' * g) / gBg * g;
else
  cauchy = -radius / norm(g) * g;
end
if norm(cauchy) >= radius
  p = cauchy * (radius / norm(cauchy));
  return
end
d = newton - cauchy;
a = d' * d;  b = 2 * (cauchy' * d);  c = cauchy' * cauchy - radius^2;
t = (-b + sqrt(b^2 - 4 * a * c)) / (2 * a);
p = cauchy + t * d;
end

function x = solveShifted(B, g)
[R, failed] = chol(B);
top = max(abs(diag(B)));
shift = 1e-8 * top;
while failed && shift <= 1e8 * top
  [R, failed] = chol(B + shift * eye(size(B)));
  shift = 10 * shift;
end
if failed                       % no curvature to speak of: a gradient step
  x = g;
else
  x = R \ (R' \ g);
end
end
