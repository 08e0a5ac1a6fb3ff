% isingmex: exact and sampled derivatives of log Z for Ising models.
%
% Ising models of n spins, each -1 or +1: couplings W (n x n), biases b
% (n elements), score E(s) = 1/2*s'*W*s + b'*s, p(s) = exp(E(s))/Z.
%
% Plug-ins
%   vorlane - Exact log partition function, state table or derivatives (n up to about 30).
%   quessit - Importance-sampling estimates of the derivatives of log Z.
%   brimmow - Gibbs-sampling estimates of the derivatives of log Z.
%   isingexact - Exact log Z and derivatives by matrix products (n up to about 40; more across machines).
%   isingexact_merge - Merge the slices of an isingexact computation.
%   isingsample - States drawn from an Ising model, exactly or by Gibbs chains.
%   isingpseudo - Pseudo-likelihood of states under an Ising model, its gradient and curvature.
%
% Fitting
%   fitising - Fit an Ising model to binary data by maximum likelihood.
%
% Building
%   build_plugins (in the source tree) compiles the plug-ins into a folder
%   with these help files; the Octave package isingmex installs them with
%   pkg install.
