function varargout = quessit(varargin)
%QUESSIT Importance-sampling estimates of the derivatives of log Z (Ising model).
%
%   [DW, Db] = QUESSIT(W, b, nsamples, P1) estimates the derivatives of
%   logZ of the Ising model with couplings W and biases b, the same
%   quantities that [logZ, DW, Db] = VORLANE(W, b) gives exactly, by
%   self-normalised importance sampling: nsamples states are drawn from a
%   proposal in which spin j is +1 with probability P1(j), independently
%   of the other spins, and each state s is weighed by exp(E(s) - M)/q(s),
%   q(s) its probability under the proposal, M a bound on the scores.
%   This is the only call form: exactly four inputs and two outputs.
%
%   Inputs
%     W         n x n real double matrix of couplings, column-major.
%     b         real double array of n biases, any shape.
%     nsamples  number of samples; its first element is read and truncated
%               toward zero (3.7 draws 3).  Below 1 nothing is drawn and
%               every result is NaN (0/0).  NaN, +-Inf and values whose
%               truncation does not fit a 32-bit integer (2^31 and up,
%               -2^31 - 1 and below) are read as 0 too, and the call warns
%               so, with the identifier isingmex:quessit:nsamplesNotACount.
%     P1        real double array of n proposal probabilities, any shape;
%               P1(j) is the probability that spin j is +1.  Keep every
%               P1(j) strictly between 0 and 1: a state the proposal
%               cannot draw is never seen, and the estimate is biased.  An
%               entry that is NaN or outside [0, 1] draws its spin as +1
%               (P1(j) >= 1) or -1 (P1(j) <= 0, NaN) every time, so the
%               estimates are the model's derivatives given those spins
%               (NaN throughout where P1(j) is NaN or infinite, a factor
%               of q no weight survives), and the call warns so,
%               with the identifier isingmex:quessit:p1OutOfRange.
%
%   Outputs
%     DW  n x n, DW(j,k) = sum_s w*1/2*s_j*s_k / sum_s w over the samples,
%         an estimate of dlogZ/dW(j,k) = 1/2*E_p[s_j*s_k]; the diagonal is
%         reported as 0 and DW is exactly symmetric.
%     Db  n x 1 column, Db(j) = sum_s w*s_j / sum_s w, an estimate of
%         dlogZ/db(j) = E_p[s_j], whatever the shapes of b and P1.
%
%   The estimates are consistent: their error falls like 1/sqrt(nsamples)
%   once nsamples is large, faster the closer the proposal is to the model
%   (for a weakly coupled model, P1 = (1 + Db)/2 from a first estimate is a
%   good choice).  For a finite nsamples they carry the small bias of a
%   ratio estimator.  How many samples an estimate really rests on is the
%   effective sample size (sum w)^2/sum w^2 of the weights; when it is below
%   max(10, nsamples/100) the call warns (isingmex:quessit:fewEffectiveSamples,
%   with the figure): the estimates are then unreliable and vary from call
%   to call far beyond their apparent precision.
%
%   Conventions
%     Spins are -1 or +1, the score of a state is E(s) = 1/2*s'*W*s + b'*s
%     and p(s) = exp(E(s))/Z, as in VORLANE.  A NaN or an infinite entry of
%     W or b makes every result NaN, as in VORLANE: no sample is drawn.
%
%   Random numbers, seeding and threads
%     The plug-in has a generator of its own (Philox4x32-10), with one
%     stream for each sample of each call.  The first call after the plug-in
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
%     is read once per load: CLEAR QUESSIT after changing it.
%     A large call runs on the CPUs the process may use, at most
%     ISINGMEX_THREADS of them when that variable is set (a positive
%     integer, white space around it ignored); the results are the same bits for any number of threads.
%     Ctrl-C stops a running call.
%
%   Limits
%     Each sample costs about 2*n^2 operations.  Beyond its results a call
%     needs n 32-bit integers of spins, and on the fast kernels a chunk of
%     samples (at most about 1.3 MiB per thread of the call and 8192
%     samples up to n = 8192; 16 samples, 160*n bytes, beyond) and
%     24*n + 16 doubles per thread.  When the
%     weights leave the range of doubles (strong couplings, a proposal far
%     from the model, large n), the same samples are weighed in the log
%     domain as well, in n^2 + n + 1 more doubles (7.6 MiB at n = 1000),
%     and the estimates stay finite; but then a few samples carry all the
%     weight, and the estimates are poor (the call warns of it): prefer
%     BRIMMOW there.
%
%   Errors (Octave prefixes "quessit: "), each with the identifier
%   isingmex:quessit:MNEMONIC (err.identifier after TRY ... CATCH err)
%     badSeed          ISINGMEX_SEED must be a decimal unsigned 64-bit
%                      integer (the samplers' seed)
%     badThreadLimit   ISINGMEX_THREADS must be a positive integer (it
%                      caps the threads of a call)
%     argumentCount    Four input arguments expected
%     resultCount      Two output argument expected
%     wNotRealDouble   Matrix W must be a real double array
%     bNotRealDouble   Vector b must be a real double array
%     nsamplesNotReal  nsamples must be a real number
%     p1NotRealDouble  Vector P1 must be a real double array
%     notSquare        Matrix W is not square
%     bNotMatchingW    Vector b is not the same dimension of W
%     outOfMemory      Insufficient memory
%     p1NotMatchingW   Vector P1 is not the same dimension of W
%   The class checks fail for integer, single, logical, char, complex,
%   sparse, cell or struct arguments.
%
%   Warnings, under isingmex:NAME:MNEMONIC as well; the results are kept,
%   and warning('off', ID) silences the warning of identifier ID
%     nsamplesNotACount    nsamples is NaN, infinite or beyond the 32-bit
%                          integer range: read as zero repetitions
%     p1OutOfRange         P1 has an entry outside [0, 1] or NaN: a spin
%                          of P1 >= 1 is always drawn as +1 and one of
%                          P1 <= 0 or NaN as -1, so the estimates are those
%                          of the model with these spins held fixed (every
%                          result is NaN where P1 is NaN or infinite)
%     fewEffectiveSamples  the weights make %.3g effective samples of %d:
%                          the estimates are unreliable; use a proposal P1
%                          closer to the model, or brimmow
%
%   Example
%     W = [0 1; 1 0];  b = [0; 0];
%     [DW, Db] = quessit(W, b, 1e5, [0.5 0.5])   % DW(1,2) near 0.3808
%     [~, DWexact, Dbexact] = vorlane(W, b)      % DWexact(1,2) = tanh(1)/2
%
%   See also VORLANE, BRIMMOW, BUILD_PLUGINS.

% This file holds the help text.  The compiled plug-in of the same name in
% the same folder is called in its place; this body runs only when it is
% missing.
error('isingmex:missingPlugin', ...
      ['quessit: the compiled plug-in quessit.%s was not found beside %s.\n' ...
       'Build it with build_plugins (or install the isingmex package) and add its folder to the path.'], ...
      mexext(), mfilename('fullpath'));
end
