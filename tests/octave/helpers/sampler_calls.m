## calls = sampler_calls ()
## The two sampling plug-ins as one struct of calls, field NAME holding
## @(W, b, nsamples, P1) NAME (...) with two results: brimmow with one
## sweep.  For the tests of what both samplers do alike.
function calls = sampler_calls ()
  calls.quessit = @(W, b, N, P1) quessit (W, b, N, P1);
  calls.brimmow = @(W, b, N, P1) brimmow (W, b, N, P1, 1);
endfunction
