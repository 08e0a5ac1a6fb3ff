function model = fit_both_codings(W, b, logZ)
% The same model over 0/1 states x = (s + 1)/2: E(s) = 1/2 s'Ws + b's
% equals 1/2 x'W01x + b01'x + c with W01 = 4W, b01 = 2b - 2W1 and
% c = 1/2 sum(W(:)) - sum(b), so logZ01 = logZ - c.
model.W = W;
model.b = b;
model.W01 = 4 * W;
model.b01 = 2 * b - 2 * sum(W, 2);
model.logZ01 = logZ - (sum(W(:)) / 2 - sum(b));
end
