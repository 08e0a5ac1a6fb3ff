## [DW, Db] = plain_quessit (W, b, nsamples, P1, draws, randmax)
## The importance sampler's arithmetic one operation at a time, fed the
## generator values DRAWS that the plug-in will take, spin 1 first, sample
## after sample.  For bitwise comparison in the ordinary case.
function [DW, Db] = plain_quessit (W, b, nsamples, P1, draws, randmax)
  n = rows (W);
  N = fix (nsamples);
  M = 0;
  for i = 1:n
    t = 0;
    for j = 1:n
      t = t + abs (W(j,i));
    endfor
    M = M + (abs (b(i)) + 0.5 * t);
  endfor
  DW = zeros (n);
  Db = zeros (n, 1);
  T = 0;
  next = 1;
  s = zeros (1, n);
  for sample = 1:N
    q = 1;
    for j = 1:n
      if (P1(j) * randmax > draws(next))
        s(j) = 1;
        q = q * P1(j);
      else
        s(j) = -1;
        q = q * (1 - P1(j));
      endif
      next += 1;
    endfor
    E = 0;
    for j = 1:n
      h = 0;
      for r = 1:n
        h = h + s(r) * W(r,j);
      endfor
      E = E + s(j) * (0.5 * h + b(j));
    endfor
    w = exp (E - M) / q;
    for j = 1:n
      for r = 1:n
        d = s(j) * s(r) - (r == j);
        DW(r,j) = DW(r,j) + (d * w) * 0.5;
      endfor
      Db(j) = Db(j) + s(j) * w;
    endfor
    T = T + w;
  endfor
  DW = DW / T;
  Db = Db / T;
endfunction
