## The plug-ins and fitising on one Ising model of 12 spins:
##   1. vorlane solves it exactly: logZ, the probability of every state, and
##      the derivatives DW, Db of logZ;
##   2. quessit and brimmow estimate DW, Db; the table shows their errors
##      shrink as nsamples grows (and, for brimmow, as nsweeps grows), and
##      ising_convergence.png, written to the working folder, plots them;
##   3. fitising fits a model to data drawn from the first one, by exact
##      maximum likelihood, and the errors of its exact, pseudo-likelihood
##      and Gibbs fits (the last with isingsample) fall like 1/sqrt of the
##      number of states: ising_fit_recovery.png plots them;
##   4. isinginfo says what a pairwise model of a data set of its own
##      captures: the pairwise fraction of the multi-information, and the
##      model's P(K) beside the data's (ising_synchrony.png).
## Run it with the plug-ins on the path, e.g. through scripts/demo.sh.

1;

function e = max_error (DW, Db, DWexact, Dbexact)
  ## Largest error over the distinct entries of DW (j < k) and Db.
  upper = triu (true (size (DW)), 1);
  e = max ([abs(DW(upper) - DWexact(upper)); abs(Db(:) - Dbexact(:))]);
endfunction

function S = draw_states (table, n, count)
  ## count states drawn exactly from the table: state k (from 0) spells k
  ## in binary, spin 1 the most significant digit, -1 as 0 and +1 as 1.
  edges = cumsum (table);
  edges(end) = 1;
  k = lookup (edges, rand (count, 1));   # edges at or below u: the state
  S = 2 * double (dec2bin (k, n) == "1") - 1;   # count x n
endfunction

tic;
n = 12;
rand ("seed", 2024);
randn ("seed", 2024);
W = 0.5 * randn (n) / sqrt (n);
W = W + W';
W(1:n+1:end) = 0;
b = 0.3 * randn (n, 1);

