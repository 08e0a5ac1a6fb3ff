## X = planted_states (W, b, M, seed)
## M states drawn exactly from the model (W, b) through vorlane's table,
## one a row, -1/+1, reproducibly for the seed.
function X = planted_states (W, b, M, seed)
  [~, t] = vorlane (W, b);
  rand ("state", seed);
  c = cumsum (t);
  X = 2 * (dec2bin (lookup (c, rand (M, 1) * c(end)), numel (b)) - "0") - 1;
endfunction
