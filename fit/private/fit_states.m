function S = fit_states(X, coding)
% The states as the fit holds them, whose class says their coding:
% logical and uint8 hold 0/1 (0 meaning -1), int8 and double -1/+1.
% int8 -1/+1 and 0/1 in logical or uint8 stay as they are (one byte a
% spin, no copy); other 0/1 states become logical, other -1/+1 states
% double.  fit_state_rows reads rows of them as -1/+1 doubles.
if strcmp(coding, '01')
  if islogical(X) || isa(X, 'uint8')
    S = X;
  else
    S = X ~= 0;
  end
elseif isa(X, 'int8')
  S = X;
else
  S = double(X);
end
end
