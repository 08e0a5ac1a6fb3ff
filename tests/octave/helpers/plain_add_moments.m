## [DW, Db] = plain_add_moments (DW, Db, s, w)
## Adds one state of weight w one operation at a time, column by column.
function [DW, Db] = plain_add_moments (DW, Db, s, w)
  n = numel (s);
  for j = 1:n
    for r = 1:n
      d = s(j) * s(r) - (r == j);
      DW(r,j) = DW(r,j) + (d * w) * 0.5;
    endfor
    Db(j) = Db(j) + s(j) * w;
  endfor
endfunction
