function [impossible, what] = fit_impossible_moments(data)
% Whether moments given as stats are those of no distribution of -1/+1
% spins at all (states always have a distribution: their own), so that no
% model fits them and the likelihood has no bound: the fit would run its
% parameters off with a positive log-likelihood.  Checked, to 1e-9: each
% mean in [-1, 1]; each pair's four joint frequencies nonnegative; and for
% up to maxTriples spins every triple's moments those of some distribution
% of three spins (see tripleSlack).  what names the first entry found.
tol = 1e-9;
maxTriples = 300;
impossible = false;  what = '';
if ~isempty(data.states)
  return
end
m = data.mean(:);  C = data.pair;  n = data.n;
j = find(abs(m) > 1 + tol, 1);
if ~isempty(j)
  impossible = true;
  what = sprintf('spin %d has the mean %.6g, outside [-1, 1]', j, m(j));
  return
end
[jj, kk] = find(triu(true(n), 1));
c = C(sub2ind([n n], jj, kk));
p = [1 + m(jj) + m(kk) + c, 1 + m(jj) - m(kk) - c, 1 - m(jj) + m(kk) - c, 1 - m(jj) - m(kk) + c] / 4;
[row, col] = find(p < -tol, 1);
if ~isempty(row)
  outcome = {'(+1, +1)', '(+1, -1)', '(-1, +1)', '(-1, -1)'};
  impossible = true;
  what = sprintf('pair (%d, %d) takes %s with the frequency %.3g < 0', jj(row), kk(row), ...
                 outcome{col}, p(row, col));
  return
end
if n <= maxTriples
  [impossible, what] = tripleCheck(m, C, n, tol);
end
end

function [impossible, what] = tripleCheck(m, C, n, tol)
% The triples (i, j, k), i < j < k, one i at a time over all (j, k).
impossible = false;  what = '';
for i = 1:n - 2
  rest = i + 1:n;
  slack = tripleSlack(m(i), m(rest), C(i, rest).', C(rest, rest));
  slack = triu(slack, 1);
  [a, b] = find(slack < -tol, 1);
  if ~isempty(a)
    impossible = true;
    what = sprintf('spins (%d, %d, %d) have pair means %.3g, %.3g and %.3g with means %.3g, %.3g and %.3g', ...
                   i, rest(a), rest(b), C(i, rest(a)), C(i, rest(b)), C(rest(a), rest(b)), ...
                   m(i), m(rest(a)), m(rest(b)));
    return
  end
end
end

function slack = tripleSlack(mi, mr, ci, Crr)
% Three spins i, j, k with means m and pair means c have a distribution
% exactly when a third moment t makes every state's probability
%   p(s) = (a(s) + s_i s_j s_k t) / 8,  a(s) = 1 + s'm + s_i s_j c_ij + s_i s_k c_ik + s_j s_k c_jk,
% nonnegative: some t lies between -a of the states of even sign product
% and a of the odd ones, that is the least a of each kind sum to >= 0.
% slack(j, k) is that sum for the spins j, k of the rest.
even = Inf;  odd = Inf;
for s = [1 1 1; 1 -1 -1; -1 1 -1; -1 -1 1; -1 -1 -1; -1 1 1; 1 -1 1; 1 1 -1].'
  a = 1 + s(1) * mi + s(2) * mr + s(3) * mr.' + s(1) * s(2) * ci + s(1) * s(3) * ci.' + s(2) * s(3) * Crr;
  if prod(s) > 0
    even = min(even, a);
  else
    odd = min(odd, a);
  end
end
slack = even + odd;
end
