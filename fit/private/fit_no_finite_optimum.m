function [concerned, what] = fit_no_finite_optimum(problem)
% Whether the data's moments lie on (or beyond) the boundary of what a
% model with finite parameters can have, where no penalty holds them: a
% spin that is always +1 or always -1 (its bias runs off unless its L2
% weight is positive), or a pair of which one of the four joint outcomes
% has frequency 0 (its coupling runs off unless an L2 or L1 weight holds
% it).  Outcomes missing only because one spin of the pair is constant,
% its bias held by an L2 weight and its partner not constant, leave the
% coupling finite: the partner's two values still weigh it.  what names
% the first three entries concerned; the cost is O(n^2) whatever their
% number.
tol = 1e-12;
data = problem.data;  pairs = problem.pairs(:);  np = numel(pairs);
held = problem.l2 > 0 | problem.l1 > 0;
spins = find(~held(np + 1:end) & abs(data.mean) >= 1 - tol);
[j, k] = ind2sub([data.n data.n], pairs);
mj = data.mean(j);  mk = data.mean(k);  c = data.pair(pairs);
% Frequencies of (+,+), (+,-), (-,+), (-,-).
p = [1 + mj + mk + c, 1 + mj - mk - c, 1 - mj + mk - c, 1 - mj - mk + c] / 4;
never = find(~held(1:np) & any(p <= tol & ~byHeldConstant(data.mean, held(np + 1:end), j, k, tol), 2));
found = {};
for s = spins(1:min(3, end)).'
  found{end + 1} = sprintf('spin %d is always %+d', s, sign(data.mean(s))); %#ok<AGROW>
end
outcome = {'(+1, +1)', '(+1, -1)', '(-1, +1)', '(-1, -1)'};
for i = never(1:min(3 - numel(found), end)).'
  found{end + 1} = sprintf('pair (%d, %d) never takes %s', j(i), k(i), ...
                           outcome{find(p(i, :) <= tol, 1)}); %#ok<AGROW>
end
count = numel(spins) + numel(never);
concerned = count > 0;
if count > 3
  found{end + 1} = sprintf('and %d more', count - 3);
end
what = strjoin(found, ', ');
end

function explained = byHeldConstant(m, heldBias, j, k, tol)
% Which of each pair's outcomes (+,+), (+,-), (-,+), (-,-) are missing
% because spin j (or k) is constant with its bias held and its partner
% is not constant: those with that spin at its other value.
constant = abs(m(:)) >= 1 - tol;
byJ = constant(j) & heldBias(j) & ~constant(k);
byK = constant(k) & heldBias(k) & ~constant(j);
a = [1 1 -1 -1];  c = [1 -1 1 -1];
sj = sign(m(j));  sk = sign(m(k));
explained = (byJ & a == -sj) | (byK & c == -sk);
end
