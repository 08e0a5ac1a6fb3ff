## [DW, Db] = plain_brimmow (W, b, nsamples, P1, nsweeps, seed, call)
## The Gibbs sampler's arithmetic one operation at a time, chain c (from 0)
## fed the draws of its stream in call CALL under the seed text SEED: the
## initial spins first, spin 1 first, then each sweep in spin order; spin +1
## exactly when draw / 2^32 < p, tanh the samplers' own.
function [DW, Db] = plain_brimmow (W, b, nsamples, P1, nsweeps, seed, call)
  n = rows (W);
  N = fix (nsamples);
  S = fix (nsweeps);
  DW = zeros (n);
  Db = zeros (n, 1);
  s = zeros (1, n);
  for chain = 1:N
    u = sampler_streams ("words", seed, "brimmow", call, chain - 1, n * (1 + max (S, 0))) / 2^32;
    next = 1;
    for j = 1:n
      s(j) = 2 * (u(next) < P1(j)) - 1;
      next += 1;
    endfor
    for sweep = 1:S
      for k = 1:n
        h = b(k);
        for l = 1:n
          h = h + s(l) * W(l,k);
        endfor
        p = (sampler_streams ("tanh", h) + 1) * 0.5;
        s(k) = 2 * (u(next) < p) - 1;
        next += 1;
      endfor
    endfor
    for j = 1:n
      for k = 1:n
        DW(k,j) = DW(k,j) + (s(j) * s(k) - (k == j));
      endfor
      Db(j) = Db(j) + s(j);
    endfor
  endfor
  DW = DW / (2 * N);
  Db = Db / N;
endfunction
