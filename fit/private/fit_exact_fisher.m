function H = fit_exact_fisher(W, b, pairs)
% The Fisher matrix of the model (W, b) exactly, in the order of the fit's
% parameters [W(pairs); b]: the covariance of the statistics s_j s_k and
% s_j.  The product of two statistics is the monomial of the symmetric
% difference of their spins, so every entry is a moment of at most 4 spins
% less a product of two means.  Those moments come from vorlane's table of
% the 2^n probabilities, split into its last h spins (rows) and the rest
% (columns): Phi_low' * T * Phi_high with Phi the +-1 monomials of order
% <= 4 of each part, O(2^n) work where the full transform takes O(n 2^n).
% For small n: the table has 2^n entries.
n = numel(b);
[~, table] = vorlane(W, b);
h = floor(n / 2);
[lowMasks, lowPhi] = monomials(h);
[highMasks, highPhi] = monomials(n - h);
A = lowPhi' * (reshape(table, 2^h, 2^(n - h)) * highPhi);
rowOf = zeros(2^h, 1);  rowOf(lowMasks + 1) = 1:numel(lowMasks);
colOf = zeros(2^(n - h), 1);  colOf(highMasks + 1) = 1:numel(highMasks);
% Spin i is the table's digit n - i (spin 1 the most significant).
[j, k] = ind2sub([n n], pairs(:));
bit = 2.^(n - (1:n)).';
mask = [bit(j) + bit(k); bit];
moment = @(x) A(sub2ind(size(A), rowOf(mod(x, 2^h) + 1), colOf(floor(x / 2^h) + 1)));
mean = moment(mask);
P = numel(mask);
H = reshape(moment(bitxor(repmat(mask, 1, P), repmat(mask.', P, 1))), P, P) - mean * mean.';
H = (H + H.') / 2;
end

function [masks, Phi] = monomials(h)
% The subsets of at most 4 of h spins as bit masks, and the +-1 monomial
% of each in every one of the 2^h states (bit set: spin +1).
states = (0:2^h - 1).';
ones_ = sum(dec2bin(states, max(h, 1)) == '1', 2);
masks = states(ones_ <= 4).';
inMask = ones_(masks + 1).';
both = ones_(bitand(repmat(states, 1, numel(masks)), repmat(masks, numel(states), 1)) + 1);
Phi = 1 - 2 * mod(inMask - reshape(both, numel(states), numel(masks)), 2);
end
