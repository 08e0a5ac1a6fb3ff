## plot_benchmarks (cppcsv, octavecsv, threadcsv, pngfile, splitsweepcsv, splitcsv, samplercsv)
## One panel per question, each with its own legend beside its axes:
##  - the exact module on one CPU: time per state of the plain pass, the
##    fast kernel's logZ and [logZ DW Db], and the floor (one libm exp and
##    one add per state), by n (from exact_bench and exact_bench
##    --threads-sweep);
##  - the exact module on every CPU: logZ and [logZ DW Db], and the serial
##    floor of logZ (one dependent add per state) where it was measured;
##  - from Octave: the vorlane plug-in next to the vectorised enumeration
##    (from octave_bench);
##  - isingexact on every CPU against its product floor, the dgemm of the
##    product's shape (from split_bench: its sweep and its single rows);
##  - the samplers' speed-up over one thread against the thread count
##    (from sampler_bench --threads-csv), next to the ideal.
## The last three arguments may be omitted (their panels stay empty).
## Headless: gnuplot draws into the PNG file.
function plot_benchmarks (cppcsv, octavecsv, threadcsv, pngfile, splitsweepcsv, splitcsv, samplercsv)
  warning ("off", "Octave:gnuplot-graphics");
  graphics_toolkit ("gnuplot");
  cpp = read_rows (cppcsv);
  oct = read_rows (octavecsv);
  thr = read_rows (threadcsv);
  kernel = setdiff (unique (cpp.code(strcmp (cpp.form, "logZ by n"))), {"plain", "floor"}){1};
  h = figure ("visible", "off", "position", [0 0 1400 1600]);

  panel (1);
  per_state_panel ({cpp, "logZ by n", "plain", "plain code";
                    thr, "logZ by n", "1 thread", sprintf("logZ, %s kernel", kernel);
                    thr, "[logZ DW Db] by n", "1 thread", sprintf("[logZ DW Db], %s kernel", kernel);
                    cpp, "logZ by n", "floor", "floor: exp + add"},
                   "vorlane's kernel on one CPU");

  panel (2);
  per_state_panel ({thr, "logZ by n", "all threads", "logZ";
                    thr, "[logZ DW Db] by n", "all threads", "[logZ DW Db]";
                    thr, "logZ threads", "serial floor", "serial floor of logZ (one add a state)"},
                   "vorlane's kernel on every CPU");

  panel (3);
  per_state_panel ({oct, "logZ", "vorlane", "vorlane, from Octave";
                    oct, "logZ", "octave", "vectorised Octave enumeration"},
                   "logZ from Octave, one CPU");

  panel (4);
  if (nargin > 5)
    split = read_rows (splitsweepcsv);
    single = read_single_rows (splitcsv);
    per_state_panel ({split, "logZ by n", "isingexact", "isingexact logZ, by n";
                      single, "single", "isingexact logZ", "isingexact logZ";
                      single, "single", "isingexact [logZ DW Db]", "isingexact [logZ DW Db]";
                      single, "single", "dgemm floor", "floor: the product's dgemm"},
                     "isingexact on every CPU (BLAS)");
  endif

  panel (5);
  if (nargin > 6)
    speedup_panel (read_speedups (samplercsv));
  endif

  print (h, pngfile, "-dpng", "-r100");
  close (h);
endfunction

## Axes for panel i of a 3 x 2 grid, row by row, with room between the
## rows for one panel's axis label and the next one's title.
function panel (i)
  row = ceil (i / 2);
  column = 2 - mod (i, 2);
  subplot ("position", [0.05 + 0.5 * (column - 1), 0.71 - 0.32 * (row - 1), 0.43, 0.25]);
endfunction

