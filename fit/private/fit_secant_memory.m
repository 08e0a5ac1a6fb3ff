function memory = fit_secant_memory(memory, s, y, keep)
% The last steps s and the changes y of the gradient along them, the
% pairs that correct an approximate curvature (fit_secant_corrected).  A
% pair is kept only where the gradient's change shows positive curvature
% (s'y > 0); at most keep pairs, the oldest dropped first.  Called with
% no step, it starts empty.
if nargin < 2
  memory = struct('S', zeros(0, 0), 'Y', zeros(0, 0));
  return
end
if ~(s' * y > 1e-12 * norm(s) * norm(y))
  return
end
memory.S = [memory.S, s];
memory.Y = [memory.Y, y];
if size(memory.S, 2) > keep
  memory.S = memory.S(:, 2:end);
  memory.Y = memory.Y(:, 2:end);
end
end
