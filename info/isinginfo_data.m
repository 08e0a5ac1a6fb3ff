function d = isinginfo_data(X, modelEntropy)
%ISINGINFO_DATA Entropies and synchrony of binary data, beside a model's entropy.
%
%   d = ISINGINFO_DATA(X, modelEntropy) takes X, M x n states (one a row,
%   all -1/+1 or all 0/1) and the entropy S2 of a model of them (nats), and
%   returns a struct of the data's own statistics, all in nats:
%     independentEntropy      S1 = sum over spins of the entropy of each
%                             spin's frequencies (plug-in)
%     dataEntropy             SN, the plug-in entropy of the distinct rows'
%                             frequencies (-sum f log f)
%     dataEntropyMillerMadow  SN + (D - 1)/(2M), D the distinct rows: the
%                             plug-in's first-order bias removed
%     multiInformation        S1 - SN (plug-in)
%     pairwiseFraction        (S1 - S2)/(S1 - SN) (plug-in): the share of the
%                             multi-information the model captures (NaN
%                             where S1 = SN: there is none)
%     dataSynchrony           (n+1) x 1, the fraction of rows with exactly K
%                             spins at +1, K = 0..n
%   ISINGINFO calls it for its 'Data' option; X is checked there.  With
%   fewer rows than states, SN is biased low (and the fraction high): compare
%   with dataEntropyMillerMadow.
%
%   Example
%     X = isingsample([0 1; 1 0], [0; 0], 1000, 'Seed', 1);
%     d = isinginfo_data(X, 1.2);
%     d.dataSynchrony'
%
%   See also ISINGINFO.
S = X > 0;
[M, n] = size(S);
f = mean(S, 1);
d.independentEntropy = sum(binaryEntropy(f));
[~, ~, row] = unique(S, 'rows');
counts = accumarray(row(:), 1);
p = counts / M;
d.dataEntropy = -sum(p .* log(p));
d.dataEntropyMillerMadow = d.dataEntropy + (numel(counts) - 1) / (2 * M);
d.multiInformation = d.independentEntropy - d.dataEntropy;
d.pairwiseFraction = NaN;             % no multi-information to share out
if d.multiInformation > 0
  d.pairwiseFraction = (d.independentEntropy - modelEntropy) / d.multiInformation;
end
d.dataSynchrony = accumarray(sum(S, 2) + 1, 1, [n + 1, 1]) / M;
end

function h = binaryEntropy(f)
h = zeros(size(f));
inside = f > 0 & f < 1;
q = f(inside);
h(inside) = -(q .* log(q) + (1 - q) .* log(1 - q));
end
