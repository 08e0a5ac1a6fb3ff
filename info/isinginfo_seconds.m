function s = isinginfo_seconds(n, withMoments)
%ISINGINFO_SECONDS Predicted seconds of an exact ISINGINFO call of n spins.
%
%   s = ISINGINFO_SECONDS(n, withMoments) predicts the time of
%   ISINGINFO_EXACT on n spins (withMoments: with 'Triplets' or 'Fisher')
%   on the CPUs a call may use: 2^n states at a rate a state measured on
%   one CPU (doc/benchmarks-isinginfo.md in the sources), shared by the
%   CPUs of this process (at most ISINGMEX_THREADS).
%   ISINGINFO's 'auto' method runs 'exact' while this is short.
%
%   Example
%     isinginfo_seconds(30, false)
%
%   See also ISINGINFO.
perState = 18e-9;
if withMoments
  perState = 30e-9;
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
