function [derivatives, name] = fit_exact_plugin(n)
% The exact plug-in for n spins: isingexact's products beat vorlane's
% enumeration from n = 8 on (measured: doc/benchmarks-fitising.md);
% vorlane below, and wherever isingexact is not built (no BLAS).
if n >= 8 && exist('isingexact', 'file') == 3
  name = 'isingexact';
else
  name = 'vorlane';
end
plugin = str2func(name);
derivatives = @exactCall;
  function [logZ, DW, Db] = exactCall(W, b)
    try
      if nargout > 1
        [logZ, DW, Db] = plugin(W, b);
      else
        logZ = plugin(W, b);
      end
    catch err
      if strcmp(err.identifier, ['isingmex:' name ':outOfMemory'])
        fit_fail('exactOutOfMemory', n, exactScratchGiB(n));
      end
      rethrow(err);
    end
  end
end

function gib = exactScratchGiB(n)
% isingexact's peak scratch with the derivatives grows about 3-fold every
% 4 spins, from 1.2 GiB at n = 40 (its help lists the figures).
gib = 1.2 * 3^((n - 40) / 4);
end
