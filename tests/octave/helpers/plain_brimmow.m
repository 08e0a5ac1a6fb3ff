## [DW, Db] = plain_brimmow (W, b, nsamples, P1, nsweeps, draws, randmax)
## The Gibbs sampler's arithmetic one operation at a time, fed the generator
## values DRAWS that the plug-in will take: per chain the initial draw, spin
## 1 first, then each sweep in spin order.
function [DW, Db] = plain_brimmow (W, b, nsamples, P1, nsweeps, draws, randmax)
  n = rows (W);
  N = fix (nsamples);
  S = fix (nsweeps);
  DW = zeros (n);
  Db = zeros (n, 1);
  next = 1;
  s = zeros (1, n);
  for chain = 1:N
    for j = 1:n
      s(j) = 2 * (P1(j) * randmax > draws(next)) - 1;
      next += 1;
    endfor
    for sweep = 1:S
      for k = 1:n
        h = b(k);
        for l = 1:n
          h = h + s(l) * W(l,k);
        endfor
        p = (tanh (h) + 1) * 0.5;
        s(k) = 2 * (p * randmax > draws(next)) - 1;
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
