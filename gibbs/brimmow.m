function varargout = brimmow(varargin)
%BRIMMOW Gibbs-sampling estimates of the derivatives of log Z (Ising model).
%
%   [DW, Db] = BRIMMOW(W, b, nsamples, P1, nsweeps) estimates the
%   derivatives of logZ of the Ising model with couplings W and biases b,
%   the same quantities that [logZ, DW, Db] = VORLANE(W, b) gives exactly,
%   by Gibbs sampling: it runs nsamples independent chains, each started
%   from a draw in which spin j is +1 with probability P1(j), advanced by
%   nsweeps sweeps over the spins, and counted once by its final state.
%   A sweep redraws spin k = 1..n in turn, +1 with probability
%   (1 + tanh(h_k))/2, h_k = b(k) + sum_l W(l,k)*s_l the field of the
%   current spins.  This is the only call form: exactly five inputs and two
%   outputs.
%
%   Inputs
%     W         n x n real double matrix of couplings, column-major.  The
%               sweep is a true Gibbs sampler of p(s) when W is symmetric
%               with a zero diagonal; spin k takes its field from column k,
%               diagonal included.  For any other W the chains sample
%               something else, and the call warns once, with the
%               identifier isingmex:brimmow:wNotSymmetric (silence it with
%               warning('off', 'isingmex:brimmow:wNotSymmetric')).
%     b         real double array of n biases, any shape.
%     nsamples  number of chains; its first element is read and truncated
%               toward zero (3.7 runs 3).  Below 1 no chain runs: the
%               results are NaN (0/0), or -0 for nsamples from -1 down to
%               -2^31.  NaN, +-Inf and values whose truncation does not fit
%               a 32-bit integer (2^31 and up, -2^31 - 1 and below) are read
%               as 0, so the results are NaN (-Inf too), and the call warns
%               so, with the identifier isingmex:brimmow:nsamplesNotACount.
%     P1        real double array of n probabilities, any shape: P1(j) is
%               the probability that spin j starts a chain at +1.  An entry
%               of 0 or below, or NaN, starts the spin at -1, one of 1 or
%               above at +1.
%     nsweeps   sweeps per chain, truncated toward zero; below 1 every
%               chain ends where it started, so the results are means over
%               draws from P1 alone.  NaN, +-Inf and values out of the
%               32-bit range are read as 0, with the warning
%               isingmex:brimmow:nsweepsNotACount.
%
%   Outputs
%     DW  n x n, the mean over the chains' final states of 1/2*s_j*s_k, an
%         estimate of dlogZ/dW(j,k) = 1/2*E_p[s_j*s_k]; the diagonal is
%         reported as 0 and DW is exactly symmetric.
%     Db  n x 1 column, the mean of s_j, an estimate of dlogZ/db(j) =
%         E_p[s_j], whatever the shapes of b and P1.
%
%   Two errors make up the estimate's error: the chains' distance from the
%   model after nsweeps sweeps (a bias that shrinks as nsweeps grows, fast
%   for weak couplings, slowly for strong ones) and the sampling noise of
%   nsamples chains (falling like 1/sqrt(nsamples)).  Every element is an
%   integer count divided once by 2*nsamples (DW) or nsamples (Db).
%
%   Conventions
%     Spins are -1 or +1, the score of a state is E(s) = 1/2*s'*W*s + b'*s
%     and p(s) = exp(E(s))/Z, as in VORLANE.  A NaN or an infinite entry of
%     W or b makes every result NaN, as in VORLANE: no chain runs (and W is
%     not warned of).
%
%   Random numbers, seeding and threads
%     The plug-in has a generator of its own (Philox4x32-10), with one
%     stream for each chain of each call.  The first call after the plug-in
%     is loaded prints the line
%       Setting seed inside MEX
%     once it has taken its seed: from the environment variable
%     ISINGMEX_SEED when it is set (a decimal unsigned 64-bit integer, white
%     space before and after it ignored; any other value is the error
%     badSeed, and the line waits for a call that takes a seed), otherwise
%     from a high-resolution clock and the loaded module, so that every load
%     draws differently.  To reproduce a run:
%       setenv('ISINGMEX_SEED', '42'); clear quessit brimmow
%     and the calls that follow give the same bits in any process on any
%     machine (Linux, Windows or macOS: the samplers compute exp, log and
%     tanh with functions of their own, not the C library's).  The seed
%     is read once per load: CLEAR BRIMMOW after changing it.
%     A large call runs on the CPUs the process may use, at most
%     ISINGMEX_THREADS of them when that variable is set (a positive
%     integer, white space around it ignored); the results are the same bits for any number of threads.
%     Ctrl-C stops a running call.
%
%   Limits
%     A call costs about nsamples*(nsweeps + 1)*n^2 operations and needs
%     O(n) memory a thread beyond its results.
%
%   Errors (Octave prefixes "brimmow: "), each with the identifier
%   isingmex:brimmow:MNEMONIC (err.identifier after TRY ... CATCH err)
%     badSeed          ISINGMEX_SEED must be a decimal unsigned 64-bit
%                      integer (the samplers' seed)
%     badThreadLimit   ISINGMEX_THREADS must be a positive integer (it
%                      caps the threads of a call)
%     argumentCount    Five input arguments expected
%     resultCount      Two output argument expected
%     wNotRealDouble   Matrix W must be a real double array
%     bNotRealDouble   Vector b must be a real double array
%     nsamplesNotReal  nsamples must be a real number
%     p1NotRealDouble  Vector P1 must be a real double array
%     nsweepsNotReal   nsweeps must be a real number
%     notSquare        Matrix W is not square
%     bNotMatchingW    Vector b is not the same dimension of W
%     outOfMemory      Insufficient memory
%     p1NotMatchingW   Vector P1 is not the same dimension of W
%   The class checks fail for integer, single, logical, char, complex,
%   sparse, cell or struct arguments.
%
%   Warnings, under isingmex:NAME:MNEMONIC as well; the results are kept,
%   and warning('off', ID) silences the warning of identifier ID
%     wNotSymmetric      W is not symmetric with a zero diagonal: the chains
%                        do not sample p(s); spin k takes its field from
%                        column k of W, its diagonal entry included
%     nsamplesNotACount  nsamples is NaN, infinite or beyond the 32-bit
%                        integer range: read as zero repetitions
%     nsweepsNotACount   nsweeps is NaN, infinite or beyond the 32-bit
%                        integer range: read as zero repetitions
%
%   Example
%     W = [0 1; 1 0];  b = [0; 0];
%     [DW, Db] = brimmow(W, b, 1e4, [0.5 0.5], 10)   % DW(1,2) near 0.3808
%     [~, DWexact, Dbexact] = vorlane(W, b)          % DWexact(1,2) = tanh(1)/2
%
%   See also VORLANE, QUESSIT, BUILD_PLUGINS.

% This file holds the help text.  The compiled plug-in of the same name in
% the same folder is called in its place; this body runs only when it is
% missing.
error('isingmex:missingPlugin', ...
      ['brimmow: the compiled plug-in brimmow.%s was not found beside %s.\n' ...
       'Build it with build_plugins (or install the isingmex package) and add its folder to the path.'], ...
      mexext(), mfilename('fullpath'));
end
