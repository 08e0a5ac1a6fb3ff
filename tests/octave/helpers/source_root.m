## root = source_root ()
## The top folder of the source tree these tests belong to.
function root = source_root ()
  root = fileparts (fileparts (fileparts (fileparts (mfilename ("fullpath")))));
endfunction
