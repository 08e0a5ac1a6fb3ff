## [DW, Db] = plain_quessit (W, b, nsamples, P1, draws, randmax)
## The importance sampler's arithmetic one operation at a time, fed the
## generator values DRAWS that the plug-in will take, spin 1 first, sample
## after sample.  For bitwise comparison in the ordinary case.
function [DW, Db] = plain_quessit (W, b, nsamples, P1, draws, randmax)
  n = rows (W);
  N = fix (nsamples);
  M = plain_energy_offset (W, b);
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
    E = plain_state_energy (W, b, s);
    w = exp (E - M) / q;
    [DW, Db] = plain_add_moments (DW, Db, s, w);
    T = T + w;
  endfor
  DW = DW / T;
  Db = Db / T;
endfunction
