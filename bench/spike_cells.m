## stats = spike_cells (M, seed)
## Published-style moments of a recording of 37 cells, made up: firing
## probabilities per bin from about 1e-3 to 0.3 (median near 0.025), a few
## strong positive couplings among a background of weak ones, M bins drawn
## by isingsample's Gibbs chains, and the 0/1 frequencies of single cells
## and pairs as such tables print them: a pair never seen together at
## 1e-10.  stats has mean, pair (diagonal: the means) and count, for
## fitising's 'Coding' '01'; fields 'W' and 'b' hold the planted model.
function stats = spike_cells (M, seed)
  n = 37;
  randn ("state", seed);  rand ("state", seed);
  rates = 8e-4 * (0.29 / 8e-4) .^ (linspace (0, 1, n)' .^ 0.8);
  rates = rates(randperm (n));
  J = 0.3 * randn (n) .* (rand (n) < 0.3);          # 0/1 couplings
  strong = randperm (n * n, 12);
  J(strong) = 1.5 + rand (1, 12);
  J = triu (J, 1);  J = J + J';
  h = log (rates ./ (1 - rates)) - J * rates;        # rates about right
  [W, b] = from01 (J, h);
  S = isingsample (W, b, M, "Sweeps", 200, "Seed", seed);
  x = (S + 1) / 2;
  p = x' * x / M;
  p(p == 0) = 1e-10;
  stats = struct ("mean", diag (p), "pair", p, "count", M, "W", W, "b", b);
endfunction

## E01(x) = x'Jx/2 + h'x with x = (s + 1)/2 is s'Ws/2 + b's + const.
function [W, b] = from01 (J, h)
  W = J / 4;
  b = h / 2 + sum (J, 2) / 4;
endfunction
