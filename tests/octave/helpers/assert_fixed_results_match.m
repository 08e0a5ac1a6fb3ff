## assert_fixed_results_match (reference)
## The plug-ins first on the path give every result of fixed_case_results
## with the bits of `reference`, the same function's results from another
## build of them.
function assert_fixed_results_match (reference)
  mine = fixed_case_results ();
  for [value, field] = reference
    assert (same_bits (mine.(field), value), field);
  endfor
endfunction
