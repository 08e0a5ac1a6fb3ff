## [DW, Db, ess] = plain_quessit (W, b, nsamples, P1, seed, call)
## The importance sampler's arithmetic one operation at a time, sample i
## (from 0) spin 1 first from the draws of its stream in call CALL under the
## seed text SEED: spin +1 exactly when draw / 2^32 < P1(j); exp the
## samplers' own.  For bitwise
## comparison in the ordinary case.  ESS is the effective sample size
## (sum w)^2 / sum w^2 of the weights.
function [DW, Db, ess] = plain_quessit (W, b, nsamples, P1, seed, call)
  n = rows (W);
  N = fix (nsamples);
  M = plain_energy_offset (W, b);
  DW = zeros (n);
  Db = zeros (n, 1);
  T = 0;
  squares = 0;
  s = zeros (1, n);
  for sample = 1:N
    u = sampler_streams ("words", seed, "quessit", call, sample - 1, n) / 2^32;
    q = 1;
    for j = 1:n
      if (u(j) < P1(j))
        s(j) = 1;
        q = q * P1(j);
      else
        s(j) = -1;
        q = q * (1 - P1(j));
      endif
    endfor
    E = plain_state_energy (W, b, s);
    w = sampler_streams ("exp", E - M) / q;
    [DW, Db] = plain_add_moments (DW, Db, s, w);
    T = T + w;
    squares = squares + w^2;
  endfor
  ess = T^2 / squares;
  DW = DW / T;
  Db = Db / T;
endfunction
