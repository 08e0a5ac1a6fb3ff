function [concerned, what] = fit_no_optimum(data, pairs, lambda, l1)
% Whether the data's moments lie on (or beyond) the boundary of what a
% model with finite parameters can have, where no penalty holds them: a
% spin that is always +1 or always -1 (its bias runs off unless lambdaB >
% 0), or a pair of which one of the four joint outcomes has frequency 0
% (its coupling runs off unless lambdaW > 0 or L1 > 0).  what names the
% first entries concerned.
tol = 1e-12;
found = {};
if lambda(2) == 0
  for j = find(abs(data.mean(:).') >= 1 - tol)
    found{end + 1} = sprintf('spin %d is always %+d', j, sign(data.mean(j))); %#ok<AGROW>
  end
end
if lambda(1) == 0 && l1 == 0
  [j, k] = ind2sub([data.n data.n], pairs(:));
  mj = data.mean(j);  mk = data.mean(k);  c = data.pair(pairs(:));
  % Frequencies of (+,+), (+,-), (-,+), (-,-).
  p = [1 + mj + mk + c, 1 + mj - mk - c, 1 - mj + mk - c, 1 - mj - mk + c] / 4;
  outcome = {'(+1, +1)', '(+1, -1)', '(-1, +1)', '(-1, -1)'};
  for i = find(any(p <= tol, 2)).'
    found{end + 1} = sprintf('pair (%d, %d) never takes %s', j(i), k(i), ...
                             outcome{find(p(i, :) <= tol, 1)}); %#ok<AGROW>
  end
end
concerned = ~isempty(found);
shown = found(1:min(3, end));
if numel(found) > 3
  shown{end + 1} = sprintf('and %d more', numel(found) - 3);
end
what = strjoin(shown, ', ');
end
