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
%               cannot draw is never seen, and the estimate is biased.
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
%   ratio estimator.
%
%   Conventions
%     Spins are -1 or +1, the score of a state is E(s) = 1/2*s'*W*s + b'*s
%     and p(s) = exp(E(s))/Z, as in VORLANE.
%
%   Random numbers and seeding
%     The first call after the plug-in is loaded prints the line
%       Setting seed inside MEX
%     and seeds the C library's generator from the clock, in whole seconds:
%     two loads within the same second draw the same numbers.  Later calls
%     print nothing and continue the sequence.  CLEAR QUESSIT unloads the
%     plug-in, so the next call seeds again.  On Linux the generator is
%     shared by the whole process, BRIMMOW included.  Results are
%     therefore not reproducible from run to run; compare them within a
%     few standard errors.
%
%   Limits
%     Each sample costs about 2*n^2 operations and a call needs no memory
%     beyond its results.  When the weights leave the range of doubles
%     (strong couplings, a proposal far from the model, large n), the same
%     samples are weighed in the log domain instead and the estimates stay
%     finite; but then a few samples carry all the weight, and the
%     estimates are poor: prefer BRIMMOW there.
%
%   Errors (Octave prefixes "quessit: "), each with the identifier
%   isingmex:quessit:MNEMONIC (err.identifier after TRY ... CATCH err)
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
%     nsamplesNotACount  nsamples is NaN, infinite or beyond the 32-bit
%                        integer range: read as zero repetitions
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
