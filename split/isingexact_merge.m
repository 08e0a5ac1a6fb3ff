function [logZ, DW, Db] = isingexact_merge(parts)
%ISINGEXACT_MERGE Merge the slices of an isingexact computation.
%
%   [logZ, DW, Db] = ISINGEXACT_MERGE(PARTS) combines the parts returned by
%   part = isingexact(W, b, 'Slice', [k m]) for k = 1..m into the results
%   of [logZ, DW, Db] = isingexact(W, b), within rounding.  PARTS is a cell
%   array or a struct array holding every k = 1..m exactly once, all of the
%   same model (W and b), in any order.
%
%   Each part carries the log of its slice's share of Z for each of the
%   products the computation runs, and its moments as means within the
%   slice; merging weighs each slice's means by its share.
%
%   Example
%     W = randn(12) / 3;  W = (W + W') / 2;  b = randn(12, 1) / 3;
%     parts = cell(1, 4);
%     for k = 1:4
%       parts{k} = isingexact(W, b, 'Slice', [k 4]);   % anywhere, any order
%     end
%     [logZ, DW, Db] = isingexact_merge(parts);
%
%   Errors, each with the identifier isingmex:isingexact_merge:MNEMONIC,
%   checked in this order (every part's fields before any is used):
%     argumentCount    not exactly one argument
%     notParts         PARTS is not a non-empty cell or struct array
%     notAPart         a part is not a 1 x 1 struct with the fields of a
%                      part, each of the class and size isingexact gives it
%                      (the message names the part and the field)
%     missingSlices    fewer or more parts than the slices of part 1
%     otherSliceCount  a part is a slice of another count than part 1
%     otherModel       a part is of another W, b or n than part 1
%     sliceTwice       a slice is given twice
%
%   See also ISINGEXACT.

if nargin ~= 1
  fail_merge('argumentCount', 'expected one argument, a cell or struct array of parts');
end
if isstruct(parts)
  parts = num2cell(parts);
end
if ~iscell(parts) || isempty(parts)
  fail_merge('notParts', 'PARTS must be a non-empty cell or struct array of parts from isingexact(W,b,''Slice'',[k m])');
end
for i = 1:numel(parts)
  problem = part_problem(parts{i});
  if ~isempty(problem)
    fail_merge('notAPart', 'part %d is not a part from isingexact(W,b,''Slice'',[k m]): %s', i, problem);
  end
end
first = parts{1};
m = first.slice(2);
if numel(parts) ~= m
  fail_merge('missingSlices', '%d parts given, the slices are of %d', numel(parts), m);
end
seen = false(1, m);
for i = 1:numel(parts)
  p = parts{i};
  if p.slice(2) ~= m
    fail_merge('otherSliceCount', 'part %d is a slice of %d, part 1 of %d', i, p.slice(2), m);
  end
  if ~strcmp(p.model, first.model) || p.n ~= first.n || ~isequal(p.groups, first.groups)
    fail_merge('otherModel', 'part %d is of another model than part 1', i);
  end
  k = p.slice(1);
  if seen(k)
    fail_merge('sliceTwice', 'slice %d of %d is given twice', k, m);
  end
  seen(k) = true;
end

n = first.n;
logMass = cell2mat(cellfun(@(p) p.logMass(:), parts(:)', 'UniformOutput', false));  % 3 x m
top = max(logMass, [], 2);
weights = exp(logMass - top);        % a slice with no state has weight 0
mass = sum(weights, 2);
logZ = top(1) + log(mass(1));
DW = zeros(n, n);
Db = zeros(n, 1);
for i = 1:numel(parts) * (n > 0)
  p = parts{i};
  w = weights(:, i) ./ mass;          % the slice's share under each product
  DW = DW + w(p.owner) .* p.DW;
  Db = Db + w(diag(p.owner)) .* p.Db;
end
end

% What is wrong with a part, field by field ('' when nothing): every
% field the merge reads, of the class and size isingexact gives it.
function problem = part_problem(p)
problem = '';
fields = {'slice', 'n', 'groups', 'model', 'logMass', 'DW', 'Db', 'owner'};
if ~isstruct(p) || ~isscalar(p)
  problem = 'not a 1 x 1 struct';
  return;
end
missing = fields(~isfield(p, fields));
if ~isempty(missing)
  problem = ['no field ' missing{1}];
  return;
end
whole = @(v, sz) isa(v, 'double') && isreal(v) && isequal(size(v), sz) && all(v(:) == fix(v(:)));
if ~whole(p.n, [1 1]) || p.n < 0
  problem = 'n is not a whole number of spins';
elseif ~whole(p.slice, [1 2]) || p.slice(1) < 1 || p.slice(1) > p.slice(2)
  problem = 'slice is not [k m] with 1 <= k <= m';
elseif ~whole(p.groups, [1 3]) || any(p.groups < 0) || sum(p.groups) ~= p.n
  problem = 'groups is not three sizes adding up to n';
elseif ~ischar(p.model) || ~isequal(size(p.model), [1 16])
  problem = 'model is not a fingerprint of 16 characters';
elseif ~isa(p.logMass, 'double') || ~isreal(p.logMass) || numel(p.logMass) ~= 3
  problem = 'logMass is not 3 real doubles';
elseif ~isa(p.DW, 'double') || ~isreal(p.DW) || ~isequal(size(p.DW), [p.n p.n])
  problem = 'DW is not a real n x n double';
elseif ~isa(p.Db, 'double') || ~isreal(p.Db) || ~isequal(size(p.Db), [p.n 1])
  problem = 'Db is not a real n x 1 double';
elseif ~whole(p.owner, [p.n p.n]) || any(p.owner(:) < 1 | p.owner(:) > 3)
  problem = 'owner is not an n x n of products 1 to 3';
end
end

% Ends the merge with its message under isingmex:isingexact_merge:MNEMONIC.
function fail_merge(mnemonic, format, varargin)
error(['isingmex:isingexact_merge:' mnemonic], ['isingexact_merge: ' format], varargin{:});
end
