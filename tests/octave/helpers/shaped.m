## v = shaped (v, how)
## The elements of v as a column ("col"), a row ("row") or a matrix or N-d
## array ("mat"), in the same storage order.
function v = shaped (v, how)
  switch (how)
    case "row"
      v = v(:)';
    case "mat"
      if (mod (numel (v), 2) == 0)
        v = reshape (v, 2, []);
      else
        v = reshape (v, 1, 1, []);
      endif
    otherwise
      v = v(:);
  endswitch
endfunction
