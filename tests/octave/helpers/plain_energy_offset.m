## M = plain_energy_offset (W, b)
## The bound on |E(s)| one operation at a time: columns outer, W in storage
## order, each sum from 0.
function M = plain_energy_offset (W, b)
  n = rows (W);
  M = 0;
  for i = 1:n
    t = 0;
    for j = 1:n
      t = t + abs (W(j,i));
    endfor
    M = M + (abs (b(i)) + 0.5 * t);
  endfor
endfunction
