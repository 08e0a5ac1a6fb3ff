function c = fit_gibbs_seed(seed, step)
% The options that fix Gibbs step t's draws by the seed and t alone ({}
% without a seed): isingsample's seed mod(Seed * 1000003 + t, 2^53),
% computed exactly.  The product is a bijection of the seeds below 2^53
% (1000003 is odd), and adding t keeps every step of a fit apart.
if isempty(seed)
  c = {};
  return
end
multiplier = 1000003;   % below 2^26: every partial product below is exact
high = floor(seed / 2^27);  low = seed - high * 2^27;
mixed = addMod(mod(high * multiplier, 2^26) * 2^27, low * multiplier);
c = {'Seed', addMod(mixed, step)};
end

function s = addMod(a, b)
% a + b mod 2^53 for whole numbers below 2^53, exactly.
if a >= 2^53 - b
  s = a - (2^53 - b);
else
  s = a + b;
end
end