## ---------------------------------------------------------------------------
printf ("== 1. An Ising model of %d spins, solved exactly by vorlane\n\n", n);
printf ("couplings W (symmetric, zero diagonal):\n");
printf ([repmat(" %6.3f", 1, n) "\n"], W');
printf ("biases b':\n");
printf (" %6.3f", b);
printf ("\n\n");

logZ = vorlane (W, b);
[~, table] = vorlane (W, b);
[~, DW, Db] = vorlane (W, b);
printf ("logZ = %.12f   (the same bits on every run)\n", logZ);
printf ("table: %d probabilities, summing to %.15f; the five most likely states:\n",
        numel (table), sum (table));
[p, order] = sort (table, "descend");
for i = 1:5
  s = 2 * (dec2bin (order(i) - 1, n) == "1") - 1;
  printf ("   %s   p = %.6f\n", sprintf ("%+d", s), p(i));
endfor
printf ("\ndW = dlogZ/dW = 1/2 E[s_j s_k] (diagonal reported as 0):\n");
printf ([repmat(" %6.3f", 1, n) "\n"], DW');
printf ("Db' = dlogZ/db' = E[s_j]:\n");
printf (" %6.3f", Db);
printf ("\n\n");

## ---------------------------------------------------------------------------
printf ("== 2. quessit and brimmow estimate DW and Db\n\n");
printf ("Both draw from a generator of their own, seeded on their first call (which\n");
printf ("prints the line below) from ISINGMEX_SEED or, unset, the clock, so the\n");
printf ("errors differ a little from run to run.  The smallest counts rest on few\n");
printf ("effective samples: quessit would warn of each, and this sweep silences it.\n");
P1 = 0.5 * ones (n, 1);       # the proposal: every spin +1 or -1 evenly
nsweeps = 10;
counts = round (10 .^ (1:0.5:5));
repeats = 4;                  # errors are averaged over a few runs
errors = zeros (numel (counts), 2);
few = warning ("off", "isingmex:quessit:fewEffectiveSamples");
for i = 1:numel (counts)
  for r = 1:repeats
    [DWq, Dbq] = quessit (W, b, counts(i), P1);
    [DWg, Dbg] = brimmow (W, b, counts(i), P1, nsweeps);
    errors(i, :) += [max_error(DWq, Dbq, DW, Db), max_error(DWg, Dbg, DW, Db)] / repeats;
  endfor
endfor
warning (few);
printf ("\nlargest error over DW and Db against vorlane's exact values (mean of %d runs):\n",
        repeats);
printf ("   nsamples   quessit   brimmow (%d sweeps)   1/sqrt(nsamples)\n", nsweeps);
printf ("   %8d   %7.4f   %7.4f              %7.4f\n",
        [counts; errors'; 1 ./ sqrt(counts)]);

sweeps = [0 1 2 3 5 10 20];
chains = 1e5;
sweep_errors = zeros (size (sweeps));
for i = 1:numel (sweeps)
  [DWg, Dbg] = brimmow (W, b, chains, P1, sweeps(i));
  sweep_errors(i) = max_error (DWg, Dbg, DW, Db);
endfor
printf ("\nbrimmow with %d chains: the chains forget their start as nsweeps grows\n", chains);
printf ("   nsweeps   error\n");
printf ("   %7d   %7.4f\n", [sweeps; sweep_errors]);

## Headless: gnuplot draws straight into the file, no window is opened.
warning ("off", "Octave:gnuplot-graphics");
graphics_toolkit ("gnuplot");
figure ("visible", "off");
lines = loglog (counts, errors(:, 1), "o-", counts, errors(:, 2), "s-",
                counts, 1 ./ sqrt (counts), "k--");
set (lines, "linewidth", 2);
grid on;
## The y-range is the data's; the legend goes right of the axes, where it
## hides no curve.
plotted = [errors(:); 1 ./ sqrt(counts(:))];
ylim ([min(plotted) / 1.5, max(plotted) * 1.5]);
xlabel ("nsamples (samples or chains per call)");
ylabel ("largest error in DW and Db");
title (sprintf ("Sampled against exact derivatives, n = %d spins", n));
key = legend ("quessit", sprintf ("brimmow, %d sweeps", nsweeps), "1/sqrt(nsamples)",
              "location", "eastoutside");
set (key, "fontsize", 9);
print ("-dpng", "-S900,520", "ising_convergence.png");
close all;
printf ("\nplot written to %s\n\n", fullfile (pwd (), "ising_convergence.png"));

## ---------------------------------------------------------------------------
samples = 1e5;
printf ("== 3. Fitting a model to %d states drawn from the one above\n\n", samples);
S = draw_states (table, n, samples);
## fitising maximises the exact log-likelihood (its gradient: the data's
## moments minus the model's, which the exact plug-ins give), with a
## quasi-Newton method ('Display', 'iter' would show every iteration; its
## history keeps them).
fit = fitising (S, "Method", "exact", "Display", "final");
h = fit.history;
shown = unique ([1:10:fit.iterations, fit.iterations]);
printf ("   iteration   objective F      largest gradient entry   seconds\n");
printf ("   %9d   %14.10f   %22.3e   %7.3f\n", [shown; h.objective(shown)'; h.gradient(shown)'; h.seconds(shown)']);
printf ("\nlog-likelihood of the data: %.6f fitted, %.6f under the true model\n",
        fit.loglik, mean (sum ((S * W) .* S, 2) / 2 + S * b) - logZ);
printf ("final error of the recovered model: max|W - Wtrue| = %.4f, max|b - btrue| = %.4f\n",
        max (abs (fit.W(:) - W(:))), max (abs (fit.b - b)));
printf ("(what remains is the sampling error of %d data states)\n\n", samples);

## The error of the fit falls like 1/sqrt of the number of states, for the
## exact fit, the pseudo-likelihood fit and Gibbs learning (which needs
## isingsample) alike.
methods = {"exact", "pseudo"};
if exist ("isingsample", "file") == 3
  methods{end+1} = "gibbs";
endif
sizes = [1e3 1e4 1e5];
recovery = zeros (numel (sizes), numel (methods));
upper = triu (true (n), 1);
for i = 1:numel (sizes)
  X = S(1:sizes(i), :);
  start = fitising (X, "Method", "pseudo");
  for k = 1:numel (methods)
    f = fitising (X, "Method", methods{k}, "Init", start, "MaxIter", 300, "Seed", i);
    recovery(i, k) = sqrt (mean ([f.W(upper) - W(upper); f.b - b] .^ 2));
  endfor
endfor
printf ("RMS error of the fitted W and b by number of states\n");
printf ("   states %s\n", sprintf ("%9s", methods{:}));
printf (["   %6d " repmat("%9.4f", 1, numel (methods)) "\n"], [sizes; recovery']);
figure ("visible", "off");
lines = loglog (sizes, recovery, "o-", sizes, recovery(1, 1) * sqrt (sizes(1) ./ sizes), "k--");
set (lines, "linewidth", 2);
grid on;
xlabel ("states M");
ylabel ("RMS error of W and b");
title (sprintf ("fitising: recovery of the %d-spin model", n));
legend ([methods, {"1/sqrt(M)"}], "location", "northeast");
print ("-dpng", "-S800,480", "ising_fit_recovery.png");
close all;
printf ("\nplot written to %s\n", fullfile (pwd (), "ising_fit_recovery.png"));

## ---------------------------------------------------------------------------
## A data set of its own: 10 cells driven by a hidden common input, on in 30%
## of the samples, which makes every cell more likely to fire.  A pairwise
## model of the data captures most of their multi-information but not all
## of it, and its P(K) departs from the data's in the tail of many cells
## firing together.
cells = 10;
count = 50000;
drive = rand (count, 1) < 0.3;
rates = 0.12 + 0.4 * drive;
X = double (rand (count, cells) < rates);   # 0/1: fire or not
pairwise = fitising (X, "Method", "exact");
info = isinginfo (pairwise.W, pairwise.b, "Data", X);
printf ("\n== 4. isinginfo on %d cells with a hidden common input (%d samples)\n\n", cells, count);
printf ("independent entropy S1 = %.4f nats, model entropy S2 = %.4f, data entropy SN = %.4f\n",
        info.independentEntropy, info.entropy, info.dataEntropy);
printf ("(SN with the Miller-Madow correction: %.4f; %d samples of %d states)\n",
        info.dataEntropyMillerMadow, count, 2^cells);
printf ("multi-information S1 - SN = %.4f nats; pairwise fraction (S1 - S2)/(S1 - SN) = %.3f\n",
        info.multiInformation, info.pairwiseFraction);
printf ("heat capacity of the model %.3f\n", info.heatCapacity);
printf ("   K   P(K) data   P(K) pairwise model\n");
printf ("  %2d   %9.5f   %9.5f\n", [0:cells; info.dataSynchrony'; info.synchrony']);
figure ("visible", "off");
lines = semilogy (0:cells, info.dataSynchrony, "o-", 0:cells, info.synchrony, "s--");
set (lines, "linewidth", 2);
grid on;
xlabel ("K, cells firing together");
ylabel ("P(K)");
title (sprintf ("pairwise fraction %.3f of the multi-information", info.pairwiseFraction));
legend ({"data", "pairwise model"}, "location", "southwest");
print ("-dpng", "-S800,480", "ising_synchrony.png");
close all;
printf ("\nplot written to %s\n", fullfile (pwd (), "ising_synchrony.png"));
printf ("\ndemo finished in %.1f s\n", toc);
