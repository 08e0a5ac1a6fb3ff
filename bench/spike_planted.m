## [X, W, b] = spike_planted (n, M, seed)
## Planted spike-like data: n spins firing at rates 1e-3 to 1e-2 a bin
## (log-spaced), about 15% of the pairs coupled (0/1 couplings of size 1 to
## 2, two thirds positive), M states drawn by isingsample, as 0/1 rows.
function [X, W, b] = spike_planted (n, M, seed)
  randn ("state", seed);  rand ("state", seed);
  rates = exp (linspace (log (1e-3), log (1e-2), n)');
  rates = rates(randperm (n));
  J = (1 + rand (n)) .* sign (rand (n) - 1/3) .* (rand (n) < 0.15);
  J = triu (J, 1);  J = J + J';
  h = log (rates ./ (1 - rates));
  W = J / 4;
  b = h / 2 + sum (J, 2) / 4;
  X = (isingsample (W, b, M, "Seed", seed) + 1) / 2;
endfunction
