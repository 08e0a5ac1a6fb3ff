function stages = fit_stages(method, data)
% The methods a fit runs in turn.  'auto' fits exactly while one exact
% gradient takes about a second (n <= 35 on the benchmark machine:
% doc/benchmarks-fitising.md); beyond, the pseudo-likelihood fit is where
% Gibbs learning starts (Gibbs alone for moments, which have no states).
exactUpTo = 35;
n = data.n;
hasStates = ~isempty(data.states);
switch method
  case 'auto'
    if n <= exactUpTo
      stages = {'exact'};
    elseif hasStates
      stages = {'pseudo', 'gibbs'};
    else
      stages = {'gibbs'};
    end
  case 'exact'
    if n > 40
      fit_fail('tooManyForExact', n);
    end
    stages = {'exact'};
  case 'pseudo'
    if ~hasStates
      fit_fail('pseudoNeedsStates');
    end
    stages = {'pseudo'};
  otherwise
    stages = {'gibbs'};
end
end
