function t = isinglrtest(small, large)
%ISINGLRTEST Likelihood-ratio test between two nested fits of the same data.
%
%   t = ISINGLRTEST(small, large) compares two results of FITISING on the
%   same data, small's pairs a subset of large's (say a 'Mask' of
%   neighbours against all pairs), and returns a struct with
%     statistic  2*N*(large.loglik - small.loglik), N the sample count
%     df         large.freeParameters - small.freeParameters
%     pValue     P(chi2(df) >= statistic): the chance of a statistic as
%                large if the small model were true (Wilks's theorem; it
%                holds for unpenalised fits and many samples)
%   loglik is FITISING's mean log-likelihood per sample (exact for
%   n <= 40: beyond, it is NaN and so is the test).
%
%   Errors (isingmex:isinglrtest:MNEMONIC): notFits (an argument is not a
%   fit of FITISING with its sampleCount, freeParameters and loglik),
%   otherData (the sample counts or spin counts differ), notNested (large
%   has no more free parameters than small, or small fits a pair large
%   does not).
%
%   Example
%     n = 6;  W = 0.3 * (diag(ones(n - 1, 1), 1) + diag(ones(n - 1, 1), -1));
%     X = isingsample(W, zeros(n, 1), 5000, 'Seed', 1);
%     chain = logical(abs(W) > 0);
%     t = isinglrtest(fitising(X, 'Mask', chain), fitising(X))
%
%   See also FITISING, ISINGINFO.
if nargin ~= 2 || ~isFit(small) || ~isFit(large)
  fail('notFits', 'Both arguments must be results of fitising');
end
if small.sampleCount ~= large.sampleCount || numel(small.b) ~= numel(large.b)
  fail('otherData', 'The fits must be of the same data: their sample and spin counts differ');
end
if large.freeParameters <= small.freeParameters || any(small.W(:) ~= 0 & large.W(:) == 0 & ~isFittedIn(large))
  fail('notNested', 'The small fit''s pairs must be a subset of the large fit''s, with fewer free parameters');
end
t.statistic = 2 * small.sampleCount * (large.loglik - small.loglik);
t.df = large.freeParameters - small.freeParameters;
t.pValue = gammainc(max(t.statistic, 0) / 2, t.df / 2, 'upper');
end

function yes = isFit(f)
yes = isstruct(f) && isscalar(f) && all(isfield(f, {'W', 'b', 'loglik', 'sampleCount', 'freeParameters'}));
end

% The pairs a fit had free: its mask (all pairs without one).
function fitted = isFittedIn(f)
n = numel(f.b);
fitted = true(n);
if isfield(f, 'options') && isfield(f.options, 'Mask') && ~isempty(f.options.Mask)
  fitted = f.options.Mask | f.options.Mask.';
end
fitted = fitted(:);
end

function fail(mnemonic, text)
error(struct('identifier', ['isingmex:isinglrtest:' mnemonic], 'message', ['isinglrtest: ' text]));
end
