function opts = fit_options(args)
% The options of a fit from Name, Value pairs (names in any case), after
% a struct of options in their place (a fit's options: later pairs
% override its fields), each checked, with the defaults the help
% documents.  TolGrad and MaxIter left empty take the method's defaults
% (fit_methods, resolved by fit_plan).  No arguments: the defaults.
optionRows = optionTable();
opts = cell2struct(optionRows(:, 2), optionRows(:, 1), 1);
if ~isempty(args) && isstruct(args{1})
  given = args{1};
  if ~isscalar(given)
    fit_fail('optionPairs');
  end
  args = [reshape([fieldnames(given).'; struct2cell(given).'], 1, []), args(2:end)];
end
if mod(numel(args), 2) ~= 0
  fit_fail('optionPairs');
end
for i = 1:2:numel(args)
  name = args{i};
  if ~ischar(name) || ~isrow(name)
    fit_fail('optionPairs');
  end
  row = find(strcmpi(optionRows(:, 1), name), 1);
  if isempty(row)
    fit_fail('unknownOption', name);
  end
  value = args{i + 1};
  ok = isempty(value) && isempty(optionRows{row, 2});   % empty: the default
  if ~ok
    [value, ok] = optionRows{row, 3}(value);
  end
  if ~ok
    fit_fail('badValue', optionRows{row, 1}, optionRows{row, 4});
  end
  opts.(optionRows{row, 1}) = value;
end
end

function optionRows = optionTable()
% name, default, check (value -> [value, ok]), what the value must be
optionRows = {
  'Method',    'auto', @(v) methodValue(v),                        ''
  'Coding',    '',     @(v) pickText(v, {'pm1', '01'}),                      '''pm1'' or ''01'''
  'Weights',   [],     @(v) deal(v, isnumeric(v) && isreal(v)),    'a real vector of weights, one a state'
  'L1',        0,      @(v) realAtLeastZero(v, 1),                 'a nonnegative finite scalar'
  'L2',        0,      @(v) realAtLeastZero(v, 2),                 'a nonnegative finite scalar or pair [lambdaW lambdaB]'
  'Mask',      [],     @(v) deal(v, islogical(v) && ismatrix(v)),  'a logical matrix, n x n (logical(Mask) of a numeric one)'
  'TolGrad',   [],     @(v) realAtLeastZero(v, Inf),               'a nonnegative finite scalar, or one for each method run'
  'MaxIter',   [],     @(v) wholeNumbers(v),                       'a nonnegative whole number, or one for each method run'
  'Init',      [],     @(v) deal(v, isempty(v) || (isstruct(v) && isscalar(v) && all(isfield(v, {'W', 'b'})))), ...
                                                                   'a previous fit or a struct with fields W and b'
  'Display',   'off',  @(v) pickText(v, {'off', 'final', 'iter'}),           '''off'', ''final'' or ''iter'''
  'OutputFcn', [],     @(v) deal(v, isempty(v) || isa(v, 'function_handle')), 'a function handle'
  'Test',      [],     @(v) deal(v, (isnumeric(v) || islogical(v)) && isreal(v) && ismatrix(v) && ~issparse(v)), ...
                                                                   'a full matrix of states'
  'Seed',      [],     @(v) seedValue(v),                          'a whole number from 0 to 2^53 - 1'
  'Chains',    1000,   @(v) positiveWhole(v),                      'a positive whole number'
  'Sweeps',    1,      @(v) positiveWhole(v),                      'a positive whole number'
  'StepSize',  0.1,    @(v) positiveReal(v),                       'a positive finite scalar'
  'LogZ',      'auto', @(v) autoOrLogical(v),                          '''auto'', true or false'
  'StandardErrors', 'auto', @(v) autoOrLogical(v),                     '''auto'', true or false'
};
end

function [v, ok] = methodValue(v)
% A method, 'auto' or methods joined by '+', in lower case; fit_methods
% refuses any other.
ok = true;
if ~ischar(v) || ~isrow(v)
  v = '';
end
parts = regexp(lower(v), '\+', 'split');
if ~isequal(parts, {'auto'})
  cellfun(@fit_methods, parts, 'UniformOutput', false);
end
v = strjoin(parts, '+');
end

function [v, ok] = autoOrLogical(v)
% 'auto', or whether to compute something that costs exact calls.
if (islogical(v) || isnumeric(v)) && isscalar(v) && isreal(v) && (v == 0 || v == 1)
  v = logical(v);  ok = true;
else
  [v, ok] = pickText(v, {'auto'});
end
end

function [v, ok] = pickText(v, list)
ok = ischar(v) && isrow(v) && any(strcmpi(v, list));
if ok
  v = list{strcmpi(v, list)};
end
end

function [v, ok] = realAtLeastZero(v, most)
ok = isnumeric(v) && isreal(v) && numel(v) >= 1 && numel(v) <= most ...
     && all(isfinite(v(:))) && all(v(:) >= 0);
if ok
  v = double(v);
end
end

function [v, ok] = wholeNumber(v)
ok = isnumeric(v) && isreal(v) && isscalar(v) && isfinite(v) && v >= 0 && v == round(v);
if ok
  v = double(v);
end
end

function [v, ok] = wholeNumbers(v)
ok = isnumeric(v) && isreal(v) && isvector(v) && all(isfinite(v)) && all(v >= 0) && all(v == round(v));
if ok
  v = double(v(:).');
end
end

function [v, ok] = seedValue(v)
[v, ok] = wholeNumber(v);
ok = ok && v < 2^53;
end

function [v, ok] = positiveReal(v)
[v, ok] = realAtLeastZero(v, 1);
ok = ok && v > 0;
end

function [v, ok] = positiveWhole(v)
[v, ok] = wholeNumber(v);
ok = ok && v >= 1;
end
