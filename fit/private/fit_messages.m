function [identifier, text] = fit_messages(mnemonic, varargin)
% The errors and warnings of fitising, one row each: mnemonic, identifier,
% text (a format of the figures the call gives).  Every text is here once;
% the README's table of fitising's messages is held to it by the tests.
%   table = fit_messages() returns the table;
%   [identifier, text] = fit_messages(mnemonic, figures...) one message,
%   its text formatted and prefixed as Octave prefixes an error.
table = {
  'usage',           'Usage: fit = fitising(X, Name, Value, ...) or fit = fitising(stats, Name, Value, ...)'
  'notACoding',      'Entries of X must all be -1/+1 or all 0/1 (coding ''%s'')'
  'notStates',       'X must be a real numeric or logical matrix, one state a row'
  'statsFields',     'stats must be a struct with fields mean (n x 1), pair (n x n) and count'
  'statsNotSymmetric', 'stats.pair must be symmetric'
  'statsCoding',     'stats.pair''s diagonal must be all 1 (-1/+1 moments) or the means (0/1 frequencies), or ''Coding'' must say which'
  'statsValues',     'stats.mean and stats.pair must be real and finite, stats.count a positive number'
  'pseudoNeedsStates', 'Method ''%s'' needs the states X, not their moments'
  'badWeights',      'Weights must be %d nonnegative finite numbers, not all zero, with a finite sum'
  'weightsWithStats', 'Weights need the states X: stats carry their own count'
  'unknownOption',   'Unknown option ''%s''; see help fitising'
  'optionPairs',     'Options come as Name, Value pairs with text names'
  'badValue',        'Option ''%s'' must be %s'
  'badTest',         'Test must be a matrix of states with %d columns in the coding of the data'
  'tooManyForExact', 'Method ''%s'' needs n <= %d spins; n = %d: use ''pseudo'' or ''gibbs'''
  'exactOutOfMemory', 'Not enough memory for the exact gradient at n = %d (about %.2g GiB of scratch): use ''pseudo'' or ''gibbs'''
  'fitTooLarge',     'A fit of n = %d spins needs about %.3g GiB of memory, more than the %.3g GiB of this machine'
  'fewStates',       'Fewer states (%g) than spins (%d): the fit is poorly determined (is X transposed? a state is a row)'
  'slowExact',       'One exact gradient at n = %d takes about %.2g s here (%s), and a fit takes tens: ''pseudo'' or ''gibbs'' take far less'
  'beyondExact',     '''%s'' true needs every one of the 2^n states, to n = %d; n = %d: %s come back NaN'
  'closureStalled',  'Newton steps on the approximate Fisher matrix have stalled at a largest gradient entry of %.3g (halved less than once in 5 iterations), and the exact matrix is out of reach here: a larger ''L2'', or ''Method'' ''pseudo'', fits such data faster'
  'noFiniteOptimum', 'The data have no finite optimum: %s; ''L2'' (for a spin: [lambdaW lambdaB]) makes the optimum finite'
  'impossibleMoments', 'No distribution has these moments (%s): no model fits them and the log-likelihood has no bound; check how they were computed'
};
table = [table(:, 1), strcat('isingmex:fitising:', table(:, 1)), table(:, 2)];
if nargin == 0
  identifier = table;
  return
end
row = find(strcmp(table(:, 1), mnemonic), 1);
identifier = table{row, 2};
text = ['fitising: ' sprintf(table{row, 3}, varargin{:})];
end
