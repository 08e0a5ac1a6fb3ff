function s = isinginfo_seconds(n, withMoments, temperatures)
%ISINGINFO_SECONDS Predicted seconds of an exact ISINGINFO call of n spins.
%
%   s = ISINGINFO_SECONDS(n, withMoments) predicts the time of
%   ISINGINFO_EXACT on n spins (withMoments: with 'Triplets' or 'Fisher')
%   on the CPUs a call may use, at rates measured on one CPU
%   (doc/benchmarks-isinginfo.md in the sources), shared by the CPUs of
%   this process (at most ISINGMEX_THREADS): the enumeration's 2^n states
%   (with the moments, or below 22 spins), else the split's products.
%   s = ISINGINFO_SECONDS(n, withMoments, temperatures) counts that many
%   distinct temperatures (default 1); the split runs once for each.
%   ISINGINFO's 'auto' method runs 'exact' while this is short.
%
%   Example
%     isinginfo_seconds(30, false)
%
%   See also ISINGINFO.
if nargin < 3
  temperatures = 1;
end
if withMoments || n < 22
  perState = 18e-9 + 12e-9 * withMoments;
else
  perState = 0.4e-9 * (1 + 6 / 7 * (temperatures - 1));
end
s = 2^n * perState / usableCpus();
end

function c = usableCpus()
c = 1;
try
  c = nproc();
catch
  try
    c = feature('numcores');
  catch
  end
end
limit = str2double(getenv('ISINGMEX_THREADS'));
if isfinite(limit) && limit >= 1
  c = min(c, floor(limit));
end
c = max(c, 1);
end
