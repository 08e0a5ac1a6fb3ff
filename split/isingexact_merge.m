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
%   See also ISINGEXACT.

if nargin ~= 1
  error('isingexact:merge', 'isingexact_merge: expected one argument, a cell or struct array of parts');
end
if isstruct(parts)
  parts = num2cell(parts);
end
if ~iscell(parts) || isempty(parts)
  error('isingexact:merge', 'isingexact_merge: PARTS must be a non-empty cell or struct array of parts from isingexact(W,b,''Slice'',[k m])');
end
fields = {'slice', 'n', 'groups', 'model', 'logMass', 'DW', 'Db', 'owner'};
for i = 1:numel(parts)
  p = parts{i};
  if ~isstruct(p) || ~isscalar(p) || ~all(isfield(p, fields))
    error('isingexact:merge', 'isingexact_merge: part %d is not a part from isingexact(W,b,''Slice'',[k m])', i);
  end
end
first = parts{1};
m = first.slice(2);
if numel(parts) ~= m
  error('isingexact:merge', 'isingexact_merge: %d parts given, the slices are of %d', numel(parts), m);
end
seen = false(1, m);
for i = 1:numel(parts)
  p = parts{i};
  if p.slice(2) ~= m
    error('isingexact:merge', 'isingexact_merge: part %d is a slice of %d, part 1 of %d', i, p.slice(2), m);
  end
  if ~strcmp(p.model, first.model) || p.n ~= first.n || ~isequal(p.groups, first.groups)
    error('isingexact:merge', 'isingexact_merge: part %d is of another model than part 1', i);
  end
  k = p.slice(1);
  if seen(k)
    error('isingexact:merge', 'isingexact_merge: slice %d of %d is given twice', k, m);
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
