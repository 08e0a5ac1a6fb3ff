## E = plain_state_energy (W, b, s)
## E(s) one operation at a time: rows in order within a column, columns in
## order, each sum from 0.
function E = plain_state_energy (W, b, s)
  n = rows (W);
  E = 0;
  for j = 1:n
    h = 0;
    for r = 1:n
      h = h + s(r) * W(r,j);
    endfor
    E = E + s(j) * (0.5 * h + b(j));
  endfor
endfunction
