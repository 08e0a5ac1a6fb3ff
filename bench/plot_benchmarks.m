## plot_benchmarks (cppcsv, octavecsv, threadcsv, pngfile, splitcsv)
## Time per state against n, on a log scale: of logZ, the plain pass and the
## fast kernel on one thread (from exact_bench), the vorlane plug-in and the
## vectorised enumeration (from octave_bench), the exp floor, and the kernel
## on every CPU; of the derivatives, the kernel on one thread and on every
## CPU (from exact_bench --threads-sweep); and when SPLITCSV is given,
## isingexact's core on every CPU (from split_bench).  Headless: gnuplot
## draws into the PNG file.
function plot_benchmarks (cppcsv, octavecsv, threadcsv, pngfile, splitcsv)
  warning ("off", "Octave:gnuplot-graphics");
  graphics_toolkit ("gnuplot");
  cpp = read_rows (cppcsv);
  oct = read_rows (octavecsv);
  thr = read_rows (threadcsv);
  sweep = strcmp (cpp.form, "logZ by n");
  kernel = setdiff (unique (cpp.code(sweep)), {"plain", "floor"}){1};
  h = figure ("visible", "off", "position", [0 0 1000 560]);
  series = {cpp, "logZ by n", "plain",   "plain code (C++)";
            cpp, "logZ by n", kernel,    sprintf("%s kernel (C++)", kernel);
            oct, "logZ",      "vorlane", "vorlane, from Octave";
            oct, "logZ",      "octave",  "Octave enumeration";
            cpp, "logZ by n", "floor",   "floor: exp + add";
            thr, "logZ by n", "all threads", sprintf("%s kernel, every CPU", kernel);
            thr, "[logZ DW Db] by n", "1 thread", "[logZ DW Db], one thread";
            thr, "[logZ DW Db] by n", "all threads", "[logZ DW Db], every CPU"};
  styles = {"-o", "-s", "-^", "-d", "--", "-s", "-x", "-x", "-*"};
  if (nargin > 4)
    series(end+1, :) = {read_rows(splitcsv), "logZ by n", "isingexact", "isingexact, every CPU (BLAS)"};
  endif
  hold on;
  for i = 1:rows (series)
    [n, ns] = pick (series{i,1}, series{i,2}, series{i,3});
    semilogy (n, ns, styles{i}, "linewidth", 1.5, "displayname", series{i,4});
  endfor
  hold off;
  set (gca, "yscale", "log");
  xlabel ("n (spins)");
  ylabel ("time per state (ns)");
  title ("logZ and [logZ DW Db]: time per state");
  ## The legend goes right of the axes, where it hides no curve.
  key = legend ("location", "eastoutside");
  set (key, "fontsize", 9);
  grid on;
  print (h, pngfile, "-dpng", "-r100");
  close (h);
endfunction

## The rows of one form and code, by n.
function [n, ns] = pick (rows_, form, code)
  keep = strcmp (rows_.form, form) & strcmp (rows_.code, code);
  n = rows_.n(keep);
  ns = rows_.ns(keep);
  [n, order] = sort (n);
  ns = ns(order);
endfunction

function r = read_rows (file)
  text = fileread (file);
  lines = strsplit (strtrim (text), "\n")(2:end);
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