## Time per state against n on a log scale, one series per row of SERIES
## (rows, form, code, legend); the single calls of a benchmark (not a sweep
## by n) are drawn as markers alone.
function per_state_panel (series, heading)
  styles = {"-o", "-s", "-^", "--d", "-x", "-*"};
  hold on;
  span = [Inf -Inf];
  for i = 1:rows (series)
    [n, ns] = pick (series{i,1}, series{i,2}, series{i,3});
    style = styles{i};
    if (numel (n) == 1 || all (strcmp (series{i,1}.form, "single")))
      style = style(end);
    endif
    semilogy (n, ns, style, "linewidth", 1.5, "markersize", 8, "displayname", series{i,4});
    span = [min([span(1); n]) max([span(2); n])];
  endfor
  hold off;
  set (gca, "yscale", "log");
  xlim (span + [-0.5 0.5]);
  xlabel ("n (spins)");
  ylabel ("time per state (ns)");
  title (heading);
  outside_legend ();
  grid on;
endfunction

function speedup_panel (s)
  calls = unique (s.call, "stable");
  styles = {"-o", "-s", "-^", "-d", "-x"};
  hold on;
  for i = 1:numel (calls)
    keep = strcmp (s.call, calls{i});
    plot (s.threads(keep), s.speedup(keep), styles{mod(i - 1, numel (styles)) + 1}, "linewidth", 1.5,
          "displayname", calls{i});
  endfor
  top = max (s.threads);
  plot ([1 top], [1 top], "k--", "displayname", "ideal: the thread count");
  hold off;
  xlabel ("threads");
  ylabel ("speed-up over one thread");
  title ("the samplers' widest kernel by thread count");
  outside_legend ();
  grid on;
endfunction

## Right of the axes, where it hides no curve.
function outside_legend ()
  key = legend ("location", "eastoutside");
  set (key, "fontsize", 8);
endfunction

## The rows of one form and code, by n.
function [n, ns] = pick (rows_, form, code)
  keep = strcmp (rows_.form, form) & strcmp (rows_.code, code);
  n = rows_.n(keep);
  ns = rows_.ns(keep);
  [n, order] = sort (n);
  ns = ns(order);
endfunction

## form,n,code,ns_per_state rows.
function r = read_rows (file)
  lines = data_lines (file);
  r.form = cell (numel (lines), 1);
  r.code = cell (numel (lines), 1);
  r.n = zeros (numel (lines), 1);
  r.ns = zeros (numel (lines), 1);
  for i = 1:numel (lines)
    f = strsplit (lines{i}, ",");
    ## The form may itself hold no comma; the last three fields are n, code, ns.
    r.form{i} = strjoin (f(1:end-3), ",");
    r.n(i) = str2double (f{end-2});
    r.code{i} = f{end-1};
    r.ns(i) = str2double (f{end});
  endfor
endfunction

## split_bench's case,n,seconds,ratio rows (up to the next header), as
## rows of form "single" with the time per state of its 2^n states.
function r = read_single_rows (file)
  lines = data_lines (file);
  last = find (strncmp (lines, "case,", 5), 1);
  if (! isempty (last))
    lines = lines(1:last-1);
  endif
  r.form = repmat ({"single"}, numel (lines), 1);
  r.code = cell (numel (lines), 1);
  r.n = zeros (numel (lines), 1);
  r.ns = zeros (numel (lines), 1);
  for i = 1:numel (lines)
    f = strsplit (lines{i}, ",");
    r.code{i} = f{1};
    r.n(i) = str2double (f{2});
    r.ns(i) = str2double (f{3}) * 1e9 / 2^r.n(i);
  endfor
endfunction

## call,threads,seconds,speedup rows.
function s = read_speedups (file)
  lines = data_lines (file);
  s.call = cell (numel (lines), 1);
  s.threads = zeros (numel (lines), 1);
  s.speedup = zeros (numel (lines), 1);
  for i = 1:numel (lines)
    f = strsplit (lines{i}, ",");
    s.call{i} = f{1};
    s.threads(i) = str2double (f{2});
    s.speedup(i) = str2double (f{4});
  endfor
endfunction

## The lines of a CSV file after its header.
function lines = data_lines (file)
  lines = strsplit (strtrim (fileread (file)), "\n")(2:end);
endfunction
