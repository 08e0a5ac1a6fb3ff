function varargout = isingsample(varargin)
%ISINGSAMPLE States drawn from an Ising model, exactly or by Gibbs chains.
%
%   S = ISINGSAMPLE(W, b, nsamples) draws nsamples states of the Ising
%   model with couplings W and biases b: S is nsamples x n, each row a
%   state, entries -1 and +1.
%
%   S = ISINGSAMPLE(W, b, nsamples, Name, Value, ...) takes the options
%   below; their names may be written in any case.
%
%   Inputs
%     W         n x n real double matrix of couplings.  Only its symmetric
%               part counts and its diagonal adds a constant, as in VORLANE:
%               p(s) = exp(1/2*s'*W*s + b'*s)/Z.  A NaN or infinite entry
%               anywhere in W, its diagonal included, or in b leaves p(s)
%               undefined: where VORLANE answers NaN, states cannot, and
%               the call fails (notFinite below), whatever nsamples.
%     b         real double array of n biases, any shape.
%     nsamples  number of states, a whole number from 0 to 2^31 - 1; [] when
%               'Start' gives them.
%
%   Options
%     'Method'  'exact': independent draws from p(s) itself, through the
%               probabilities of all 2^n states in VORLANE's table order;
%               n must be at most 24 (the table and its search take 12 bytes
%               a state: 192 MiB at n = 24).  'gibbs': Gibbs chains.  'auto'
%               (the default): 'exact' when n <= 24 and none of the chains'
%               options 'Start', 'Sweeps' and 'P1' is given, 'gibbs'
%               otherwise.
%     'Sweeps'  sweeps of each Gibbs chain, a whole number (default 100).
%               A sweep redraws spin k = 1..n in turn, +1 exactly when
%               u < (1 + tanh(h_k))/2, h_k = b(k) + sum_l A(l,k)*s_l, with
%               BRIMMOW's rule and kernels, A the symmetric part of W with a
%               zero diagonal: so Gibbs and exact draws come from one p(s).
%               Chains forget their start slowly when couplings are strong:
%               check that more sweeps change nothing you measure.
%     'Start'   nsamples x n real double or int8 matrix of -1 and +1, the
%               states the chains start from (nsamples may then be []): the
%               result continues those chains, so a fit can keep its chains
%               from one step to the next.  With 'Sweeps', 0 the result is
%               'Start' itself.  Gibbs only.
%     'P1'      real double array of n probabilities (from 0 to 1): without
%               'Start', spin j starts a chain at +1 with probability P1(j)
%               (default 1/2).
%     'Seed'    a whole number from 0 to 2^53: the call's random streams
%               then depend on it alone (and on 'Start' and 'Sweeps'), not on
%               the plug-in's seed or its count of calls, so a step of a fit
%               can be reproduced.  Such a call leaves that count alone.
%     'Class'   'double' (the default) or 'int8', an eighth of the memory.
%
%   Random numbers, seeding and threads
%     The plug-in has a generator of its own (Philox4x32-10), one stream
%     for each state or chain of a call: an exact draw takes the first two
%     draws of its stream (53 bits of u), a chain takes n for its start and
%     n for every sweep.  The first call after the plug-in is loaded prints
%       Setting seed inside MEX
%     and takes the seed from ISINGMEX_SEED when that is set (a decimal
%     unsigned 64-bit integer), otherwise from a high-resolution clock;
%     each call without 'Seed' then takes the next call number.  A large
%     call runs on the CPUs the process may use, at most ISINGMEX_THREADS
%     of them when that variable is set; the results are the same bits for
%     any number of threads and on every processor.  Ctrl-C stops a
%     running call.
%
%   Limits
%     Gibbs: about nsamples*(Sweeps + 1)*n^2 operations, O(n^2) memory
%     beyond the result.  Exact: an enumeration of 2^n states, 12*2^n
%     bytes, then a few operations a state drawn.  The result takes
%     8*nsamples*n bytes (int8: nsamples*n).
%
%   Errors (Octave prefixes "isingsample: "), each with the identifier
%   isingmex:isingsample:MNEMONIC, in the order of the checks
%     badSeed          ISINGMEX_SEED must be a decimal unsigned 64-bit
%                      integer (the samplers' seed)
%     badThreadLimit   ISINGMEX_THREADS must be a positive integer (it
%                      caps the threads of a call)
%     argumentCount    Usage: S = isingsample(W,b,nsamples); or S = isingsample(W,b,nsamples,Name,Value,...);
%     resultCount      isingsample has one result: S = isingsample(W,b,nsamples,...);
%     wNotRealDouble   Matrix W must be a real double array
%     bNotRealDouble   Vector b must be a real double array
%     nsamplesNotWhole nsamples must be a whole number from 0 to 2^31 - 1,
%                      or [] with 'Start'
%   then each option in the order given:
%     unknownOption    Unknown option: the options are 'Method', 'Sweeps',
%                      'Start', 'P1', 'Seed' and 'Class'
%     badMethod        Method must be 'exact', 'gibbs' or 'auto'
%     badSweeps        Sweeps must be a whole number from 0 to 2^31 - 1
%     startNotSpinMatrix Start must be a real double or int8 matrix
%     p1NotRealDouble  Vector P1 must be a real double array
%     badSeedOption    Seed must be a whole number from 0 to 2^53
%     badClass         Class must be 'double' or 'int8'
%   then
%     notSquare        Matrix W is not square
%     bNotMatchingW    Vector b is not the same dimension of W
%     nsamplesNotWhole (as above: [] without 'Start')
%     startNotMatchingW Start must have n columns, one state of W's n spins
%                      per row
%     startNotMatchingNsamples Start must have nsamples rows (at most
%                      2^31 - 1)
%     startNotSpins    Start must hold -1 and +1 only
%     p1NotMatchingW   Vector P1 is not the same dimension of W
%     p1NotProbabilities P1 must hold probabilities from 0 to 1
%     exactWithStart   Method 'exact' draws independent states: it takes no
%                      'Start'
%     exactTooLarge    Method 'exact' enumerates all 2^n states: n must be
%                      at most 24
%     outOfMemory      Insufficient memory
%     notFinite        A NaN or infinite entry of W or b describes no
%                      distribution to draw states from
%     tableOverflow    The scores of this model are too large for exact
%                      draws: summed in doubles they round by more than
%                      1e-6 or overflow, so its table holds no true
%                      probabilities; 'Method', 'gibbs' draws its states
%                      (exact draws, 'auto' included, need the scale, half
%                      the sum of abs(W(:)) and the sum of abs(b), below
%                      2^53*1e-6/(n^2 + n + 2): 6.4e8 at n = 3, 1.5e7 at
%                      n = 24)
%   The class checks fail for integer, single, logical, char, complex,
%   sparse, cell or struct arguments.
%
%   Example
%     W = [0 1; 1 0];  b = [0.3; -0.2];
%     S = isingsample(W, b, 1e5);                  % exact draws
%     mean(S)'                                     % near Db of VORLANE
%     S = isingsample(W, b, [], 'Start', S, 'Sweeps', 5, 'Seed', 7);
%     [~, ~, Db] = vorlane(W, b)
%
%   See also VORLANE, BRIMMOW, QUESSIT, BUILD_PLUGINS.

% This file holds the help text.  The compiled plug-in of the same name in
% the same folder is called in its place; this body runs only when it is
% missing.
error('isingmex:missingPlugin', ...
      ['isingsample: the compiled plug-in isingsample.%s was not found beside %s.\n' ...
       'Build it with build_plugins (or install the isingmex package) and add its folder to the path.'], ...
      mexext(), mfilename('fullpath'));
end
