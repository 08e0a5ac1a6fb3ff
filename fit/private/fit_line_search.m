function [xNew, fNew, gNew, trials] = fit_line_search(obj, x, f, pg, d, step, l1, maxTrials)
% Backtracking from x along d to the Armijo condition
%   F(x+) <= F(x) + 1e-4 pg'(x+ - x),  F = obj + sum(l1.*abs(x)),
% pg the pseudo-gradient at x, with x+ projected onto the orthant of the
% search where there is an L1 term.  The step shrinks by a safeguarded
% quadratic interpolation; after maxTrials trials xNew is empty.
orthant = sign(x);
orthant(x == 0) = -sign(pg(x == 0));
hasL1 = l1 > 0;
slope = pg' * d;
for trials = 1:maxTrials
  xNew = x + step * d;
  leaves = hasL1 & xNew .* orthant <= 0;
  xNew(leaves) = 0;
  [fSmooth, gNew] = obj(xNew);
  fNew = fSmooth + sum(l1 .* abs(xNew));
  decrease = pg' * (xNew - x);
  if isfinite(fNew) && fNew <= f + 1e-4 * decrease && decrease < 0
    return
  end
  % Near the optimum F changes by less than its rounding (about g^2, below
  % eps |F| once g is below about 1e-8 |F|^(1/2)): there a step that keeps F
  % within rounding and shrinks the gradient is progress the values cannot
  % show.
  if isfinite(fNew) && fNew <= f + 4 * eps * abs(f) && decrease < 0 ...
      && max(abs(fit_pseudo_gradient(xNew, gNew, l1))) < max(abs(pg))
    return
  end
  if isfinite(fNew)
    trial = -slope * step^2 / (2 * (fNew - f - slope * step));
    step = min(max(trial, 0.1 * step), 0.5 * step);
  else
    step = 0.1 * step;
  end
end
xNew = [];  fNew = [];  gNew = [];
end
