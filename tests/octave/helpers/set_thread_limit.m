## set_thread_limit (LIMIT): sets ISINGMEX_THREADS to the text LIMIT, or
## removes it when LIMIT is empty (every usable CPU).
function set_thread_limit (limit)
  if (isempty (limit))
    unsetenv ("ISINGMEX_THREADS");
  else
    setenv ("ISINGMEX_THREADS", limit);
  endif
endfunction
