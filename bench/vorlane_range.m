## vorlane_range ()
## How far vorlane's fixed order of operations carries as couplings and
## fields grow: two spins tied by a coupling c (closed form), and a 3-spin
## model with one coupling or one field of size c (against isingexact,
## which keeps its scores relative to a reference state).  Run from the
## source tree with the built plug-ins on the path:
##   octave-cli -q -H --path build/plugins --eval "addpath bench; vorlane_range"
function vorlane_range ()
  b = [0.3; -0.1];  plus = sum (b);  minus = b(1) - b(2);
  printf ("%8s %14s %14s %14s\n", "c", "tied: Db err", "3 spins: W", "3 spins: b");
  W0 = 0.3 * [0 1 -1; 1 0 .5; -1 .5 0];  b0 = [.1; -.2; .3];
  for k = 0:2:16
    c = 10^k;
    e = exp (-2 * c);
    exact = [sinh(plus) + e * sinh(minus); sinh(plus) - e * sinh(minus)] / (cosh (plus) + e * cosh (minus));
    [~, ~, Db] = vorlane ([0 c; c 0], b);
    W = W0;  W(1,2) = c;  W(2,1) = c;
    coupled = largest_difference (W, b0);
    bf = b0;  bf(1) = c;
    fielded = largest_difference (W0, bf);
    printf ("%8.0e %14.2e %14.2e %14.2e\n", c, max (abs (Db - exact)), coupled, fielded);
  endfor
endfunction

function d = largest_difference (W, b)
  [~, DW, Db] = vorlane (W, b);
  [~, DWi, Dbi] = isingexact (W, b);
  d = max ([abs(DW(:) - DWi(:)); abs(Db - Dbi)]);
endfunction
