## kib = resident_kib ()
## This process's resident memory in KiB, from /proc.
function kib = resident_kib ()
  text = fileread ("/proc/self/status");
  kib = str2double (regexp (text, 'VmRSS:\s*(\d+)', "tokens", "once"){1});
endfunction
