## logZ = enumerate_log_partition (W, b)
## What a user writes without the plug-in: every state as a row of a
## 2^n x n matrix (spin 1 the most significant digit), the energies by
## matrix products, and a log-sum-exp.  Memory grows as 2^n * n doubles.
function logZ = enumerate_log_partition (W, b)
  n = rows (W);
  k = (0:2^n-1)';
  S = 2 * mod (floor (k ./ 2.^(n-1:-1:0)), 2) - 1;
  E = 0.5 * sum ((S * W) .* S, 2) + S * b(:);
  top = max (E);
  logZ = top + log (sum (exp (E - top)));
endfunction
