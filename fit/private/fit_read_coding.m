function coding = fit_read_coding(X, coding)
% The coding of the states X: 'pm1' (-1/+1) or '01' (0 means -1), read
% from the entries when coding is empty; entries outside it are an error.
if isempty(coding)
  if islogical(X) || all(X(:) == 0 | X(:) == 1)
    coding = '01';
  else
    coding = 'pm1';
  end
end
if strcmp(coding, '01')
  ok = all(X(:) == 0 | X(:) == 1);
else
  ok = all(X(:) == -1 | X(:) == 1);
end
if ~ok
  fit_fail('notACoding', coding);
end
end
