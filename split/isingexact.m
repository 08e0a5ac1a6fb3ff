function varargout = isingexact(varargin)
%ISINGEXACT Exact log Z and derivatives of a large Ising model by matrix products.
%
%   logZ = ISINGEXACT(W, b) returns the natural logarithm of the partition
%   function Z of the Ising model with couplings W and biases b, exact to
%   rounding, for n up to about 40 on one machine and beyond across
%   machines (see Slices).
%
%   [logZ, DW, Db] = ISINGEXACT(W, b) also returns the derivatives of logZ:
%   DW (n x n) with respect to W and Db (n x 1) with respect to b.
%
%   part = ISINGEXACT(W, b, 'Slice', [k m]) computes slice k of m of the
%   work (logZ and the derivatives) and returns it as a small struct;
%   ISINGEXACT_MERGE of all m parts gives [logZ, DW, Db].  Slices are
%   independent: run them in other processes or on other machines.
%
%   Inputs and outputs follow VORLANE: W is n x n real double (need not be
%   symmetric; its diagonal adds 1/2*sum(diag(W))), b any shape of n real
%   doubles, E(s) = 1/2*s'*W*s + b'*s over states s in {-1,+1}^n,
%   DW(j,k) = 1/2*E_p[s_j*s_k] (j ~= k; zero diagonal, exactly symmetric),
%   Db(j) = E_p[s_j].  The table of state probabilities is VORLANE's job.
%
%   Method
%     The spins fall into three groups A, B, C of about n/3.  The score
%     splits into terms of one group and of each pair of groups, so Z is a
%     sum over (a, c) of a product of 2^|A| x 2^|B| by 2^|B| x 2^|C|
%     matrices, computed by the BLAS the host uses (dgemm).  logZ takes one
%     product; the derivatives two more, with the middle group rotated.
%     Each factor is shifted by its row or column maxima in the log domain;
%     entries of a product that lost their range where they could matter
%     next to Z are summed again in the log domain, so strong couplings
%     (scales of 100, fields of 100) neither underflow nor overflow.
%
%   Accuracy
%     Within 1e-12*max(1,|logZ|) of the exact logZ and 1e-12 of every
%     entry of DW and Db on the tested models (coupling scales 0.01 to 100,
%     fields to +-100), but not the bits of VORLANE: the BLAS adds in its
%     own order.  With the reference BLAS the results agree within the same
%     tolerance, only slower.
%
%   Huge couplings and fields
%     Scores are kept in two parts, exact sums on a grid and the rest
%     beside them, which keeps every probability's exponent to 1e-10 far
%     beyond what VORLANE's order keeps (about 1e8): two spins tied by a
%     coupling of 1e16 beside fields of 0.1 still come out to rounding.
%     A model whose scores the two parts cannot keep to 1e-10 (a scale,
%     the sum of abs(W(j,k)), j ~= k, and of abs(b(j)), of roughly 1e17
%     at n = 3 down to 1e10 at n = 40, the less the more its entries
%     differ in size) is refused with outOfRange, which gives the model's
%     scale and the largest kept in its proportions.
%
%   NaN and infinite entries
%     A NaN, Inf or -Inf anywhere in W (its diagonal too) or b makes logZ
%     and every entry of DW and Db NaN, as VORLANE gives them (a state
%     then scores NaN or an infinity): whole, sliced (the part's logMass,
%     DW and Db) and merged alike.
%
%   Cost and memory (peak scratch besides the results)
%     2^n multiply-adds per product in the BLAS plus about 2^(2n/3)
%     exponentials.  The products run in slabs of rows of A; the
%     2^|B| x 2^|C| factor is held whole.  Peak scratch, logZ / with the
%     derivatives:
%       n = 30: 26 MiB            n = 40: 0.8 GiB / 1.2 GiB
%       n = 33: 100 MiB           n = 42: 2.2 GiB
%       n = 36: 0.4 GiB           n = 44: 4.2 GiB
%       n = 38: 0.6 GiB           n = 46: 8.2 GiB / 16 GiB
%     Each further spin doubles the time; doc/benchmarks-isingexact.md in
%     the sources gives measured times at n = 36 and n = 40, with the
%     machine and the BLAS they were measured with.
%
%   Threads and interrupts
%     The BLAS uses its own threads (OpenBLAS: OPENBLAS_NUM_THREADS); the
%     exponentials and sums use the CPUs the process may run on, at most
%     ISINGMEX_THREADS.  Results do not depend on our thread count.  Ctrl-C
%     stops a call between rows of its exponentials and sums, or after the
%     BLAS call under way (2^32 multiply-adds per CPU, at most 2^37).
%
%   Calls too large to wait for
%     Before any work, a call whose BLAS products would take over 30 s (at
%     the rate of a small product timed on the spot) warns once with its
%     predicted time and memory, under the identifier
%     isingmex:isingexact:slowCall: warning('off', id) silences it,
%     warning('error', id) ends the call there.  'Slice' parts the work
%     into calls of their own.  A call whose scratch is beyond the
%     machine's memory fails with tooLarge, naming what it needs.
%
%   Slices on a cluster
%     Slurm job array (one task per slice, then one merge), e.g.
%     sbatch --array=1-16 --wrap "octave-cli -q --eval slice_job" with
%     slice_job.m (W and b loaded from a file of the model) holding:
%       k = str2double(getenv('SLURM_ARRAY_TASK_ID'));   % --array=1-16
%       part = isingexact(W, b, 'Slice', [k 16]);
%       save(sprintf('part%02d.mat', k), 'part');
%     and, once all have finished:
%       parts = cell(1, 16);
%       for k = 1:16
%         s = load(sprintf('part%02d.mat', k));  parts{k} = s.part;
%       end
%       [logZ, DW, Db] = isingexact_merge(parts);
%     MATLAB parfor:
%       parts = cell(1, m);
%       parfor k = 1:m, parts{k} = isingexact(W, b, 'Slice', [k m]); end
%       [logZ, DW, Db] = isingexact_merge(parts);
%     Octave (parallel package):
%       parts = parcellfun(8, @(k) isingexact(W, b, 'Slice', [k 8]), ...
%                          num2cell(1:8), 'UniformOutput', false);
%
%   Errors (Octave prefixes "isingexact: "), each with the identifier
%   isingmex:isingexact:MNEMONIC (err.identifier after TRY ... CATCH err)
%     argumentCount   Usage: isingexact(W,b); or isingexact(W,b,'Slice',[k m]);
%                     (not two or four inputs)
%     resultCount     Usage: logZ = isingexact(W,b); ...  (two, or over three outputs)
%     wNotRealDouble  Matrix W must be a real double array
%     bNotRealDouble  Vector b must be a real double array
%     notSliceOption  The third argument must be the option name 'Slice'
%     badSlice        Slice must be [k m]: whole numbers with 1 <= k <= m
%     resultCount     A slice has one result: part = isingexact(W,b,'Slice',[k m]);
%     notSquare       Matrix W is not square
%     bNotMatchingW   Vector b is not the same dimension of W
%     outOfRange      W and b are too large to keep to rounding: their scale
%                     (the sum of abs(W(j,k)), j ~= k, and of abs(b(j))) is
%                     %.3g, and at this n isingexact keeps scales up to
%                     about %.3g
%     tooLarge        the call needs %.3g GiB of scratch, more than the %.3g
%                     GiB of memory of this machine
%     outOfMemory     Insufficient memory   (its scratch could not be had)
%     badThreadLimit  ISINGMEX_THREADS must be a positive integer (it caps the
%                     threads of a call)
%   W and b fail their class checks when integer, single, logical, char,
%   complex, sparse, a cell or a struct.  The one warning,
%   isingmex:isingexact:slowCall, is under "Calls too large to wait for".
%
%   Example
%     W = [0 1; 1 0];  b = [0; 0];
%     logZ = isingexact(W, b)             % log(4*cosh(1)) = 1.8201
%     [logZ, DW, Db] = isingexact(W, b)   % DW = [0 0.3808; 0.3808 0], Db = [0; 0]
%
%   See also ISINGEXACT_MERGE, VORLANE, QUESSIT, BRIMMOW, BUILD_PLUGINS.

% This file holds the help text.  The compiled plug-in of the same name in
% the same folder is called in its place; this body runs only when it is
% missing.
error('isingmex:missingPlugin', ...
      ['isingexact: the compiled plug-in isingexact.%s was not found beside %s.\n' ...
       'Build it with build_plugins (or install the isingmex package) and add its folder to the path.'], ...
      mexext(), mfilename('fullpath'));
end
