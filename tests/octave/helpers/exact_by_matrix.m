## [logZ, p, DW, Db] = exact_by_matrix (W, b)
## Reference by matrix products over all states and a log-sum-exp.
function [logZ, p, DW, Db] = exact_by_matrix (W, b)
  n = rows (W);
  S = all_states (n);
  E = 0.5 * sum ((S * W') .* S, 2) + S * b(:);
  top = max (E);
  w = exp (E - top);
  logZ = top + log (sum (w));
  p = (w / sum (w))';
  DW = 0.5 * (S' * (S .* p'));
  DW(1:n+1:end) = 0;
  Db = S' * p';
endfunction
