## X = dense_spikes (n, M, seed)
## Denser spike-like 0/1 data, where the sparse-data closure of the
## Fisher matrix is poor: rates 0.01 to 0.1 a bin, 15% of the pairs
## coupled at +-2 (in the 0/1 coding), M states of isingsample's chains.
function X = dense_spikes (n, M, seed)
  rand ("state", seed);  randn ("state", seed);
  J = 2 * (rand (n) < 0.15) .* sign (randn (n));  J = triu (J, 1);  J = J + J';
  h = log (linspace (0.01, 0.1, n)' ./ 0.95);
  W = J / 4;  b = h / 2 + sum (J, 2) / 4;
  X = (isingsample (W, b, M, "Sweeps", 100, "Seed", seed) + 1) / 2;
endfunction
