## [logZ, table, DW, Db] = plain_vorlane (W, b)
## The exact module's arithmetic written out one operation at a time, in
## the order the plug-in must follow, for bitwise comparison at small n.
## Includes the second pass taken when the weights all but vanish.
function [logZ, table, DW, Db] = plain_vorlane (W, b)
  n = rows (W);
  M = 0;
  for i = 1:n
    t = 0;
    for j = 1:n
      t = t + abs (W(j,i));
    endfor
    M = M + (abs (b(i)) + 0.5 * t);
  endfor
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
    E = 0;
    for j = 1:n
      h = 0;
      for r = 1:n
        h = h + s(r) * W(r,j);
      endfor
      E = E + s(j) * (0.5 * h + b(j));
    endfor
    w = exp (E - shift);
    S = S + w;
    if (E > top)
      top = E;
    endif
    table(k) = w;
    for j = 1:n
      for r = 1:n
        d = s(j) * s(r) - (r == j);
        DW(r,j) = DW(r,j) + (d * w) * 0.5;
      endfor
      Db(j) = Db(j) + s(j) * w;
    endfor
  endfor
endfunction
