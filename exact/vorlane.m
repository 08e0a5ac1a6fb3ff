function varargout = vorlane(varargin)
%VORLANE Exact log Z, state probabilities and derivatives of an Ising model.
%
%   logZ = VORLANE(W, b) returns the natural logarithm of the partition
%   function Z of the Ising model with couplings W and biases b, computed
%   exactly by visiting every one of the 2^n states.
%
%   [logZ, table] = VORLANE(W, b) also returns the probability of every
%   state, a 1 x 2^n row.
%
%   [logZ, DW, Db] = VORLANE(W, b) also returns the exact derivatives of
%   logZ: DW (n x n) with respect to W and Db (n x 1) with respect to b.
%
%   Inputs
%     W  n x n real double matrix of couplings, read in column-major order
%        (W(k,j) at position k + (j-1)*n).  It need not be symmetric: the
%        score only sees its symmetric part, and its diagonal adds the
%        constant 1/2*sum(diag(W)).
%     b  real double array of n biases, any shape (column, row, matrix),
%        read in storage order.
%
%   Outputs
%     logZ   1 x 1, log of the sum of exp(E(s)) over all states s.
%     table  1 x 2^n, table(k+1) = p(s) for the state that spells k in
%            binary with spin 1 as the most significant digit, -1 as 0 and
%            +1 as 1: table(1) is all -1, table(end) all +1.  Sums to 1 up
%            to rounding.
%     DW     n x n, DW(j,k) = dlogZ/dW(j,k) = 1/2*E_p[s_j*s_k] for j ~= k;
%            the diagonal is reported as 0.  DW is exactly symmetric.
%     Db     n x 1 column, Db(j) = dlogZ/db(j) = E_p[s_j], whatever the
%            shape of b.
%
%   Conventions
%     A state s is a vector of n spins, each -1 or +1.  Its score is
%     E(s) = 1/2*s'*W*s + b'*s and its probability p(s) = exp(E(s))/Z.
%     Called with no output, VORLANE still returns logZ (in ans).
%
%   Accuracy and special values
%     "Exact" means exact in a fixed floating-point order: each state's
%     score is summed in doubles and weighed against a bound of the scores,
%     so an entry of size c rounds every score by about 1e-16*c.  The
%     derivatives are then off by up to about 1e-16 times the largest
%     coupling or field: up to 1e-8 at 1e8, 5e-5 at 1e12, and no digit is
%     left at 1e16.  For couplings or fields beyond about 1e8 use ISINGEXACT,
%     which keeps the scores relative to a reference state.
%     A NaN or an infinite entry of W or b makes every result NaN (logZ,
%     table, DW and Db): no state has a weight then.
%
%   Reproducibility
%     The result is a fixed function of the bits of W and b: the same bits
%     on every run, on every machine built with these flags and for every
%     number of threads.  Nothing is random and nothing is kept between
%     calls.
%
%   Threads
%     A call uses every CPU the process may run on, at most the value of the
%     environment variable ISINGMEX_THREADS when it is set (a positive
%     integer, white space around it ignored); small models run on the
%     calling thread alone.  Every thread ends with the call.
%
%   Interrupting
%     In Octave, Ctrl-C ends a running call within milliseconds (measured:
%     0.03 s), frees what it took, assigns no output, and the next call
%     works.  MATLAB offers a MEX file no documented way to see Ctrl-C: there
%     a call runs to its end.
%
%   Limits
%     The cost is 2^n * n^2 operations, most of them shared between states;
%     each further spin doubles the time.  doc/benchmarks.md in the sources
%     gives measured times from n = 20 to 28, on every CPU and on one
%     thread, with the machine they were measured on.
%     The table holds 2^n doubles (8 MiB at n = 20, 8 GiB at n = 30) and
%     exists only for n <= 30.  Octave copies a result when the call
%     returns, so [logZ, table] needs twice the table at its peak (measured:
%     1.0 GiB more than Octave alone for the 512 MiB table of n = 26;
%     16 GiB at n = 30).  Beyond its results a call takes O(n^2) memory and
%     about 130 KiB per thread.
%     Models whose every state weight would underflow are handled: logZ
%     stays finite.  Such a call weighs every state a second time, shifted
%     by the largest energy, and takes about 3 times as long (2.4 times with
%     the derivatives; measured at n = 24 on one thread).
%
%   Errors (Octave prefixes "vorlane: "), each with the identifier
%   isingmex:vorlane:MNEMONIC (err.identifier after TRY ... CATCH err)
%     argumentCount   Usage: vorlane(W,b);     (not exactly two inputs)
%     resultCount     Usage: logZ = vorlane(W,b); ...  (over three outputs)
%     wNotRealDouble  Matrix W must be a real double array
%     bNotRealDouble  Vector b must be a real double array
%     notSquare       Matrix W is not square
%     bNotMatchingW   Vector b is not the same dimension of W
%     tableTooLarge   Too many spins for the table: n must be at most 30
%     badThreadLimit  ISINGMEX_THREADS must be a positive integer (it caps the threads of a call)
%     outOfMemory     Insufficient memory
%   W and b fail their class checks when integer, single, logical, char,
%   complex, sparse, a cell or a struct.
%
%   Example
%     W = [0 1; 1 0];  b = [0; 0];
%     logZ = vorlane(W, b)            % log(4*cosh(1)) = 1.8201
%     [logZ, table] = vorlane(W, b)   % [0.4404 0.0596 0.0596 0.4404]
%     [logZ, DW, Db] = vorlane(W, b)  % DW = [0 0.3808; 0.3808 0], Db = [0; 0]
%
%   See also ISINGEXACT, QUESSIT, BRIMMOW, BUILD_PLUGINS.

% This file holds the help text.  The compiled plug-in of the same name in
% the same folder is called in its place; this body runs only when it is
% missing.
error('isingmex:missingPlugin', ...
      ['vorlane: the compiled plug-in vorlane.%s was not found beside %s.\n' ...
       'Build it with build_plugins (or install the isingmex package) and add its folder to the path.'], ...
      mexext(), mfilename('fullpath'));
end
