function H = fit_exact_fisher(W, b, pairs)
% The Fisher matrix of the model (W, b) exactly, in the order of the fit's
% parameters [W(pairs); b]: the covariance of the statistics s_j s_k and
% s_j.  isinginfo_exact gives it for every pair, from the moments of up to
% four spins of one visit of the 2^n states on every CPU; the fitted
% pairs and the biases are picked out of it.
n = numel(b);
info = isinginfo_exact(W, b, [], false, true);
[j, k] = ind2sub([n n], pairs(:));
pairCount = n * (n - 1) / 2;
keep = [(k - 1) .* (k - 2) / 2 + j; pairCount + (1:n)'];
H = info.fisher(keep, keep);
end
