function S = fit_state_rows(states, rows)
% Rows of the states of fit_states as -1/+1 doubles.
S = double(states(rows, :));
if islogical(states) || isa(states, 'uint8')
  S = 2 * S - 1;
end
end
