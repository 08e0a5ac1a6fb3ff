function test = fit_test_states(X, data)
% Held-out states ('Test') in the coding of the data, as -1/+1; [] for none.
test = [];
if isempty(X)
  return
end
if size(X, 2) ~= data.n
  fit_fail('badTest', data.n);
end
try
  test = fit_to_pm1(X, fit_read_coding(X, data.coding));
catch
  fit_fail('badTest', data.n);
end
end
