## r = fixed_case_results ()
## Every result of the plug-ins first on the path, on one fixed model,
## with the samplers freshly loaded under a fixed ISINGMEX_SEED: two builds
## of the plug-ins agree when these agree bit for bit.
function r = fixed_case_results ()
  rand ("state", 3);
  n = 9;
  W = rand (n) - 0.5;  W = W + W';  W(1:n+1:end) = 0;
  b = rand (n, 1) - 0.5;
  P1 = 0.2 + 0.6 * rand (1, n);
  r.logZ = vorlane (W, b);
  ## isingexact's products run in the system's BLAS, which every build
  ## shares: its bits agree too.
  [r.splitLogZ, r.splitDW, r.splitDb] = isingexact (W, b);
  r.splitPart = isingexact_merge ({isingexact(W, b, "Slice", [1 2]), isingexact(W, b, "Slice", [2 2])});
  [~, r.table] = vorlane (W, b);
  [~, r.DW, r.Db] = vorlane (W, b);
  old = getenv ("ISINGMEX_SEED");
  setenv ("ISINGMEX_SEED", "11");
  clear quessit brimmow
  evalc ("[r.quessitDW, r.quessitDb] = quessit (W, b, 500, P1);");
  evalc ("[r.brimmowDW, r.brimmowDb] = brimmow (W, b, 500, P1, 3);");
  clear quessit brimmow
  if (isempty (old))
    unsetenv ("ISINGMEX_SEED");
  else
    setenv ("ISINGMEX_SEED", old);
  endif
endfunction
