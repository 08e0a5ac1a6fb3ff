## fitising_recovery (csvfile, pngfile)
## How a planted model is recovered as the sample grows: a 10-spin model,
## M = 300 ... 10^5 states drawn exactly (vorlane's table), fitted by the
## exact, pseudo-likelihood and Gibbs methods (Gibbs from the pseudo fit,
## 2000 chains, 1000 steps); the root-mean-square error of the fitted
## couplings and biases, averaged over 3 draws, against M on log scales
## with a 1/sqrt(M) line.  Headless: gnuplot draws the PNG.  The Gibbs
## series needs isingsample on the path.
function fitising_recovery (csvfile, pngfile)
  n = 10;
  randn ("state", 10);
  W = randn (n) / sqrt (n) * 0.6;  W = (W + W') / 2;  W(1:n+1:end) = 0;
  b = randn (n, 1) * 0.3;
  sizes = round (10 .^ (2.5:0.5:5));
  methods = {"exact", {};  "pseudo", {};  "gibbs", {"Chains", 2000, "MaxIter", 1000}};
  if (exist ("isingsample", "file") != 3)
    methods = methods(1:2, :);
  endif
  err = zeros (numel (sizes), rows (methods));
  for i = 1:numel (sizes)
    for draw = 1:3
      X = draw_states (W, b, sizes(i), 100 * i + draw);
      start = fitising (X, "Method", "pseudo");
      for k = 1:rows (methods)
        fit = fitising (X, "Method", methods{k, 1}, "Init", start, "Seed", draw, methods{k, 2}{:});
        err(i, k) += rms_error (fit, W, b) / 3;
      endfor
    endfor
    printf ("M = %6d: %s\n", sizes(i), sprintf ("%s %.4f  ", [methods(:, 1)'; num2cell(err(i, :))]{:}));
  endfor
  write_rows (csvfile, sizes, methods(:, 1), err);
  plot_recovery (pngfile, sizes, methods(:, 1), err);
endfunction

function X = draw_states (W, b, M, seed)
  [~, t] = vorlane (W, b);
  rand ("state", seed);
  c = cumsum (t);
  X = 2 * (dec2bin (lookup (c, rand (M, 1) * c(end)), numel (b)) - "0") - 1;
endfunction

function e = rms_error (fit, W, b)
  up = triu (true (numel (b)), 1);
  e = sqrt (mean ([fit.W(up) - W(up); fit.b - b] .^ 2));
endfunction

function write_rows (file, sizes, names, err)
  out = fopen (file, "w");
  fprintf (out, "M,%s\n", strjoin (names', ","));
  for i = 1:numel (sizes)
    fprintf (out, "%d%s\n", sizes(i), sprintf (",%.6g", err(i, :)));
  endfor
  fclose (out);
endfunction

function plot_recovery (pngfile, sizes, names, err)
  warning ("off", "Octave:gnuplot-graphics");
  graphics_toolkit ("gnuplot");
  h = figure ("visible", "off", "position", [0 0 800 520]);
  styles = {"-o", "-s", "-^"};
  hold on;
  for k = 1:numel (names)
    loglog (sizes, err(:, k), styles{k}, "linewidth", 1.5, "displayname", names{k});
  endfor
  loglog (sizes, err(1, 1) * sqrt (sizes(1) ./ sizes), "--k", "displayname", "1/sqrt(M)");
  hold off;
  set (gca, "xscale", "log", "yscale", "log");
  xlabel ("M (states)");
  ylabel ("RMS error of W and b");
  title ("fitising: recovery of a planted 10-spin model");
  legend ("location", "northeast");
  grid on;
  print (h, pngfile, "-dpng", "-r100");
  close (h);
endfunction
