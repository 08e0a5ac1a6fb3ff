function [stop, exitFlag, exitMessage] = fit_stopping_test(gradient, iteration, opt)
% Whether a minimiser stops before its next step: the largest entry of its
% (pseudo-)gradient at most opt.tolGrad (exit 'tolGrad', converged), or
% opt.maxIter iterations taken ('maxIter').
stop = true;
if gradient <= opt.tolGrad
  exitFlag = 'tolGrad';
  exitMessage = sprintf('the largest gradient entry %.3g is at most TolGrad', gradient);
elseif iteration >= opt.maxIter
  exitFlag = 'maxIter';
  exitMessage = sprintf('MaxIter (%d) reached', opt.maxIter);
else
  stop = false;  exitFlag = '';  exitMessage = '';
end
end
