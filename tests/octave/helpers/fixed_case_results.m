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
  clear quessit brimmow isingsample
  evalc ("[r.quessitDW, r.quessitDb] = quessit (W, b, 500, P1);");
  evalc ("[r.brimmowDW, r.brimmowDb] = brimmow (W, b, 500, P1, 3);");
  ## isingsample's exact draws, a chain of its kernels from a draw of P1
  ## and one continued from given states.
  evalc ("r.exactStates = isingsample (W, b, 500, 'Seed', 4);");
  evalc ("r.gibbsStates = isingsample (W, b, 500, 'Method', 'gibbs', 'P1', P1, 'Sweeps', 3);");
  evalc ("r.continuedStates = isingsample (W, b, [], 'Start', r.exactStates, 'Sweeps', 2, 'Class', 'int8');");
  clear quessit brimmow isingsample
  if (isempty (old))
    unsetenv ("ISINGMEX_SEED");
  else
    setenv ("ISINGMEX_SEED", old);
  endif
endfunction
