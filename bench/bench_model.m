## [W, b] = bench_model (n)
## The C++ benchmarks' kind of model: N(0, 1/n) couplings, asymmetric, and
## N(0, 1/n) biases, the same for every run at a given n.
function [W, b] = bench_model (n)
  randn ("seed", n);
  W = randn (n) / sqrt (n);
  b = randn (n, 1) / sqrt (n);
endfunction
