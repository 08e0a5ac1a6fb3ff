function plan = fit_plan(opts, data)
% The methods a fit runs in turn, each the row of fit_methods with the
% TolGrad and MaxIter it runs to (the options', one for all or one for
% each method, or the method's defaults).  'auto' fits exactly while one
% exact gradient is expected to take at most a second (a fit takes tens
% of them): the exact oracle's own estimate at this n (fit_exact_oracle).
% Beyond, the pseudo-likelihood fit is where Gibbs learning starts (Gibbs
% alone for moments, which have no states).
if strcmp(opts.Method, 'auto')
  names = autoChoice(data);
else
  names = regexp(opts.Method, '\+', 'split');
end
tolGrad = perMethod(opts.TolGrad, 'TolGrad', numel(names));
maxIter = perMethod(opts.MaxIter, 'MaxIter', numel(names));
for i = numel(names):-1:1
  row = fit_methods(names{i});
  if strcmp(row.needs, 'states') && isempty(data.states)
    fit_fail('pseudoNeedsStates', row.name);
  end
  if data.n < row.spins(1) || data.n > row.spins(2)
    fit_fail('tooManyForExact', row.name, row.spins(2), data.n);
  end
  row.tolGrad = resolved(tolGrad{i}, row.defaults.TolGrad, opts);
  row.maxIter = resolved(maxIter{i}, row.defaults.MaxIter, opts);
  plan(i) = row;
end
end

function names = autoChoice(data)
exactSecondsAtMost = 1;
exact = fit_methods('exact');
if data.n <= exact.spins(2)
  [~, oracle] = fit_exact_oracle(data.n);
  if oracle.seconds <= exactSecondsAtMost
    names = {'exact'};
    return
  end
end
if isempty(data.states)
  names = {'gibbs'};
else
  names = {'pseudo', 'gibbs'};
end
end

function values = perMethod(value, name, count)
% The option's value for each of count methods: one for all, or one each.
if numel(value) <= 1
  values = cell(1, count);
  values(:) = {value};
elseif numel(value) == count
  values = num2cell(value);
else
  fit_fail('badValue', name, 'one value, or one for each method run');
end
end

function value = resolved(value, default, opts)
if isempty(value)
  value = default;
  if isa(value, 'function_handle')
    value = value(opts);
  end
end
end
