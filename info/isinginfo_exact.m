function varargout = isinginfo_exact(varargin)
%ISINGINFO_EXACT Exact statistics of an Ising model, to n = 40.
%
%   info = ISINGINFO_EXACT(W, b)
%   info = ISINGINFO_EXACT(W, b, temperatures, triplets, fisher)
%
%   The exact method of ISINGINFO, which is the function to call: it takes
%   names and values, data and the sampled method.  With triplets or fisher
%   this plug-in visits every state once (n <= 36); without them, from
%   n = 22 on, it sums the states through the three-way split's matrix
%   products in the BLAS, as ISINGEXACT does (n <= 40: 7 products of 2^n
%   multiply-adds, 6 more for each temperature other than 1; at n = 36
%   about twice the time of [logZ, DW, Db] = isingexact(W, b)).  It returns
%   a struct with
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
%   true or false.  The enumeration keeps every sum relative to the largest
%   score met, so no weight overflows; the products keep the scores
%   relative to a reference state and in the log domain where they lose
%   range, and take the models ISINGEXACT takes: one beyond them (at its
%   coldest temperature) is refused with isingmex:isinginfo_exact:outOfRange,
%   and a call whose scratch is beyond the machine's memory with tooLarge.
%   Either way the results are exact to rounding, with the same bits for
%   every thread count; Ctrl-C stops a call in Octave.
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
%     tooManySpins    isinginfo_exact takes n up to 40, and up to 36 with triplets or fisher (which visit all 2^n states)
%     badThreadLimit  ISINGMEX_THREADS must be a positive integer (it caps the threads of a call)
%     outOfRange      W and b are too large to keep to rounding: their scale
%                     (the sum of abs(W(j,k)), j ~= k, and of abs(b(j))) is
%                     %.3g, and at this n isingexact keeps scales up to
%                     about %.3g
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
