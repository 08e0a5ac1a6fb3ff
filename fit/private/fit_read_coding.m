function coding = fit_read_coding(X, coding)
% The coding of the states X: 'pm1' (-1/+1) or '01' (0 means -1), read
% from the entries when coding is empty; entries outside it are an error.
if isempty(coding)
  if islogical(X) || onlyValues(X, 0, 1)
    coding = '01';
  else
    coding = 'pm1';
  end
end
if strcmp(coding, '01')
  ok = islogical(X) || onlyValues(X, 0, 1);
else
  ok = onlyValues(X, -1, 1);
end
if ~ok
  fit_fail('notACoding', coding);
end
end

function ok = onlyValues(X, a, b)
% Whether every entry of X is a or b, some columns at a time: no logical
% temporaries the size of X.
columns = max(1, floor(2^24 / max(1, size(X, 1))));
ok = true;
for first = 1:columns:size(X, 2)
  block = X(:, first:min(end, first + columns - 1));
  if ~all(block(:) == a | block(:) == b)
    ok = false;
    return
  end
end
end
