## tf = same_bits (A, B)
## True when A and B have the same size and every element the same bits,
## any NaN matching any NaN (payloads depend on operand order).  Integer
## arrays have the same bits when they have the same class and values.
function tf = same_bits (A, B)
  if (isinteger (A) || isinteger (B))
    tf = strcmp (class (A), class (B)) && isequal (A, B);
    return;
  endif
  tf = isequal (size (A), size (B)) ...
       && isequal (isnan (A), isnan (B)) ...
       && all (typecast (A(! isnan (A)), "uint64") == typecast (B(! isnan (B)), "uint64"));
endfunction
