function varargout = isingpseudo(varargin)
%ISINGPSEUDO Pseudo-likelihood of states under an Ising model, its gradient and curvature.
%
%   [f, GW, gb] = ISINGPSEUDO(W, b, X) returns the negative mean log
%   pseudo-likelihood of the states X (M x n, one state a row) under the
%   Ising model with couplings W (n x n) and biases b (n elements),
%     f = -(1/M) sum_m sum_j log p(x_mj | the other spins of x_m)
%       = -(1/M) sum_m sum_j [x_mj h_mj - log(2 cosh h_mj)],  h = X W + b',
%   and its gradient: GW (n x n, symmetric, zero diagonal; GW(j,k) the
%   derivative with respect to the one parameter W(j,k) = W(k,j)) and gb
%   (n x 1).
%
%   [f, GW, gb] = ISINGPSEUDO(W, b, X, w) weighs row m by w(m) (M finite
%   nonnegative weights, not all 0, normalised to sum 1; [] for 1 each).
%
%   [f, GW, gb, D] = ISINGPSEUDO(W, b, X, w) also returns the curvature
%   weights D = w .* sech(h).^2 (M x n, single precision), from which
%   products of the Hessian at this model take two matrix products and no
%   pass of their own: with A = [double(X) ones(M, 1)] in the -1/+1 coding,
%   E = D .* (A * [V; vb(:)']) and G = A' * E give HW = G(1:n,:) + G(1:n,:)'
%   off the diagonal and Hb = sum(E)', within single precision.  D takes 4 M n
%   bytes.
%
%   [HW, Hb] = ISINGPSEUDO(W, b, X, w, V, vb) returns the product of the
%   Hessian of f with the direction (V, vb): V n x n (its symmetric part off
%   the diagonal counts), vb n elements.  HW is n x n (symmetric, zero
%   diagonal), Hb n x 1, in the layout of GW and gb.  With
%   E = w .* sech(h).^2 .* (X V + vb'), HW = X'E + E'X off the diagonal and
%   Hb = sum(E)'.
%
%   Inputs
%     W    real double n x n; only its symmetric part off the diagonal
%          counts ((W + W')/2 with a zero diagonal is used).
%     X    int8 or real double with entries -1 and +1, or logical or uint8
%          with entries 0 and 1 (0 meaning -1).  X is read as it is held:
%          no copy of it is made, so 10^6 states of 1000 spins as int8 take
%          their 1 GB and a few hundred MB of scratch.  Any other entry is
%          an error.
%
%   Method
%     One pass over blocks of rows: a block's states are read into
%     doubles, its local fields X W + b' are one product of the BLAS the
%     host uses (dgemm), the logarithms and residuals are computed while the
%     block is in the cache, and X' times the residuals is a second product
%     added into one of a fixed set of partial sums.  log(2 cosh h) is taken
%     as |h| + log(1 + exp(-2|h|)), which cannot overflow.
%
%   Threads and interrupts
%     The blocks run on every CPU the process may use, at most
%     ISINGMEX_THREADS of them; the blocks and their partial sums do not
%     depend on the thread count, so neither do the results' bits.  Ctrl-C
%     in Octave stops a call between blocks.  A call whose scratch exceeds
%     the machine's memory is refused before it starts, with the GiB it
%     needs.
%
%   Errors (Octave prefixes "isingpseudo: "), each with the identifier
%   isingmex:isingpseudo:MNEMONIC (err.identifier after TRY ... CATCH err)
%     badThreadLimit       ISINGMEX_THREADS must be a positive integer (it caps the threads of a call)
%     argumentCount        Usage: [f GW gb D] = isingpseudo(W,b,X); or isingpseudo(W,b,X,w); or
%                          [HW Hb] = isingpseudo(W,b,X,w,V,vb);  (not three, four or six inputs)
%     resultCount          Usage: [f GW gb D] = isingpseudo(W,b,X,w); ...  (too many outputs)
%     wNotRealDouble       Matrix W must be a real double array
%     bNotRealDouble       Vector b must be a real double array
%     notSquare            Matrix W is not square
%     bNotMatchingW        Vector b is not the same dimension of W
%     statesNotSpinMatrix  X must be an int8 or real double matrix of -1/+1 states, or a logical or
%                          uint8 matrix of 0/1 states
%     statesNotMatchingW   X must have n columns, one state of W's n spins per row
%     badWeights           w must be [] or M finite nonnegative weights, one per row of X, not all 0
%     badDirection         V must be a real double n x n matrix and vb a real double array of n elements
%     tooLarge             the call needs %.3g GiB of scratch, more than the %.3g GiB of memory of
%                          this machine
%     statesNotInCoding    X must hold -1 and +1 only (int8, double) or 0 and 1 only (logical, uint8)
%     outOfMemory          Insufficient memory
%
%   Example
%     W = [0 0.5; 0.5 0];  b = [0.2; -0.1];
%     X = isingsample(W, b, 1e4, 'Class', 'int8');
%     [f, GW, gb] = isingpseudo(W, b, X);     % GW, gb near 0: W, b fit X
%     [HW, Hb] = isingpseudo(W, b, X, [], [0 1; 1 0], [0; 0]);
%
%   See also FITISING, ISINGSAMPLE, VORLANE.

% This file holds the help text.  The compiled plug-in of the same name in
% the same folder is called in its place; this body runs only when it is
% missing.
error('isingmex:missingPlugin', ...
      ['isingpseudo: the compiled plug-in isingpseudo.%s was not found beside %s.\n' ...
       'Build it with build_plugins (or install the isingmex package) and add its folder to the path.'], ...
      mexext(), mfilename('fullpath'));
end
