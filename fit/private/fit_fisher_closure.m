function H = fit_fisher_closure(m, C, pairs)
% An approximate Fisher matrix of a model from its means m and pair means
% C (diagonal 1), in the order of the fit's parameters [W(pairs); b], for
% sparse, spike-like models.  The entries of two statistics that share a
% spin need only moments of at most two spins, given exactly; only those
% of 3 and 4 distinct spins are approximated.  Each spin is read as y = 0/1
% with y = 1 its rarer value; a moment of y over a set of spins is taken as
% the product of its means times the ratio q_ab / (q_a q_b) of every pair
% in it (exact for one or two spins), as if no group of spins were tied
% beyond its pairs: for rare events the larger moments are then small and
% their errors smaller still; a moment is held below those of the sets it
% contains.  What it misses costs the fit a few more iterations.
m = m(:);
n = numel(m);
[i, j] = ind2sub([n n], pairs(:));
sigma = 1 - 2 * (m > 0);                     % s = sigma (2 y - 1)
q = (1 + sigma .* m) / 2;
sm = sigma .* m;
Q = (1 + sm + sm.' + (sigma * sigma.') .* C) / 4;
Q = min(max(Q, 0), min(q, q.'));             % rounding kept within bounds
R = Q ./ (q * q.');
R(~isfinite(R)) = 0;
y = struct('q', q, 'Q', Q, 'R', R, 'sigma', sigma, 'i', i, 'j', j);
pairPair = pairCovariances(y, C, pairs);
pairBias = pairBiasCovariances(y, m, C, pairs);
H = [pairPair, pairBias; pairBias.', C - m * m.'];
H = (H + H.') / 2;
end

function V = pairBiasCovariances(y, m, C, pairs)
% Cov(s_i s_j, s_k): a moment of three spins less C_ij m_k, or, when k is i
% or j, m of the other less C_ij m_k.
i = y.i;  j = y.j;  q = y.q;  Q = y.Q;  R = y.R;
Qij = Q(pairs);
y3 = (q(i) .* q(j) .* R(pairs)) * q.' .* R(i, :) .* R(j, :);
y3 = min(y3, min(min(Qij, Q(i, :)), Q(j, :)));
signs = (y.sigma(i) .* y.sigma(j)) * y.sigma.';
s3 = signs .* (8 * y3 - 4 * (Qij + Q(i, :) + Q(j, :)) + 2 * (q(i) + q(j) + q.') - 1);
V = s3 - C(pairs) * m.';
k = 1:numel(m);
isI = i == k;  isJ = j == k;
other = m(j) .* isI + m(i) .* isJ;
V(isI | isJ) = other(isI | isJ) - (C(pairs) .* m.')(isI | isJ);
end

function V = pairCovariances(y, C, pairs)
% Cov(s_i s_j, s_k s_l) over the pairs a = (i, j) (rows), b = (k, l)
% (columns): a moment of four spins less C_ij C_kl; pairs that share a
% spin give C of the other two less C_ij C_kl.
i = y.i;  j = y.j;  q = y.q;  Q = y.Q;  R = y.R;
at = layoutOf(pairs, numel(q));
Rik = R(at.ik);  Ril = R(at.il);  Rjk = R(at.jk);  Rjl = R(at.jl);
Qik = Q(at.ik);  Qil = Q(at.il);  Qjk = Q(at.jk);  Qjl = Q(at.jl);
Qij = Q(pairs);  Qkl = Qij.';
qr = q(i) .* q(j) .* R(pairs);
ijk = min((qr * q(i).') .* Rik .* Rjk, min(min(Qij, Qik), Qjk));
ijl = min((qr * q(j).') .* Ril .* Rjl, min(min(Qij, Qil), Qjl));
ikl = min((q(i) * qr.') .* Rik .* Ril, min(min(Qkl, Qik), Qil));
jkl = min((q(j) * qr.') .* Rjk .* Rjl, min(min(Qkl, Qjk), Qjl));
y4 = min((qr * qr.') .* Rik .* Ril .* Rjk .* Rjl, min(min(ijk, ijl), min(ikl, jkl)));
y3 = ijk + ijl + ikl + jkl;
y2 = Qij + Qkl + Qik + Qil + Qjk + Qjl;
y1 = q(i) + q(j) + (q(i) + q(j)).';
signs = (y.sigma(i) .* y.sigma(j)) * (y.sigma(i) .* y.sigma(j)).';
V = signs .* (16 * y4 - 8 * y3 + 4 * y2 - 2 * y1 + 1);
V(at.sharing) = C(at.shared);
V = V - C(pairs) * C(pairs).';
end

function at = layoutOf(pairs, n)
% Where the pairs' entries sit in the n x n moments, and the entries of
% pairs that share a spin (C of the two spins left, the diagonal's 1 for
% a pair with itself): the same for every call of a fit, so kept.
persistent kept
if isempty(kept) || kept.n ~= n || ~isequal(kept.pairs, pairs)
  kept = layoutFor(pairs, n);
end
at = kept;
end

function at = layoutFor(pairs, n)
[i, j] = ind2sub([n n], pairs(:));
at = struct('pairs', pairs, 'n', n, 'ik', i + n * (i.' - 1), 'il', i + n * (j.' - 1), ...
            'jk', j + n * (i.' - 1), 'jl', j + n * (j.' - 1));
% The spins left of two pairs that share one: (j, l) where i = k, and so on.
left = at.jl .* (i == i.') + at.jk .* (i == j.') + at.il .* (j == i.') + at.ik .* (j == j.');
same = (i == i.') & (j == j.');
left(same) = 1;
at.sharing = find(left);
at.shared = left(at.sharing);
end
