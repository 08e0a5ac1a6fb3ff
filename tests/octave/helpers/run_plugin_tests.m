## run_plugin_tests (PLUGIN_DIR, FILE, ...)
## Runs the %! tests of each FILE with the plug-ins of PLUGIN_DIR first on
## the path, prints "N passed, M failed" and exits non-zero on any failure.
function run_plugin_tests (plugin_dir, varargin)
  addpath (plugin_dir);
  passed = 0;
  failed = 0;
  for i = 1:numel (varargin)
    [n, nmax] = test (varargin{i}, "quiet", stdout);
    passed += n;
    failed += nmax - n;
  endfor
  printf ("%d passed, %d failed\n", passed, failed);
  exit (failed > 0);
endfunction
