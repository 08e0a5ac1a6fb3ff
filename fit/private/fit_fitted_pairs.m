function pairs = fit_fitted_pairs(mask, n)
% Linear indices (upper triangle) of the pairs whose couplings are fitted:
% every pair, or those the mask holds in either triangle.
if isempty(mask)
  mask = true(n);
elseif ~isequal(size(mask), [n n])
  fit_fail('badValue', 'Mask', sprintf('a logical matrix, %d x %d', n, n));
end
pairs = find(triu(mask | mask.', 1));
end
