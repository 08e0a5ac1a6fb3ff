function B = fit_secant_corrected(B0, memory)
% The approximate curvature B0 corrected by BFGS updates from the pairs of
% memory (fit_secant_memory), in the compact form: the matrix that the
% updates with the pairs in their order give, B0 - U K^-1 U' with
% U = [B0 S, Y] and K = [S'B0S, L; L', -D] (L the strictly lower part of
% S'Y, D its diagonal).  Positive definite where B0 is and every s'y > 0.
% Near an optimum the approximate curvature changes little from step to
% step, and the pairs then learn what it misses.
S = memory.S;  Y = memory.Y;
if isempty(S)
  B = B0;
  return
end
BS = B0 * S;
SY = S' * Y;
L = tril(SY, -1);
K = [S' * BS, L; L', -diag(diag(SY))];
U = [BS, Y];
B = B0 - U * (K \ U');
B = (B + B') / 2;
end
