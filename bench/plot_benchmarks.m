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
##    (from sampler_bench --threads-csv), next to the ideal: the large
##    calls, and beside them the calls of a few milliseconds.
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

  if (nargin > 6)
    ## Calls whose one-thread time is under 10 ms get a panel of their own.
    s = read_speedups (samplercsv);
    small = ismember (s.call, s.call(s.threads == 1 & s.seconds < 0.01));
    panel (5);
    speedup_panel (subset (s, ! small), "the samplers' widest kernel by thread count");
    panel (6);
    speedup_panel (subset (s, small), "calls of a few milliseconds");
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

function speedup_panel (s, heading)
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
  ## The ideal is cut where the measured curves end, so that they keep the
  ## panel's height.
  ylim ([0 max(2, 1.25 * max (s.speedup))]);
  xlabel ("threads");
  ylabel ("speed-up over one thread");
  title (heading);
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

## form,n,code,ns_per_state rows.  The form may itself hold commas; the
## last three fields are n, code and the time.
function r = read_rows (file)
  f = csv_fields (data_lines (file));
  r.form = field_of (f, @(x) strjoin (x(1:end-3), ","));
  r.n = field_of (f, @(x) str2double (x{end-2}));
  r.code = field_of (f, @(x) x{end-1});
  r.ns = field_of (f, @(x) str2double (x{end}));
endfunction

## split_bench's case,n,seconds,ratio rows (up to the next header), as
## rows of form "single" with the time per state of its 2^n states.
function r = read_single_rows (file)
  lines = data_lines (file);
  last = find (strncmp (lines, "case,", 5), 1);
  if (! isempty (last))
    lines = lines(1:last-1);
  endif
  f = csv_fields (lines);
  r.form = repmat ({"single"}, numel (f), 1);
  r.code = field_of (f, @(x) x{1});
  r.n = field_of (f, @(x) str2double (x{2}));
  r.ns = field_of (f, @(x) str2double (x{3})) * 1e9 ./ 2 .^ r.n;
endfunction

## call,threads,seconds,speedup rows.
function s = read_speedups (file)
  f = csv_fields (data_lines (file));
  s.call = field_of (f, @(x) x{1});
  s.threads = field_of (f, @(x) str2double (x{2}));
  s.seconds = field_of (f, @(x) str2double (x{3}));
  s.speedup = field_of (f, @(x) str2double (x{4}));
endfunction

function t = subset (s, keep)
  t = structfun (@(column) column(keep), s, "uniformoutput", false);
endfunction

## The lines of a CSV file after its header.
function lines = data_lines (file)
  lines = strsplit (strtrim (fileread (file)), "\n")(2:end);
endfunction

function f = csv_fields (lines)
  f = cellfun (@(line) strsplit (line, ","), lines(:), "uniformoutput", false);
endfunction

## One column of the rows' fields: numbers as a vector, text as a cell.
function column = field_of (f, get)
  column = cellfun (get, f, "uniformoutput", false);
  if (! isempty (column) && isnumeric (column{1}))
    column = cell2mat (column);
  endif
endfunction
