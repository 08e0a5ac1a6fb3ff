## plot_benchmarks (cppcsv, octavecsv, pngfile)
## Time per state of logZ against n, on a log scale: the plain pass and the
## fast kernel (from exact_bench), the vorlane plug-in and the vectorised
## enumeration (from octave_bench), and the exp floor.  Headless: gnuplot
## draws into the PNG file.
function plot_benchmarks (cppcsv, octavecsv, pngfile)
  warning ("off", "Octave:gnuplot-graphics");
  graphics_toolkit ("gnuplot");
  cpp = read_rows (cppcsv);
  oct = read_rows (octavecsv);
  sweep = strcmp (cpp.form, "logZ by n");
  kernel = setdiff (unique (cpp.code(sweep)), {"plain", "floor"}){1};
  h = figure ("visible", "off");
  series = {cpp, "logZ by n", "plain",  "plain pass (C++)";
            cpp, "logZ by n", kernel,   sprintf("fast kernel, %s (C++)", kernel);
            oct, "logZ",      "vorlane", "vorlane plug-in, from Octave";
            oct, "logZ",      "octave", "vectorised Octave enumeration";
            cpp, "logZ by n", "floor",  "floor: one exp and one add per state"};
  styles = {"-o", "-s", "-^", "-d", "--"};
  hold on;
  for i = 1:rows (series)
    [n, ns] = pick (series{i,1}, series{i,2}, series{i,3});
    semilogy (n, ns, styles{i}, "linewidth", 1.5, "displayname", series{i,4});
  endfor
  hold off;
  set (gca, "yscale", "log");
  xlabel ("n (spins)");
  ylabel ("time per state (ns)");
  title ("logZ = vorlane(W,b): time per state, one thread");
  ylim ([2 1e5]);
  legend ("location", "northwest");
  grid on;
  print (h, pngfile, "-dpng", "-r110");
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
