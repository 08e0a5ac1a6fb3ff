function pg = fit_pseudo_gradient(x, g, l1)
% The subgradient of least size of a smooth part (gradient g at x) plus
% the L1 term sum(l1.*abs(x)): g where no L1 term applies.
pg = g + l1 .* sign(x);
atZero = x == 0 & l1 > 0;
right = g + l1;  left = g - l1;
pg(atZero) = 0;
pg(atZero & right < 0) = right(atZero & right < 0);
pg(atZero & left > 0) = left(atZero & left > 0);
end
