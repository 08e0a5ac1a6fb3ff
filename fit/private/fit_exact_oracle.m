function [oracle, about] = fit_exact_oracle(n)
% The exact moment oracle for n spins, [logZ, DW, Db] = oracle(W, b) (or
% logZ = oracle(W, b)), and what a caller plans with, about:
%   name     the plug-in it calls
%   spins    [fewest most] spins it is chosen for
%   seconds  the estimated seconds of one call with the derivatives at n
%   split    the option that parts a call into slices run anywhere ('' if
%            none)
% isingexact's products beat vorlane's enumeration from n = 8 on (measured:
% doc/benchmarks-fitising.md); vorlane below, and wherever isingexact is
% not built (no BLAS).
table = {
  'isingexact', [8 40], @productSeconds,     'Slice'
  'vorlane',    [1 40], @enumerationSeconds, ''
};
for i = 1:size(table, 1)
  [name, spins, seconds, split] = table{i, :};
  if n >= spins(1) && n <= spins(2) && exist(name, 'file') == 3
    break
  end
end
about = struct('name', name, 'spins', spins, 'seconds', seconds(n), 'split', split);
plugin = str2func(name);
oracle = @exactCall;
  function [logZ, DW, Db] = exactCall(W, b)
    try
      if nargout > 1
        [logZ, DW, Db] = plugin(W, b);
      else
        logZ = plugin(W, b);
      end
    catch err
      if strcmp(err.identifier, ['isingmex:' name ':outOfMemory'])
        % isingexact's peak scratch with the derivatives grows about 3-fold
        % every 4 spins, from 1.2 GiB at n = 40 (its help lists the figures).
        fit_fail('exactOutOfMemory', n, 1.2 * 3^((n - 40) / 4));
      end
      rethrow(err);
    end
  end
end

function seconds = productSeconds(n)
% isingexact's three products of 2^n multiply-adds, at the rate of a
% product timed here once (or at a billion a second, a rate slower than
% any BLAS's, where that bound is below a tenth of a second).
seconds = 6 * 2^n / 1e9;
if seconds > 0.1
  seconds = 6 * 2^n / measuredRate(@product, 2 * 1024^3);
end
end

function seconds = enumerationSeconds(n)
% vorlane's 2^n states of n^2 operations each, at the rate of a call at
% n = 20 timed here once (or a billion a second, as above).
seconds = 2^n * n^2 / 1e9;
if seconds > 0.1
  seconds = 2^n * n^2 / measuredRate(@enumeration, 2^20 * 400);
end
end

function product()
A = ones(1024) / 1024;
A = A * A; %#ok<NASGU>
end

function enumeration()
[~, ~, ~] = vorlane(zeros(20), ones(20, 1) / 10);
end

function rate = measuredRate(work, operations)
% Operations a second of work, the best of three runs; measured once for
% the session per kind of work.
persistent rates
key = func2str(work);
if isempty(rates)
  rates = struct('key', {}, 'rate', {});
end
found = find(strcmp({rates.key}, key), 1);
if isempty(found)
  best = Inf;
  for trial = 1:3
    started = tic();
    work();
    best = min(best, toc(started));
  end
  rates(end + 1) = struct('key', key, 'rate', operations / best);
  found = numel(rates);
end
rate = rates(found).rate;
end
