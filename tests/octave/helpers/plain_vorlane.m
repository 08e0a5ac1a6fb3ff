## [logZ, table, DW, Db] = plain_vorlane (W, b)
## The exact module's arithmetic written out one operation at a time, in
## the order the plug-in must follow, for bitwise comparison at small n.
## Includes the second pass taken when the weights all but vanish.
function [logZ, table, DW, Db] = plain_vorlane (W, b)
  M = plain_energy_offset (W, b);
  [S, top, table, DW, Db] = weigh (W, b, M);
  shift = M;
  if (S < 2^-600)
    shift = top;
    [S, top, table, DW, Db] = weigh (W, b, shift);
  endif
  logZ = shift + log (S);
  table = table / S;   # elementwise, one division each
  DW = DW / S;
  Db = Db / S;
endfunction

function [S, top, table, DW, Db] = weigh (W, b, shift)
  n = rows (W);
  states = all_states (n);
  S = 0;
  top = -Inf;
  table = zeros (1, 2^n);
  DW = zeros (n);
  Db = zeros (n, 1);
  for k = 1:2^n
    s = states(k,:);
    E = plain_state_energy (W, b, s);
    w = exp (E - shift);
    S = S + w;
    if (E > top)
      top = E;
    endif
    table(k) = w;
    [DW, Db] = plain_add_moments (DW, Db, s, w);
  endfor
endfunction
