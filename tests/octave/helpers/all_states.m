## S = all_states (N)
## Every state of N spins as a row of -1/+1, row k+1 spelling k in binary
## with spin 1 the most significant digit.
function S = all_states (n)
  k = (0:2^n-1)';
  S = 2 * mod (floor (k ./ 2.^(n-1:-1:0)), 2) - 1;
endfunction
