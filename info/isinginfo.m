function info = isinginfo(W, b, varargin)
%ISINGINFO What an Ising model says: entropy, heat capacity, synchrony, and more.
%
%   info = ISINGINFO(W, b) returns the statistics below of the Ising model
%   with couplings W and biases b (the model and conventions of VORLANE:
%   p(s) = exp(E(s))/Z, E(s) = 1/2*s'*W*s + b'*s, s in {-1,+1}^n).
%
%   info = ISINGINFO(W, b, Name, Value, ...) takes the options below (names
%   in any case).
%
%   Always
%     logZ          log Z
%     entropy       -sum p log p, in nats (entropyBits: in bits)
%     meanScore     the mean of E(s) under p
%     heatCapacity  1 x numel(Temperatures): C(T) = Var(E/T) under the model
%                   W/T, b/T (T = 1 by default); temperatures says which
%     synchrony     (n+1) x 1: synchrony(K+1) = P(exactly K spins are +1)
%     method        'exact', 'exact+gibbs' or 'gibbs', as run
%
%   Options
%     'Temperatures'  positive finite numbers (default 1)
%     'Triplets'      true: triplets, C(n,3) x 1, <s_i s_j s_k> for i < j < k
%                     in the order of the rows of nchoosek(1:n, 3)
%     'Fisher'        true: fisher, P x P with P = n(n+1)/2, the Fisher
%                     matrix of the parameters, the covariance of their
%                     statistics: W_jk for j < k in the column-major order
%                     of the upper triangle, (1,2), (1,3), (2,3), (1,4), ...
%                     (s_j*s_k), then b_1..b_n (s_j); fitising's order
%     'Data'          M x n states the model was fitted to (all -1/+1 or all
%                     0/1): adds independentEntropy S1, dataEntropy SN
%                     (plug-in) and dataEntropyMillerMadow, multiInformation
%                     S1 - SN, pairwiseFraction (S1 - S2)/(S1 - SN) with S2
%                     the model's entropy (both from the plug-in SN), and
%                     dataSynchrony beside synchrony (see ISINGINFO_DATA)
%     'Method'        'exact': every statistic exact, n <= 40 (by
%                     ISINGINFO_EXACT).  With 'Triplets' or 'Fisher' it
%                     visits the 2^n states, n <= 36 (about 30 ns of one
%                     CPU a state, 18 without them, shared by the CPUs a
%                     call may use; each further spin twice as long).
%                     Without them, from n = 22 on, it takes the three-way
%                     split's matrix products of ISINGEXACT instead (7
%                     products of 2^n multiply-adds in the BLAS, 6 more for
%                     each temperature other than 1: at n = 36 about twice
%                     the time of [logZ, DW, Db] = isingexact(W, b)).  For
%                     36 < n <= 40 with 'Triplets' or 'Fisher', 'exact' runs
%                     'exact+gibbs': those two from Gibbs chains, the rest
%                     exact (their errors 0); 'gibbs': estimates from Gibbs
%                     chains for any n; 'auto' (default): 'exact' when its
%                     predicted time (ISINGINFO_SECONDS) is under
%                     'ExactSeconds' (default 5), 'gibbs' otherwise
%     'Seed'          a whole number: the chains' streams depend on it alone
%                     (default []: the plug-in's own generator)
%     'Chains', 'Samples', 'Burnin', 'Nodes'   the effort of 'gibbs': 64
%                     independent chains, each 'Burnin' 200 sweeps from a
%                     uniform start then 'Samples' 1000 states one sweep apart,
%                     at each of 'Nodes' 16 inverse temperatures
%
%   The 'gibbs' estimates
%     Each estimate comes with a standard error in a field named after it
%     (entropyStdErr, meanScoreStdErr, heatCapacityStdErr, synchronyStdErr,
%     tripletsStdErr, logZStdErr, pairwiseFractionStdErr), from the spread
%     of the independent chains (the jackknife over chains for the heat
%     capacity); fisher (from at most 20000 of the states) has none.
%     logZ is thermodynamic integration, logZ = n*log(2) + the integral
%     over beta from 0 to 1 of <E> under the
%     model beta*W, beta*b, by Gauss-Legendre quadrature; the entropy is
%     logZ - meanScore.  The errors are the chains' spread alone: they hold
%     when the chains have forgotten their start ('Burnin'), which strong
%     couplings make slow, and they leave out the quadrature's own error,
%     which is large where <E> changes sharply with beta (strong couplings
%     near an ordering of the spins): there logZ and the entropy can be
%     off by several of their errors; check that more 'Nodes' (say 48)
%     change them by less than their errors.  A synchrony entry that no
%     chain visited is 0 with an error of 0, whatever its probability.
%     The default effort gives the entropy to about 0.02 to 0.05 nats at
%     n = 60 for couplings of order 1/sqrt(n).
%
%   Errors (isingmex:isinginfo:MNEMONIC): usage, optionPairs,
%   unknownOption, badValue, notSquare, bNotMatchingW, badTemperatures,
%   badData, tooManyForExact; see the README's table.
%
%   Example
%     W = 0.2 * (ones(10) - eye(10));  b = 0.1 * ones(10, 1);
%     info = isinginfo(W, b, 'Temperatures', [0.5 1 2]);
%     [info.entropy, info.heatCapacity]
%     X = isingsample(W, b, 2000, 'Seed', 3);
%     info = isinginfo(W, b, 'Data', X);
%     info.pairwiseFraction
%
%   See also ISINGINFO_EXACT, ISINGINFO_DATA, FITISING, VORLANE.
if nargin < 2
  fail('usage');
end
opts = parseOptions(varargin);
[W, b] = checkModel(W, b);
n = numel(b);
method = chooseMethod(opts, n);
switch method
  case 'exact'
    info = isinginfo_exact(W, b, opts.Temperatures, opts.Triplets, opts.Fisher);
    info = rmfield(info, fieldsNotAsked(opts));
  case 'exact+gibbs'
    info = exactAndSampled(W, b, opts);
    info.temperatures = opts.Temperatures;
  otherwise
    info = isinginfo_gibbs(W, b, opts);
    info.temperatures = opts.Temperatures;
end
info.method = method;
if ~isequal(size(opts.Data), [0 0])       % [], the default: no data; 0 rows are bad data
  info = addData(info, opts.Data, n);
end
end

function names = fieldsNotAsked(opts)
names = {};
if ~opts.Triplets
  names{end + 1} = 'triplets';
end
if ~opts.Fisher
  names{end + 1} = 'fisher';
end
end

function opts = parseOptions(args)
opts = struct('Method', 'auto', 'Temperatures', 1, 'Triplets', false, 'Fisher', false, 'Data', [], ...
              'Seed', [], 'Chains', 64, 'Samples', 1000, 'Burnin', 200, 'Nodes', 16, 'ExactSeconds', 5);
if mod(numel(args), 2) ~= 0
  fail('optionPairs');
end
names = fieldnames(opts);
for i = 1:2:numel(args)
  if ~ischar(args{i})
    fail('optionPairs');
  end
  k = find(strcmpi(args{i}, names));
  if isempty(k)
    fail('unknownOption', args{i});
  end
  opts.(names{k}) = checkValue(names{k}, args{i + 1});
end
end

function v = checkValue(name, v)
switch name
  case 'Method'
    if ~ischar(v) || ~any(strcmpi(v, {'auto', 'exact', 'gibbs'}))
      fail('badValue', name, '''auto'', ''exact'' or ''gibbs''');
    end
    v = lower(v);
  case 'Temperatures'
    if ~isnumeric(v) || ~isreal(v) || isempty(v) || any(~isfinite(v(:))) || any(v(:) <= 0)
      fail('badTemperatures');
    end
    v = double(v(:).');
  case {'Triplets', 'Fisher'}
    if ~isscalar(v) || ~(islogical(v) || isnumeric(v)) || ~any(v == [0 1])
      fail('badValue', name, 'true or false');
    end
    v = logical(v);
  case 'Data'
    % checked with n known
  case {'Chains', 'Samples', 'Nodes'}
    v = wholeNumber(name, v, 2);
  case 'Burnin'
    v = wholeNumber(name, v, 0);
  case 'Seed'
    if ~isempty(v)
      v = wholeNumber(name, v, 0);
    end
  case 'ExactSeconds'
    if ~isnumeric(v) || ~isscalar(v) || ~(v >= 0)
      fail('badValue', name, 'a nonnegative number of seconds');
    end
end
end

function v = wholeNumber(name, v, lowest)
if ~isnumeric(v) || ~isscalar(v) || ~isreal(v) || v ~= floor(v) || v < lowest || ~isfinite(v)
  fail('badValue', name, sprintf('a whole number of at least %d', lowest));
end
v = double(v);
end

function [W, b] = checkModel(W, b)
if ~isnumeric(W) || ~isreal(W) || ndims(W) ~= 2 || size(W, 1) ~= size(W, 2)
  fail('notSquare');
end
if ~isnumeric(b) || ~isreal(b) || numel(b) ~= size(W, 1)
  fail('bNotMatchingW', size(W, 1));
end
W = full(double(W));
b = full(double(b(:)));
end

function method = chooseMethod(opts, n)
% The enumeration gives the moment statistics to 36 spins, the split's
% product the others to 40.
method = opts.Method;
moments = opts.Fisher || opts.Triplets;
limit = 36 + 4 * ~moments;
if strcmp(method, 'exact') && n > limit
  if n > 40
    fail('tooManyForExact', 40, n);
  end
  method = 'exact+gibbs';
end
if strcmp(method, 'auto')
  method = 'gibbs';
  if n <= limit && isinginfo_seconds(n, moments, numel(unique([1 opts.Temperatures]))) <= opts.ExactSeconds
    method = 'exact';
  end
end
end

% Every statistic but the moment ones exact from the split's product, the
% triplets and the Fisher matrix from the chains.
function info = exactAndSampled(W, b, opts)
exact = isinginfo_exact(W, b, opts.Temperatures, false, false);
info = isinginfo_gibbs(W, b, opts, exact);
info.heatCapacity = exact.heatCapacity;
info.heatCapacityStdErr = zeros(size(exact.heatCapacity));
info.synchrony = exact.synchrony;
info.synchronyStdErr = zeros(size(exact.synchrony));
end

function info = addData(info, X, n)
if ~(isnumeric(X) || islogical(X)) || ~isreal(X) || ndims(X) ~= 2 || size(X, 2) ~= n || isempty(X) ...
    || ~(all(X(:) == -1 | X(:) == 1) || all(X(:) == 0 | X(:) == 1))
  fail('badData', n);
end
d = isinginfo_data(double(X), info.entropy);
for f = fieldnames(d).'
  info.(f{1}) = d.(f{1});
end
if isfield(info, 'entropyStdErr')
  info.pairwiseFractionStdErr = info.entropyStdErr / d.multiInformation;
  if ~(d.multiInformation > 0)
    info.pairwiseFractionStdErr = NaN;
  end
end
end

function fail(mnemonic, varargin)
table = {
  'usage',           'Usage: info = isinginfo(W, b) or info = isinginfo(W, b, Name, Value, ...)'
  'optionPairs',     'Options come as Name, Value pairs with text names'
  'unknownOption',   'Unknown option ''%s''; see help isinginfo'
  'badValue',        'Option ''%s'' must be %s'
  'badTemperatures', 'Temperatures must be positive finite numbers'
  'notSquare',       'W must be a real square matrix'
  'bNotMatchingW',   'b must be a real array of n = %d elements'
  'badData',         'Data must be a matrix of states with n = %d columns, all -1/+1 or all 0/1'
  'tooManyForExact', 'Method ''exact'' takes at most %d spins; n = %d: use ''gibbs'''
};
text = table{strcmp(table(:, 1), mnemonic), 2};
error(struct('identifier', ['isingmex:isinginfo:' mnemonic], ...
             'message', ['isinginfo: ' sprintf(text, varargin{:})]));
end
