## tf = sanitized ()
## True when this Octave runs the sanitized plug-ins (set by the test
## environment).  There the sanitizers check memory themselves; resident
## memory shows nothing, as ASan holds freed blocks back in its quarantine.
function tf = sanitized ()
  tf = ! isempty (getenv ("ISING_SANITIZED"));
endfunction
