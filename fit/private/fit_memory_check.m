function fit_memory_check(X)
% Refuses, before any work, a fit whose n x n arrays cannot fit in the
% machine's memory: the data's pair moments, the parameters and the
% minimiser's vectors of n(n-1)/2 + n entries, the model's W and its
% gradient come to about 16 n^2 doubles, whatever the states take (they
% are the caller's, read in place).  Where the host does not tell its
% memory (MATLAB off Windows), the fit goes on.
if isstruct(X)
  if ~isfield(X, 'mean')
    return
  end
  n = numel(X.mean);
else
  n = size(X, 2);
end
need = 16 * 8 * n^2;
if need <= 2^30                % any machine that runs the host has this; asking costs milliseconds
  return
end
have = physicalMemory();
if need > have
  fit_fail('fitTooLarge', n, need / 2^30, have / 2^30);
end
end

function bytes = physicalMemory()
bytes = Inf;
try
  [~, system] = memory();
  bytes = system.PhysicalMemory.Total;
catch
end
end
