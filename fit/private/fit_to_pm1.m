function S = fit_to_pm1(X, coding)
% States in the -1/+1 coding, as doubles.
S = double(X);
if strcmp(coding, '01')
  S = 2 * S - 1;
end
end
