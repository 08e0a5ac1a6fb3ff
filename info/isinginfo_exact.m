function varargout = isinginfo_exact(varargin)
%ISINGINFO_EXACT Exact statistics of an Ising model from all 2^n states.
%
%   info = ISINGINFO_EXACT(W, b)
%   info = ISINGINFO_EXACT(W, b, temperatures, triplets, fisher)
%
%   The exact method of ISINGINFO, which is the function to call: it takes
%   names and values, data and the sampled method.  This plug-in visits
%   every state once (n <= 36) and returns a struct with
%     logZ, entropy (nats), entropyBits, meanScore  at T = 1
%     heatCapacity  1 x numel(temperatures), Var(E/T) of the model W/T,
%                   b/T (temperatures empty or absent: T = 1)
%     temperatures  the temperatures of heatCapacity
%     synchrony     (n+1) x 1, synchrony(K+1) = P(exactly K spins are +1)
%     triplets      C(n,3) x 1, <s_i s_j s_k> for i < j < k in the order
%                   of the rows of nchoosek(1:n, 3) (triplets true; else [])
%     fisher        P x P, P = n(n+1)/2 (fisher true; else []): the
%                   covariance of the parameters' statistics, W_jk for j < k
%                   in the column-major order of the upper triangle (1,2),
%                   (1,3), (2,3), (1,4), ..., then b_1..b_n
%   The model, its conventions and the check of W and b are those of
%   VORLANE; temperatures must be positive and finite, triplets and fisher
%   true or false.  Every sum is relative to the largest score met, so no
%   weight overflows.  The same bits for every thread count; Ctrl-C stops a
%   call in Octave.
%
%   Errors (Octave prefixes "isinginfo_exact: "), each with the identifier
%   isingmex:isinginfo_exact:MNEMONIC
%     argumentCount   Usage: info = isinginfo_exact(W,b); or info = isinginfo_exact(W,b,temperatures,triplets,fisher);
%     resultCount     isinginfo_exact has one result: info = isinginfo_exact(W,b,...);
%     wNotRealDouble  Matrix W must be a real double array
%     bNotRealDouble  Vector b must be a real double array
%     badTemperatures Temperatures must be a real double array of positive finite numbers
%     badFlag         triplets and fisher must each be true or false
%     notSquare       Matrix W is not square
%     bNotMatchingW   Vector b is not the same dimension of W
%     tooManySpins    isinginfo_exact visits all 2^n states: n must be at most 36
%     badThreadLimit  ISINGMEX_THREADS must be a positive integer (it caps the threads of a call)
%     outOfMemory     Insufficient memory
%
%   Example
%     W = [0 1; 1 0];  b = [0; 0];
%     info = isinginfo_exact(W, b);
%     info.synchrony'                 % [0.4404 0.1192 0.4404]
%
%   See also ISINGINFO, VORLANE, ISINGEXACT.

% This file holds the help text.  The compiled plug-in of the same name in
% the same folder is called in its place; this body runs only when it is
% missing.
error('isingmex:missingPlugin', ...
      ['isinginfo_exact: the compiled plug-in isinginfo_exact.%s was not found beside %s.\n' ...
       'Build it with build_plugins (or install the isingmex package) and add its folder to the path.'], ...
      mexext(), mfilename('fullpath'));
end
