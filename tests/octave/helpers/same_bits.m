## tf = same_bits (A, B)
## True when A and B have the same size and every element the same bits,
## any NaN matching any NaN (payloads depend on operand order).
function tf = same_bits (A, B)
  tf = isequal (size (A), size (B)) ...
       && isequal (isnan (A), isnan (B)) ...
       && all (typecast (A(! isnan (A)), "uint64") == typecast (B(! isnan (B)), "uint64"));
endfunction
