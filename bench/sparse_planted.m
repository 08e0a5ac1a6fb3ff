## [X, W, b] = sparse_planted (n, M, seed)
## A sparse planted model: about 6 couplings of +-0.4 a spin (random
## partners and signs), fields N(0, 0.1^2), and M states of isingsample's
## Gibbs chains (200 sweeps each), -1/+1 rows.
function [X, W, b] = sparse_planted (n, M, seed)
  randn ("state", seed);  rand ("state", seed);
  W = 0.4 * sign (randn (n)) .* (rand (n) < 6 / (n - 1));
  W = triu (W, 1);  W = W + W';
  b = 0.1 * randn (n, 1);
  X = isingsample (W, b, M, "Method", "gibbs", "Sweeps", 200, "Seed", seed);
endfunction
