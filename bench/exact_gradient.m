## g = exact_gradient (fit, data, options)
## The largest entry of the gradient of the exact objective F at the fit,
## from isingexact's moments and the data's (-1/+1): the model's pair means
## minus the data's plus lambdaW W, the means likewise (lambdaB b), with
## data either states (0/1 or -1/+1) or 0/1 stats as fitising reads them.
function g = exact_gradient (fit, data, options)
  l2 = options{find (strcmpi (options, "L2")) + 1} .* [1 1];
  if (isscalar (options{find (strcmpi (options, "L2")) + 1}))
    l2(2) = 0;
  endif
  if (isstruct (data))
    p = data.pair;  p(1:rows (p) + 1:end) = data.mean;
    m = 2 * data.mean(:) - 1;
    C = 4 * p - 2 * data.mean(:) - 2 * data.mean(:)' + 1;
  else
    S = data;
    if (all (S(:) == 0 | S(:) == 1))
      S = 2 * S - 1;
    endif
    m = mean (S, 1)';  C = S' * S / rows (S);
  endif
  [~, DW, Db] = isingexact (fit.W, fit.b);
  n = numel (m);
  upper = triu (true (n), 1);
  gW = 2 * DW(upper) - C(upper) + l2(1) * fit.W(upper);
  gb = Db - m + l2(2) * fit.b;
  g = max (abs ([gW; gb]));
endfunction
